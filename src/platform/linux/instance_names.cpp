/*
 * Builds and parses the names. The base is the identifier cut to 40 characters, then "-sic-" and
 * the user id. An optional suffix is "-" and 16 hex digits of the scope's FNV-1a hash. Slot names
 * put "-n" and the number between base and suffix; earlier-build names put nothing there, or "-"
 * and a 32-digit key. rank takes these apart again.
 */
#include "platform/linux/instance_names.h"

#include <algorithm>
#include <cstdio>

namespace kinetta {
namespace {

// Leaves room for the user id, the slot and the scope within a socket address.
constexpr std::size_t longest_identifier = 40;
constexpr std::string_view slot_mark = "-n";
constexpr std::size_t earlier_key_digits = 32;
constexpr std::size_t most_slot_digits = 9;  // as many as last_slot has

// FNV-1a: stable from one build to the next, unlike std::hash.
std::uint64_t name_hash(std::string_view text) {
    // The 64-bit FNV-1a offset basis and prime.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const unsigned char byte : text) {
        hash = (hash ^ byte) * 0x100000001b3ULL;
    }
    return hash;
}

bool all_of(std::string_view text, bool (*allowed)(char)) {
    return std::all_of(text.begin(), text.end(), allowed);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_lower_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); }

}  // namespace

// For example, identifier "app" with uid 1000 gives base "app-sic-1000", and slot 3 without a
// scope is "app-sic-1000-n3".
InstanceNames::InstanceNames(std::string_view identifier, uid_t uid, std::string_view scope)
    : base_(std::string(identifier.substr(0, longest_identifier)) + "-sic-" +
            std::to_string(uid)) {
    if (!scope.empty()) {
        // Sixteen hex digits plus the NUL.
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016llx",
                      static_cast<unsigned long long>(name_hash(scope)));
        suffix_ = std::string("-") + hash;
    }
}

std::string InstanceNames::slot(std::uint32_t number) const {
    return base_ + std::string(slot_mark) + std::to_string(number) + suffix_;
}

std::string InstanceNames::earlier_with_key(std::string_view key) const {
    return base_ + "-" + std::string(key) + suffix_;
}

std::optional<std::uint32_t> InstanceNames::rank(std::string_view name) const {
    // The length check keeps base and suffix from overlapping when the name is shorter than both
    // together.
    if (!name.starts_with(base_) || !name.ends_with(suffix_) ||
        name.size() < base_.size() + suffix_.size()) {
        return std::nullopt;
    }
    std::string_view middle =
        name.substr(base_.size(), name.size() - base_.size() - suffix_.size());
    // Nothing between base and suffix: the earlier name without a key.
    if (middle.empty()) return 0;
    if (middle.size() == 1 + earlier_key_digits && middle.front() == '-' &&
        all_of(middle.substr(1), is_lower_hex)) {
        return 0;
    }
    if (!middle.starts_with(slot_mark)) return std::nullopt;
    middle.remove_prefix(slot_mark.size());
    // Refusing a leading zero gives each slot a single spelling and rejects "-n0" and "-n07". Nine
    // digits at most keep the value below 2^32 for the cast.
    if (middle.empty() || middle.size() > most_slot_digits || middle.front() == '0' ||
        !all_of(middle, is_digit)) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(std::stoul(std::string(middle)));
}

}  // namespace kinetta
