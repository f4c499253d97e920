/*
 * Factory for the FileSystem implementation that uses POSIX calls.
 */
#pragma once

#include <memory>

#include "platform/file_system.h"

namespace kinetta {

std::unique_ptr<FileSystem> create_posix_file_system();

}  // namespace kinetta
