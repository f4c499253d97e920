/*
 * Names voice files by the SHA-256 digest of the text, written in hexadecimal, and recognises such
 * names.
 */
#include "voice/voice_file_name.h"

#include <openssl/evp.h>

#include <array>
#include <cctype>

namespace kinetta {
namespace {

constexpr std::size_t digest_digits = 64;
constexpr std::string_view extension = ".wav";

}  // namespace

std::string voice_file_name(std::string_view text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr);
    static constexpr char hex[] = "0123456789abcdef";
    std::string name;
    name.reserve(digest_digits + extension.size());
    // SHA-256 gives 32 bytes, so the loop writes 64 digits, high nibble first: a byte 0x3F becomes
    // "3f".
    for (unsigned int i = 0; i < length; ++i) {
        name.push_back(hex[digest[i] >> 4]);
        name.push_back(hex[digest[i] & 0x0F]);
    }
    name.append(extension);
    return name;
}

bool is_voice_file_name(std::string_view name) {
    // The name must be exactly 68 characters. The first 64 must be hex digits of either case, and
    // the rest must be exactly ".wav".
    if (name.size() != digest_digits + extension.size()) return false;
    for (std::size_t i = 0; i < digest_digits; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
    }
    return name.substr(digest_digits) == extension;
}

std::string lower_case_voice_file_name(std::string_view name) {
    std::string lower(name);
    // Lowering every character also lowers the extension, which is already lower case in any name
    // that passed is_voice_file_name.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

}  // namespace kinetta
