/*
 * Reads and writes application/x-www-form-urlencoded text. Serializing escapes every byte outside
 * the unreserved set. Parsing splits on "&" and on the first "=", then decode_piece maps "+" to a
 * space, percent-decodes and replaces invalid UTF-8. query_values picks values by exact key, so a
 * caller can tell a missing key from a repeated one.
 */
#include "google_auth/form_urlencoded.h"

#include <algorithm>

#include "text/percent_decoding.h"
#include "text/utf8.h"

namespace kinetta {
namespace {

bool is_unreserved(unsigned char c) {
    // "~" is not in this set, so it becomes "%7E".
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' ||
           c == '-' || c == '.' || c == '_';
}

void append_encoded(std::string& out, std::string_view text) {
    constexpr std::string_view hex = "0123456789ABCDEF";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (is_unreserved(byte)) {
            out.push_back(c);
        } else if (byte == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            // The high nibble comes first, then the low one: "/" (0x2F) becomes "%2F" and "&"
            // becomes "%26".
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0x0F]);
        }
    }
}

// "+" stands for a space; an escaped "+" is "%2B", so the order is safe.
std::string decode_piece(std::string_view piece) {
    std::string spaced(piece);
    // For example, "a+b%2B" decodes to "a b+".
    std::replace(spaced.begin(), spaced.end(), '+', ' ');
    return replace_invalid_utf8(percent_decode(spaced), Utf8Replacement::each_maximal_subpart);
}

}  // namespace

std::string serialize_form(const FormPairs& pairs) {
    std::string out;
    for (const auto& [key, value] : pairs) {
        if (!out.empty()) out.push_back('&');
        append_encoded(out, key);
        out.push_back('=');
        append_encoded(out, value);
    }
    return out;
}

FormPairs parse_form(std::string_view text) {
    FormPairs pairs;
    while (!text.empty()) {
        const std::size_t amp = text.find('&');
        const std::string_view piece = text.substr(0, amp);
        // A trailing "&" leaves an empty rest, which ends the loop; "a&&b" yields an empty piece
        // that is skipped below.
        text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
        if (piece.empty()) continue;
        // Only the first "=" splits the piece, so "k=a=b" gives the key "k" and the value "a=b".
        const std::size_t equals = piece.find('=');
        if (equals == std::string_view::npos) {
            pairs.emplace_back(decode_piece(piece), std::string{});
        } else {
            pairs.emplace_back(decode_piece(piece.substr(0, equals)),
                               decode_piece(piece.substr(equals + 1)));
        }
    }
    return pairs;
}

std::vector<std::string> query_values(const FormPairs& pairs, std::string_view key) {
    std::vector<std::string> values;
    for (const auto& [name, value] : pairs) {
        // Keys are compared after decoding, so "st%61te" matches "state".
        if (name == key) values.push_back(value);
    }
    return values;
}

}  // namespace kinetta
