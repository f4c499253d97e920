#pragma once

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "platform/linux/handover_listener.h"
#include "platform/single_instance.h"

namespace kinetta {

// flock on "<identifier>-sim.lock" plus a Unix socket "<identifier>-sic.sock"
// in `folder`. A launch first tries the socket, so a running instance is
// found even when its lock file was removed; the lock decides between
// launches that start together. The first instance watches both files and
// puts back a lock or socket that was removed or replaced while it runs.
// Whatever cannot be made sound is said on `report` (standard error).
std::unique_ptr<SingleInstance> make_unix_single_instance(const std::filesystem::path& folder,
                                                          const std::string& identifier,
                                                          HandoverLimits limits = {},
                                                          std::ostream& report = std::cerr);

// The same in the user's runtime folder (data_dirs.h), said on standard error
// when XDG_RUNTIME_DIR had to be passed over.
std::unique_ptr<SingleInstance> make_unix_single_instance(const std::string& identifier);

}  // namespace kinetta
