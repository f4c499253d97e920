#include "platform/linux/icon_file.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/data_dirs.h"

namespace kinetta {

std::string write_icon_file(const std::string& identifier, const std::string& png) {
    auto folder = runtime_dir(identifier);
    if (!folder) return {};
    const std::filesystem::path path = folder.value() / (identifier + "-icon.png");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return {};
    const bool written = ::write(fd, png.data(), png.size()) == static_cast<ssize_t>(png.size());
    ::close(fd);
    return written ? path.string() : std::string();
}

}  // namespace kinetta
