#pragma once
// The message-channel framing: one JSON text {cmd, callback, error, options,
// payload, invokeKey, raw}; raw marks a payload that was a byte buffer or an
// array, sent as an array of byte values.

#include <string>
#include <string_view>

#include "main/command_request.h"
#include "platform/result.h"

namespace kinetta {

struct ChannelMessage {
    std::string command;
    CommandPayload payload;
    std::string invoke_key;
};

Result<ChannelMessage> parse_channel_message(std::string_view text);

}  // namespace kinetta
