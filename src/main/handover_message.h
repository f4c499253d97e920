#pragma once
// The message a second launch hands to the running instance: its current
// folder and its arguments, joined by "|", UTF-8, ended by one NUL byte.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/single_instance.h"

namespace kinetta {

struct Handover {
    std::string current_folder;
    std::vector<std::string> arguments;  // program path first
};

std::string encode_handover(const Handover& handover);

// Nothing when the data is too long, has no NUL terminator or is not UTF-8.
std::optional<Handover> decode_handover(std::string_view data);

}  // namespace kinetta
