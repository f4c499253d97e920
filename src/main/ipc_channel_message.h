#pragma once
// The message-channel framing: one JSON text {cmd, callback, error, options,
// payload, invokeKey, raw}; raw marks a payload that was a byte buffer or an
// array, sent as an array of byte values. A message is read in two steps, so
// that nothing of a message from a page without the key is built.

#include <string>
#include <string_view>

#include "main/command_request.h"
#include "platform/result.h"

namespace kinetta {

struct ChannelEnvelope {
    std::string command;
    std::string invoke_key;
};

// The command and the key alone. A text over kMaxRequestBytes, the limit of
// a posted body, is refused before any of it is read; the payload and the
// options are skipped as they are read, never built.
Result<ChannelEnvelope> read_channel_envelope(std::string_view text);

// The arguments of a message whose envelope was read. Arguments nested too
// deeply stay unread, and the command answers for itself.
Result<CommandPayload> read_channel_payload(std::string_view text);

}  // namespace kinetta
