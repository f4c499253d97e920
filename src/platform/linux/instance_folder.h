#pragma once
// The folder that holds the single-instance lock and socket, opened once so
// that every later step works in the same folder, whatever happens to its
// path meanwhile.

#include <sys/stat.h>
#include <sys/un.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/result.h"
#include "platform/unique_fd.h"

namespace kinetta {

class InstanceFolder {
  public:
    static Result<InstanceFolder> open(const std::filesystem::path& path);

    int fd() const { return fd_.get(); }
    const std::filesystem::path& path() const { return path_; }

    // `name` in this folder reached through the folder's descriptor, so the
    // folder's own path (long, or changed meanwhile) does not matter.
    std::string path_through_fd(const std::string& name) const;

    // The socket address of `name` in this folder. A path too long for a
    // socket address is reached through the folder's descriptor instead.
    std::optional<sockaddr_un> socket_address(const std::string& name) const;

    // What stands at `name`, links not followed; none when nothing does.
    std::optional<struct stat> entry(const std::string& name) const;

    // Removes a file, socket, link or empty folder standing at `name`;
    // answers false when something is still there.
    bool clear(const std::string& name) const;

  private:
    InstanceFolder(UniqueFd fd, std::filesystem::path path)
        : fd_(std::move(fd)), path_(std::move(path)) {}

    UniqueFd fd_;
    std::filesystem::path path_;
};

// Same file: same device and inode.
inline bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace kinetta
