#pragma once

#include <filesystem>
#include <memory>

#include "platform/single_instance.h"

namespace kinetta {

// flock on "<identifier>-sim.lock" plus a Unix socket "<identifier>-sic.sock"
// in `folder`. A lock or socket left by a crashed instance never blocks:
// the kernel drops the lock with its holder, and the socket is rebound.
std::unique_ptr<SingleInstance> make_unix_single_instance(const std::filesystem::path& folder,
                                                          const std::string& identifier);

}  // namespace kinetta
