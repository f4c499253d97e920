#pragma once
// The single-instance name of a user's launches, keyed by the secret kept in
// their home.

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "platform/linux/unix_single_instance.h"
#include "platform/random_source.h"

namespace kinetta {

struct KeyedInstanceName {
    std::string name;
    RenameWhenTaken rename;  // to a name with a new key
};

// The key lives in `home`/.local/share/`identifier`, the program's own folder
// when XDG_DATA_HOME is unset. When no key can be kept there (or no home is
// known) that is said on `report` and the name goes without a key.
KeyedInstanceName keyed_instance_name(const std::string& identifier,
                                      const std::optional<std::filesystem::path>& home,
                                      const std::string& scope, RandomSource& random,
                                      std::ostream& report = std::cerr);

}  // namespace kinetta
