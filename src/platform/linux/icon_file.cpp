/*
 * Writes PNG bytes to a per-identifier icon file and answers its path, or "" on failure. Within
 * one process, bytes already written to the same path are not written again.
 */
#include "platform/linux/icon_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "platform/data_dirs.h"

namespace kinetta {
namespace {

// Loops over short writes. Any error or zero-byte write fails, with no retry on EINTR.
bool write_all(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// mkostemp fills in the XXXXXX of the temporary in place and creates the file beside the target,
// so the rename stays within one filesystem. On any failure the temporary is removed and "" is
// answered.
std::string write_atomically(const std::filesystem::path& path, const std::string& png) {
    std::string temporary = path.string() + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return {};
    const bool written = write_all(fd, png);
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return {};
    }
    return path.string();
}

}  // namespace

std::string write_icon_file_in(const std::filesystem::path& folder, const std::string& identifier,
                               const std::string& png) {
    static std::mutex mutex;
    // Keyed by path. An entry is stored only after a successful write, so different bytes for the
    // same path are written again. The mutex covers both the lookup and the write.
    static std::map<std::filesystem::path, std::string> written;  // path → its bytes
    const std::filesystem::path path = folder / (identifier + "-icon.png");
    std::lock_guard lock(mutex);
    if (const auto found = written.find(path); found != written.end() && found->second == png) {
        return path.string();
    }
    std::string answer = write_atomically(path, png);
    if (!answer.empty()) written[path] = png;
    return answer;
}

std::string write_icon_file(const std::string& identifier, const std::string& png) {
    auto folder = runtime_dir(identifier);
    // No runtime folder: answers "" without writing.
    if (!folder) return {};
    return write_icon_file_in(folder.value(), identifier, png);
}

}  // namespace kinetta
