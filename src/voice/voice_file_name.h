#pragma once
// Voice files are named by the SHA-256 of the spoken text, so a line spoken
// once is found again instead of being spoken anew.

#include <string>
#include <string_view>

namespace kinetta {

// 64 lower-case hexadecimal digits of the digest of the exact bytes, then ".wav".
std::string voice_file_name(std::string_view text);

// 64 hexadecimal digits of either case, then ".wav" in lower case.
bool is_voice_file_name(std::string_view name);

// The same name with its digits in lower case.
std::string lower_case_voice_file_name(std::string_view name);

}  // namespace kinetta
