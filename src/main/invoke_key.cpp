/*
 * Makes the per-run key and checks keys that pages send. generate fills 16 random bytes and hands
 * them to from_bytes, which encodes them as Z85 text. matches then compares a candidate against
 * that text.
 */
#include "main/invoke_key.h"

namespace kinetta {
namespace {

constexpr std::string_view kZ85Alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

}  // namespace

std::string z85_encode(const std::uint8_t* data, std::size_t size) {
    std::string out;
    // Five characters per 4-byte block; e.g. 16 bytes reserve 20.
    out.reserve(size / 4 * 5);
    // Only whole 4-byte groups are read, as the multiple-of-4 precondition requires.
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        // The four bytes are read big-endian into one value. Its five base-85 digits fill the
        // block from index 4 down, so the most significant digit comes first.
        std::uint32_t value = (std::uint32_t{data[i]} << 24) | (std::uint32_t{data[i + 1]} << 16) |
                              (std::uint32_t{data[i + 2]} << 8) | std::uint32_t{data[i + 3]};
        char block[5];
        for (int digit = 4; digit >= 0; --digit) {
            block[digit] = kZ85Alphabet[value % 85];
            value /= 85;
        }
        out.append(block, 5);
    }
    return out;
}

Result<InvokeKey> InvokeKey::generate(RandomSource& random) {
    std::array<std::uint8_t, kByteCount> bytes{};
    const Status filled = random.fill(bytes);
    if (!filled) return make_error(filled.error());
    return from_bytes(bytes);
}

InvokeKey InvokeKey::from_bytes(const std::array<std::uint8_t, kByteCount>& bytes) {
    return InvokeKey(z85_encode(bytes.data(), bytes.size()));
}

bool InvokeKey::matches(std::string_view candidate) const {
    // A length mismatch returns at once; only the contents are compared in uniform time.
    if (candidate.size() != text_.size()) return false;
    // Every byte pair is XORed and ORed in with no early exit, so any mismatch leaves a nonzero
    // bit.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < text_.size(); ++i) {
        difference |= static_cast<unsigned char>(text_[i] ^ candidate[i]);
    }
    return difference == 0;
}

}  // namespace kinetta
