#pragma once
// The message a second launch hands to the running instance: its current
// folder and its arguments, joined by "|", ended by one NUL byte.

#include <string>
#include <string_view>
#include <vector>

#include "platform/single_instance.h"

namespace kinetta {

struct Handover {
    std::string current_folder;
    std::vector<std::string> arguments;  // program path first
};

// Folder and arguments go as they are (Linux names are bytes, not always
// UTF-8), and whole: a message cut short would pass its last argument on as
// another one. The running instance turns down one longer than
// handover_max_bytes, and the launch says so.
std::string encode_handover(const Handover& handover);

// Reads up to the first NUL (or to the end when there is none), decodes as
// UTF-8 with replacement characters and splits at every "|". Never fails:
// whatever arrives is a second launch.
Handover decode_handover(std::string_view data);

}  // namespace kinetta
