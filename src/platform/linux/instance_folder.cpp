/*
 * Opens the instance folder as an O_PATH descriptor and resolves names relative to it, to stat
 * them, remove them or build socket addresses for them.
 */
#include "platform/linux/instance_folder.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/os_error.h"

namespace kinetta {
namespace {

// sun_path must also hold the terminating NUL, so a path exactly as long as sun_path is refused.
// The NUL is copied along with the path.
bool fill(sockaddr_un& address, const std::string& path) {
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

Result<InstanceFolder> InstanceFolder::open(const std::filesystem::path& path) {
    UniqueFd fd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) return os_error(errno);
    return InstanceFolder(std::move(fd), path);
}

std::string InstanceFolder::path_through_fd(const std::string& name) const {
    return "/proc/self/fd/" + std::to_string(fd()) + "/" + name;
}

// Prefers the folder's own path. When that is too long, it falls back to the /proc/self/fd form,
// whose length does not depend on the folder's path. It answers none only when even that is too
// long for the name.
std::optional<sockaddr_un> InstanceFolder::socket_address(const std::string& name) const {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fill(address, (path_ / name).string())) return address;
    if (fill(address, path_through_fd(name))) return address;
    return std::nullopt;
}

std::optional<struct stat> InstanceFolder::entry(const std::string& name) const {
    struct stat found {};
    if (::fstatat(fd(), name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return found;
}

// Stats the entry first to choose the flag, since a folder needs AT_REMOVEDIR. ENOENT means it
// vanished meanwhile and counts as cleared. A non-empty folder fails.
bool InstanceFolder::clear(const std::string& name) const {
    const auto found = entry(name);
    if (!found) return true;
    const int flags = S_ISDIR(found->st_mode) ? AT_REMOVEDIR : 0;
    return ::unlinkat(fd(), name.c_str(), flags) == 0 || errno == ENOENT;
}

}  // namespace kinetta
