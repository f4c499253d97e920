/*
 * Finds this user's data and runtime folders from the XDG variables. local_data_dir takes
 * $XDG_DATA_HOME when it is absolute, else $HOME/.local/share, and makes the identifier's folder
 * there private to the user. runtime_dir prefers a usable $XDG_RUNTIME_DIR, returned as it is
 * without the identifier, and otherwise falls back to that data folder. runtime_dir_passed_over
 * gives the reason a set but unusable $XDG_RUNTIME_DIR was skipped.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/data_dirs.h"
#include "platform/linux/os_error.h"

namespace kinetta {
namespace {

Error not_a_folder(const std::filesystem::path& path) {
    return make_error(path.string() + " is not a folder");
}

// Creates the folder with mode 0700, ignoring errors from its missing parents; a folder already
// there is kept and its mode reset to 0700.
Result<std::filesystem::path> private_dir(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return os_error(errno);
    // The mode is set on the folder itself, never through a link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        ::fchmod(fd, 0700);
        ::close(fd);
        return path;
    }
    // The open failed: only a link that leads to a folder passes, with its mode left untouched;
    // anything else is reported as not a folder.
    struct stat found {};
    if (::lstat(path.c_str(), &found) != 0) return os_error(errno);
    if (!S_ISLNK(found.st_mode)) return not_a_folder(path);
    if (::stat(path.c_str(), &found) != 0 || !S_ISDIR(found.st_mode)) return not_a_folder(path);
    return path;
}

// $XDG_RUNTIME_DIR, or why it cannot serve; none when it is unset.
std::optional<Result<std::filesystem::path>> xdg_runtime_dir() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    // Unset and empty are both treated as none.
    if (!xdg || !*xdg) return std::nullopt;
    const std::string text = xdg;
    if (text.front() != '/') {
        return make_error("XDG_RUNTIME_DIR (" + text + ") is not an absolute path");
    }
    struct stat found {};
    if (::stat(xdg, &found) != 0) {
        return make_error("XDG_RUNTIME_DIR (" + text + ") cannot be used: " + std::strerror(errno));
    }
    // stat follows links, so a link to a folder this user owns also passes.
    if (!S_ISDIR(found.st_mode) || found.st_uid != ::getuid()) {
        return make_error("XDG_RUNTIME_DIR (" + text + ") is not a folder of this user's");
    }
    return std::filesystem::path(text);
}

}  // namespace

Result<std::filesystem::path> local_data_dir(const std::string& identifier) {
    std::filesystem::path base;
    // A relative XDG_DATA_HOME counts as unset, and so does an empty one.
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
    // An unset or unusable runtime folder falls back to the private data folder.
    if (auto xdg = xdg_runtime_dir(); xdg && xdg->ok()) return std::move(*xdg);
    return local_data_dir(identifier);
}

std::optional<std::string> runtime_dir_passed_over() {
    auto xdg = xdg_runtime_dir();
    // Gives nothing when the variable is unset or usable; only a set but unusable one gives its
    // reason.
    if (!xdg || xdg->ok()) return std::nullopt;
    return xdg->error();
}

}  // namespace kinetta
