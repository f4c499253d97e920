/*
 * Derives the single-instance name from the identifier, the user's id, a key kept under the home
 * folder and the scope. With no home, or no usable key, it writes a warning to `report` and builds
 * the name with an empty key and an empty rename. Otherwise the rename it returns calls
 * instance_key again, passing the key it holds, and keeps the new key for its next call.
 */
#include "platform/linux/keyed_instance_name.h"

#include <unistd.h>

#include "platform/linux/instance_key.h"

namespace kinetta {

KeyedInstanceName keyed_instance_name(const std::string& identifier,
                                      const std::optional<std::filesystem::path>& home,
                                      const std::string& scope, RandomSource& random,
                                      std::ostream& report) {
    const uid_t uid = ::getuid();
    const auto name_with = [identifier, uid, scope](std::string_view key) {
        return single_instance_name(identifier, uid, key, scope);
    };
    const auto keyless = [&](const std::string& why) {
        report << "Kinetta cannot keep its single-instance key (" << why
               << "): another user could take its single-instance socket first" << std::endl;
        return KeyedInstanceName{name_with({}), {}};
    };
    if (!home) return keyless("this user has no home folder in the password database");

    const std::filesystem::path folder = *home / ".local" / "share" / identifier;
    auto key = instance_key(folder, random);
    if (!key) return keyless(key.error());
    // The key is captured by value and the lambda is mutable, so each successful rename replaces
    // it; a failed one leaves it as it was and returns nullopt.
    RenameWhenTaken rename = [folder, name_with, &random,
                              key = key.value()]() mutable -> std::optional<std::string> {
        auto fresh = instance_key(folder, random, key);
        if (!fresh) return std::nullopt;
        key = fresh.value();
        return name_with(key);
    };
    return {name_with(key.value()), std::move(rename)};
}

}  // namespace kinetta
