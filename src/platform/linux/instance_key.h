#pragma once
// The secret part of the single-instance socket's name. Abstract socket names
// are open to every user, so a name made only of the identifier and the user
// id could be taken first by anyone; a key that only this user can read makes
// the name one nobody else can know in advance.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/random_source.h"
#include "platform/result.h"

namespace kinetta {

// The key kept in `folder`/single-instance-key (32 hexadecimal digits),
// made when missing. The folder is created (0700, missing parents too) and
// must be this user's; a key file that is a link, a stranger's, readable by
// anyone else or not a key is made anew, and so is one equal to `stale` (a
// key another user has come to know). Launches that do this at once come to
// the same key.
Result<std::string> instance_key(const std::filesystem::path& folder, RandomSource& random,
                                 std::string_view stale = {});

// The home folder the password database gives this user: unlike $HOME, the
// same for every launch whatever its environment.
std::optional<std::filesystem::path> password_database_home();

}  // namespace kinetta
