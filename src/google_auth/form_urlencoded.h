#pragma once
// application/x-www-form-urlencoded as browsers write and read it.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kinetta {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// Letters, digits and "*-._" stay; space becomes "+"; every other byte of the
// UTF-8 text becomes "%XX" in upper case.
std::string serialize_form(const FormPairs& pairs);

// Pairs in order of appearance, repeats kept; "+" is a space, "%XX" a byte,
// invalid UTF-8 becomes U+FFFD, a piece without "=" has an empty value and
// empty pieces are skipped.
FormPairs parse_form(std::string_view text);

// Every value whose key equals key exactly, in order of appearance.
std::vector<std::string> query_values(const FormPairs& pairs, std::string_view key);

}  // namespace kinetta
