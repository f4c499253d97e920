#pragma once
// The few file operations of the voice cache. Nothing is ever written through
// a link; a voice file is read through one, as a user may keep the files
// elsewhere. Failures carry the operating system's message and error number.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace kinetta {

struct FileHead {
    std::string bytes;       // the first bytes of the file, at most as many as asked for
    std::uint64_t size = 0;  // the whole file's size
};

struct FolderEntry {
    std::string name;
    std::int64_t modified_ns = 0;  // last write, nanoseconds since 1970
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Creates folder and its missing parents readable by the owner only; the
    // folder itself must end up a real folder, not a link.
    virtual Status create_private_folders(const std::filesystem::path& folder) = 0;

    // Whether anything at all (file, folder, link) is at path.
    virtual bool exists(const std::filesystem::path& path) = 0;

    // Whether path is a regular file itself, not a link to one.
    virtual bool is_regular_file(const std::filesystem::path& path) = 0;

    // Whether path is a regular file or a link that leads to one.
    virtual bool leads_to_regular_file(const std::filesystem::path& path) = 0;

    // Removes whatever is at path (a file, a link, a pipe; never a link's
    // target), creates a new file there (owner-only access), writes bytes and
    // flushes them to the disk before it returns, so that a crash after a
    // later rename cannot leave the file empty or cut short. A folder at path
    // is refused. Ends without waiting on anything but the disk.
    virtual Status write_private_file(const std::filesystem::path& path,
                                      std::string_view bytes) = 0;

    // The first max_bytes of a regular file, reached through links, and its
    // size; anything else (a folder, a pipe, a device) is refused without
    // opening it.
    virtual Result<FileHead> read_file_head(const std::filesystem::path& path,
                                            std::size_t max_bytes) = 0;

    // Replaces to with from, within one folder.
    virtual Status rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;

    // The entries of folder in listing order; entries that cannot be read are
    // left out.
    virtual Result<std::vector<FolderEntry>> list_folder(const std::filesystem::path& folder) = 0;

    virtual Status remove_file(const std::filesystem::path& path) = 0;
};

}  // namespace kinetta
