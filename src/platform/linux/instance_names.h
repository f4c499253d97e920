#pragma once
// The abstract socket names of one user's single instance. The running
// instance holds one name of a numbered series; a name another user holds
// is passed over, so nobody can take the series away. The names earlier
// builds held (with or without their key) still count as this user's
// instance, so a launch after an upgrade reaches the instance already running.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kinetta {

class InstanceNames {
  public:
    // Launches with different `scope`s (test runs side by side) never meet.
    InstanceNames(std::string_view identifier, uid_t uid, std::string_view scope = {});

    // The highest slot: slots go up to nine digits.
    static constexpr std::uint32_t last_slot = 999'999'999;

    // Name `slot` (1 to last_slot) of the series; always fits a socket address.
    std::string slot(std::uint32_t number) const;

    // Where `name` stands among this user's names: its slot, 0 for a name
    // an earlier build held, none when it is not one of them.
    std::optional<std::uint32_t> rank(std::string_view name) const;

    // The name an earlier build held when it kept no key.
    std::string earlier_without_key() const { return base_ + suffix_; }
    // The name an earlier build held with `key` (32 hexadecimal digits).
    std::string earlier_with_key(std::string_view key) const;

  private:
    std::string base_;    // identifier and user id
    std::string suffix_;  // the scope's hash, or nothing
};

}  // namespace kinetta
