#include "google_auth/callback_check.h"

#include <vector>

#include "google_auth/form_urlencoded.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace kinetta {
namespace {

// Longer targets are rejected before their query is parsed.
constexpr std::size_t max_target_bytes = 8192;

// Lines end at "\n"; a "\r" right before it belongs to neither line.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        if (newline == std::string_view::npos) {
            lines.push_back(text);
            break;
        }
        std::string_view line = text.substr(0, newline);
        // For example, "GET / HTTP/1.1\r\nHost: x\r\n" gives "GET / HTTP/1.1" and "Host: x"; text
        // ending in "\n" yields no empty last line.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(newline + 1);
    }
    return lines;
}

std::vector<std::string_view> first_words(std::string_view line, std::size_t wanted) {
    std::vector<std::string_view> words;
    std::size_t word_start = std::string_view::npos;
    // Walks code points rather than bytes and splits on whatever is_white_space accepts. Leading
    // and repeated blanks give no empty words, and the scan stops once enough words are found.
    for (std::size_t position = 0; position < line.size() && words.size() < wanted;) {
        const std::size_t start = position;
        const auto code_point = next_code_point(line, position);
        // A position where next_code_point yields nothing counts as part of a word, not as a
        // separator.
        const bool blank = code_point && is_white_space(*code_point);
        if (blank && word_start != std::string_view::npos) {
            words.push_back(line.substr(word_start, start - word_start));
            word_start = std::string_view::npos;
        } else if (!blank && word_start == std::string_view::npos) {
            word_start = start;
        }
    }
    // A word that runs to the end of the line is closed here; for "GET /?x", the loop ends with
    // "/?x" still open.
    if (word_start != std::string_view::npos && words.size() < wanted) {
        words.push_back(line.substr(word_start));
    }
    return words;
}

bool is_host_name(std::string_view name) {
    constexpr std::string_view host = "host";
    if (name.size() != host.size()) return false;
    for (std::size_t i = 0; i < host.size(); ++i) {
        // Lowers ASCII letters only, so "HOST" and "Host" match but no other case mapping applies.
        const char lowered = (name[i] >= 'A' && name[i] <= 'Z') ? name[i] - 'A' + 'a' : name[i];
        if (lowered != host[i]) return false;
    }
    return true;
}

// Any line of the request counts, wherever it stands.
bool names_host(const std::vector<std::string_view>& lines, std::string_view expected_host) {
    for (std::string_view line : lines) {
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        if (is_host_name(line.substr(0, colon)) &&
            trim_white_space(line.substr(colon + 1)) == expected_host) {
            return true;
        }
    }
    return false;
}

// The query of "http://127.0.0.1" + target as a URL parser sees it: trailing
// controls and spaces dropped, the fragment cut off.
std::string_view query_of(std::string_view target) {
    // Every trailing byte at or below 0x20 is dropped, so a target ending "a=1\x01" still yields
    // the query "a=1".
    while (!target.empty() && static_cast<unsigned char>(target.back()) <= 0x20) {
        target.remove_suffix(1);
    }
    const std::size_t question = target.find('?');
    if (question == std::string_view::npos) return {};
    std::string_view query = target.substr(question + 1);
    // The fragment is cut only after the "?", so "/?state=s#code=c" gives just "state=s".
    return query.substr(0, query.find('#'));
}

}  // namespace

CallbackOutcome check_callback(std::string_view request_bytes, std::uint16_t port,
                               std::string_view state) {
    // A value-initialised outcome: Kind::invalid with an empty code.
    const CallbackOutcome invalid{};
    // Invalid bytes become U+FFFD before any parsing, so the line and word splitting below always
    // work on valid UTF-8.
    const std::string text =
        replace_invalid_utf8(request_bytes, Utf8Replacement::each_maximal_subpart);
    const std::vector<std::string_view> lines = split_lines(text);
    const std::vector<std::string_view> words =
        lines.empty() ? std::vector<std::string_view>{} : first_words(lines.front(), 2);
    const std::string_view method = words.size() > 0 ? words[0] : std::string_view{};
    const std::string_view target = words.size() > 1 ? words[1] : std::string_view{};
    const std::string expected_host = "127.0.0.1:" + std::to_string(port);

    if (method != "GET" || !names_host(lines, expected_host)) return invalid;
    // starts_with("/?") also rejects targets that have a path, such as "/cb?code=x".
    if (target.size() < 2 || !target.starts_with("/?") || target.size() > max_target_bytes) {
        return invalid;
    }
    const FormPairs pairs = parse_form(query_of(target));
    const std::vector<std::string> states = query_values(pairs, "state");
    // A missing, repeated or different state rejects the request before error or code is looked
    // at.
    if (states.size() != 1 || states.front() != state) return invalid;
    // Only the presence of exactly one error value matters, not its text; two error values fall
    // through to the code check.
    if (query_values(pairs, "error").size() == 1)
        return CallbackOutcome{CallbackOutcome::Kind::error, {}};
    const std::vector<std::string> codes = query_values(pairs, "code");
    // An empty code, as in "code=", or a repeated code makes the request invalid.
    if (codes.size() == 1 && !codes.front().empty()) {
        return CallbackOutcome{CallbackOutcome::Kind::code, codes.front()};
    }
    return invalid;
}

}  // namespace kinetta
