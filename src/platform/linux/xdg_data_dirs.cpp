#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/data_dirs.h"
#include "platform/linux/os_error.h"

namespace kinetta {
namespace {

Result<std::filesystem::path> private_dir(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return os_error(errno);
    ::chmod(path.c_str(), 0700);
    return path;
}

}  // namespace

Result<std::filesystem::path> local_data_dir(const std::string& identifier) {
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        return make_error("No home folder is set for this user");
    }
    return private_dir(base / identifier);
}

Result<std::filesystem::path> runtime_dir(const std::string& identifier) {
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg == '/') {
        return std::filesystem::path(xdg);
    }
    return local_data_dir(identifier);
}

}  // namespace kinetta
