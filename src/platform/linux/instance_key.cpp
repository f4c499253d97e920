#include "platform/linux/instance_key.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/linux/os_error.h"
#include "platform/unique_fd.h"

namespace kinetta {
namespace {

namespace fs = std::filesystem;

constexpr const char* key_file = "single-instance-key";
constexpr const char* lock_file = "single-instance-key.lock";
constexpr const char* new_key_file = "single-instance-key.new";
constexpr std::size_t key_bytes = 16;

bool is_key(std::string_view text) {
    return text.size() == 2 * key_bytes && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

Error failure(const fs::path& path, int error_number) {
    return make_error(path.string() + ": " + os_error(error_number).message);
}

// The folder and its missing parents, made private as the XDG folders are;
// it must end up this user's own, and only they may change what is in it.
Result<UniqueFd> open_own_folder(const fs::path& folder) {
    fs::path made;
    for (const auto& part : folder) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return failure(made, errno);
    }
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) return failure(folder, errno);
    struct stat found {};
    if (::fstat(fd.get(), &found) != 0) return failure(folder, errno);
    if (found.st_uid != ::getuid()) {
        return make_error(folder.string() + " is not a folder of this user's");
    }
    if ((found.st_mode & 077) != 0 && ::fchmod(fd.get(), 0700) != 0) return failure(folder, errno);
    return fd;
}

// Held while the key is read and written, so launches at once agree.
Result<UniqueFd> lock_folder(int folder, const fs::path& path) {
    UniqueFd lock(::openat(folder, lock_file, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock.valid()) return failure(path / lock_file, errno);
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR) return failure(path / lock_file, errno);
    }
    return lock;
}

// The key on file, when the file is one only this user could have written
// and no one else can read. Never opens a link or waits on a pipe.
std::optional<std::string> read_key(int folder) {
    const UniqueFd fd(::openat(folder, key_file, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat found {};
    if (!fd.valid() || ::fstat(fd.get(), &found) != 0) return std::nullopt;
    if (!S_ISREG(found.st_mode) || found.st_uid != ::getuid() || (found.st_mode & 077) != 0) {
        return std::nullopt;
    }
    std::array<char, 2 * key_bytes + 2> buffer{};
    ssize_t got;
    do {
        got = ::read(fd.get(), buffer.data(), buffer.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) return std::nullopt;
    std::string text(buffer.data(), static_cast<std::size_t>(got));
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!is_key(text)) return std::nullopt;
    return text;
}

Status write_all(int fd, std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return os_error(errno);
        written += static_cast<std::size_t>(count);
    }
    return ok_status();
}

// A new key, written whole to a file of our own before it takes the key
// file's name: whatever stood there (a link, a stranger's file) is replaced,
// never written through.
Result<std::string> write_new_key(int folder, const fs::path& path, RandomSource& random) {
    std::array<std::uint8_t, key_bytes> bytes{};
    if (Status filled = random.fill(bytes); !filled) return make_error(filled.error());
    static constexpr char digits[] = "0123456789abcdef";
    std::string key;
    for (const std::uint8_t byte : bytes) {
        key += digits[byte >> 4];
        key += digits[byte & 0xF];
    }

    if (::unlinkat(folder, new_key_file, 0) != 0 && errno != ENOENT) {
        return failure(path / new_key_file, errno);
    }
    UniqueFd fd(
        ::openat(folder, new_key_file, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) return failure(path / new_key_file, errno);
    if (Status written = write_all(fd.get(), key + "\n"); !written) return Error{written.error()};
    if (::fsync(fd.get()) != 0) return failure(path / new_key_file, errno);
    fd.reset();
    if (::renameat(folder, new_key_file, folder, key_file) != 0) {
        return failure(path / key_file, errno);
    }
    return key;
}

}  // namespace

Result<std::string> instance_key(const fs::path& folder, RandomSource& random,
                                 std::string_view stale) {
    auto own = open_own_folder(folder);
    if (!own) return Error{own.error()};
    const int folder_fd = own.value().get();
    auto lock = lock_folder(folder_fd, folder);
    if (!lock) return Error{lock.error()};
    // Another launch may have made or replaced the key while we waited.
    if (auto key = read_key(folder_fd); key && *key != stale) return std::move(*key);
    return write_new_key(folder_fd, folder, random);
}

std::optional<fs::path> password_database_home() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 4096);
    passwd entry{};
    passwd* found = nullptr;
    while (true) {
        const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || !found || !found->pw_dir || found->pw_dir[0] != '/') return std::nullopt;
        return fs::path(found->pw_dir);
    }
}

}  // namespace kinetta
