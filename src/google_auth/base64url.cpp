/*
 * Encodes and decodes base64url without padding by streaming bits through a 32-bit accumulator:
 * the encoder emits a character for every 6 bits, and the decoder emits a byte for every 8.
 */
#include "google_auth/base64url.h"

namespace kinetta {
namespace {

constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int sextet_of(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

}  // namespace

std::string encode_base64url(std::span<const std::uint8_t> bytes) {
    std::string out;
    // Reserves the unpadded length, ceil(4n/3); for example, 32 bytes give 43 characters.
    out.reserve((bytes.size() * 4 + 2) / 3);
    std::uint32_t bits = 0;
    int bit_count = 0;
    for (std::uint8_t byte : bytes) {
        // Bits pushed out of the 32-bit value are ones already emitted. Only the low bit_count
        // bits, at most 13, are read afterwards.
        bits = (bits << 8) | byte;
        bit_count += 8;
        while (bit_count >= 6) {
            bit_count -= 6;
            out.push_back(alphabet[(bits >> bit_count) & 0x3F]);
        }
    }
    // One leftover byte leaves 2 bits, padded with 4 zero bits; two leftover bytes leave 4 bits,
    // padded with 2.
    if (bit_count > 0) out.push_back(alphabet[(bits << (6 - bit_count)) & 0x3F]);
    return out;
}

std::optional<std::string> decode_base64url(std::string_view text) {
    // A length of the form 4k+1 cannot occur, because one last character holds only 6 bits, less
    // than a byte.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t bits = 0;
    int bit_count = 0;
    for (char c : text) {
        const int sextet = sextet_of(c);
        if (sextet < 0) return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(sextet);
        bit_count += 6;
        if (bit_count >= 8) {
            bit_count -= 8;
            out.push_back(static_cast<char>((bits >> bit_count) & 0xFF));
        }
    }
    // The 2 or 4 leftover bits must be zero, so each byte string has exactly one accepted text.
    // For example, "QQ" decodes to "A", while "QR" is rejected.
    if ((bits & ((1u << bit_count) - 1)) != 0) return std::nullopt;
    return out;
}

}  // namespace kinetta
