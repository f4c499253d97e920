#include "google_auth/form_urlencoded.h"

#include "text/utf8_text.h"

namespace kinetta {
namespace {

bool is_unreserved(unsigned char c) {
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
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0x0F]);
        }
    }
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string decode_piece(std::string_view piece) {
    std::string bytes;
    bytes.reserve(piece.size());
    for (std::size_t i = 0; i < piece.size(); ++i) {
        const char c = piece[i];
        if (c == '+') {
            bytes.push_back(' ');
        } else if (c == '%' && i + 2 < piece.size() && hex_value(piece[i + 1]) >= 0 &&
                   hex_value(piece[i + 2]) >= 0) {
            bytes.push_back(
                static_cast<char>(hex_value(piece[i + 1]) * 16 + hex_value(piece[i + 2])));
            i += 2;
        } else {
            bytes.push_back(c);
        }
    }
    return decode_utf8_lossy(bytes);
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
        text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
        if (piece.empty()) continue;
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
        if (name == key) values.push_back(value);
    }
    return values;
}

}  // namespace kinetta
