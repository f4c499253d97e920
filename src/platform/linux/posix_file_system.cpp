/*
 * Implements FileSystem with POSIX calls and turns each failure into an os_error that carries
 * errno's message and number. The checks use lstat, so a symbolic link is seen as itself; only
 * leads_to_regular_file and read_file_head follow links. A write replaces whatever stands at the
 * name with a new 0600 file. Folders are created 0700, one level at a time.
 */
#include "platform/linux/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/os_error.h"
#include "platform/unique_fd.h"

namespace kinetta {
namespace {

bool lstat_path(const std::filesystem::path& path, struct stat& info) {
    return ::lstat(path.c_str(), &info) == 0;
}

// An existing entry counts as success even when it is not a folder; create_private_folders checks
// the final path afterwards.
Status make_private_folder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) == 0) return ok_status();
    if (errno != EEXIST) return os_error(errno);
    return ok_status();
}

class PosixFileSystem final : public FileSystem {
  public:
    Status create_private_folders(const std::filesystem::path& folder) override {
        std::filesystem::path partial;
        // Walks the path one component at a time: for "/a/b" it tries "/a" and then "/a/b", and
        // skips the root itself.
        for (const auto& part : folder) {
            partial /= part;
            if (partial == partial.root_path()) continue;
            if (auto made = make_private_folder(partial); !made) return made;
        }
        struct stat info {};
        // The check uses lstat, so a link to a folder standing at the final name is refused with
        // ENOTDIR.
        if (!lstat_path(folder, info)) return os_error(errno);
        if (!S_ISDIR(info.st_mode)) return os_error(ENOTDIR);
        ::chmod(folder.c_str(), 0700);  // an older, wider folder is narrowed
        return ok_status();
    }

    bool exists(const std::filesystem::path& path) override {
        struct stat info {};
        return lstat_path(path, info);
    }

    bool is_regular_file(const std::filesystem::path& path) override {
        struct stat info {};
        return lstat_path(path, info) && S_ISREG(info.st_mode);
    }

    bool leads_to_regular_file(const std::filesystem::path& path) override {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    }

    Status write_private_file(const std::filesystem::path& path, std::string_view bytes) override {
        // Whatever stands at the name goes first, so the file written is
        // always a new one of our own: never a pipe that waits for a reader,
        // a link's target, or a file shared through a hard link.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) return os_error(errno);
        // O_EXCL together with O_NOFOLLOW makes the open fail if something appeared at the name
        // after the unlink, rather than writing through it.
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return os_error(errno);
        std::size_t written = 0;
        while (written < bytes.size()) {
            const auto count = ::write(fd, bytes.data() + written, bytes.size() - written);
            // An interrupted write is retried. A short count moves the offset forward and the loop
            // writes the rest.
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) {
                const int error = errno;
                ::close(fd);
                return os_error(error);
            }
            written += static_cast<std::size_t>(count);
        }
        // The file is synced before it is closed, so an ok status means the bytes have reached
        // storage.
        if (::fsync(fd) != 0) {
            const int error = errno;
            ::close(fd);
            return os_error(error);
        }
        if (::close(fd) != 0) return os_error(errno);
        return ok_status();
    }

    Result<FileHead> read_file_head(const std::filesystem::path& path,
                                    std::size_t max_bytes) override {
        // Links are followed, but only to a regular file: nothing else is
        // opened, so no device is woken and no pipe is waited on.
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) return os_error(errno);
        if (!S_ISREG(info.st_mode)) return os_error(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
        // O_NONBLOCK keeps the open from waiting if the file was replaced by a FIFO after the
        // stat; the fstat below then rejects it.
        const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (!fd.valid()) return os_error(errno);
        if (::fstat(fd.get(), &info) != 0) return os_error(errno);
        if (!S_ISREG(info.st_mode)) return os_error(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
        FileHead head;
        // `size` is the whole file's size, which can exceed the bytes returned: for a 10-byte file
        // and max_bytes 4, size is 10 and bytes holds 4.
        head.size = static_cast<std::uint64_t>(info.st_size);
        head.bytes.resize(max_bytes);
        std::size_t got = 0;
        while (got < max_bytes) {
            const auto count = ::read(fd.get(), head.bytes.data() + got, max_bytes - got);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) return os_error(errno);
            if (count == 0) break;
            got += static_cast<std::size_t>(count);
        }
        // Shrinks the buffer to what was read when the file ends before max_bytes.
        head.bytes.resize(got);
        return head;
    }

    Status rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
        if (::rename(from.c_str(), to.c_str()) != 0) return os_error(errno);
        return ok_status();
    }

    Result<std::vector<FolderEntry>> list_folder(const std::filesystem::path& folder) override {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return os_error(errno);
        // fdopendir takes over fd, so closedir closes it later; fd is closed here only when
        // fdopendir fails.
        DIR* listing = ::fdopendir(fd);
        if (!listing) {
            const int error = errno;
            ::close(fd);
            return os_error(error);
        }
        std::vector<FolderEntry> entries;
        while (const dirent* entry = ::readdir(listing)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            struct stat info {};
            // Entries that vanish, or cannot be stat'ed, between readdir and fstatat are skipped
            // rather than reported.
            if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            // The modification time in nanoseconds since the epoch: 1.5 s becomes 1,500,000,000.
            entries.push_back(
                {std::string(name), static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
                                        info.st_mtim.tv_nsec});
        }
        ::closedir(listing);
        return entries;
    }

    Status remove_file(const std::filesystem::path& path) override {
        if (::unlink(path.c_str()) != 0) return os_error(errno);
        return ok_status();
    }
};

}  // namespace

std::unique_ptr<FileSystem> create_posix_file_system() {
    return std::make_unique<PosixFileSystem>();
}

}  // namespace kinetta
