/*
 * Every file and folder lives as one entry in an ordered map keyed by full path, with a flag that
 * tells folders from files. Each operation that has a fail_ member returns that message as an
 * error before it touches the map, so a test can drive any error path. Writes stamp files from a
 * clock that only moves forward. list_folder finds direct children by comparing parent paths, and
 * remove_file logs every path it was asked to remove.
 */
#pragma once
// An in-memory voice cache folder whose operations can be made to fail.

#include <map>

#include "platform/file_system.h"
#include "voice/wav_file.h"

namespace kinetta::testing {

class FakeFileSystem final : public FileSystem {
  public:
    struct Entry {
        std::string bytes;
        // Reported as the listing's modified time; write_private_file takes it from clock_ns,
        // while add_file takes it from its argument.
        std::int64_t modified_ns = 0;
        bool folder = false;
    };

    Status create_private_folders(const std::filesystem::path& folder) override {
        if (fail_create) return make_error(*fail_create);
        // Only this path is marked; its parents get no entries, so exists() stays false for them.
        entries[folder].folder = true;
        return ok_status();
    }

    bool exists(const std::filesystem::path& path) override { return entries.contains(path); }

    bool is_regular_file(const std::filesystem::path& path) override {
        const auto found = entries.find(path);
        return found != entries.end() && !found->second.folder;
    }

    // Holds no links.
    bool leads_to_regular_file(const std::filesystem::path& path) override {
        return is_regular_file(path);
    }

    Status write_private_file(const std::filesystem::path& path, std::string_view bytes) override {
        if (fail_write) return make_error(*fail_write);
        // Pre-increment gives each write a newer stamp: from 1'000'000, the first write gets
        // 1'000'001 and the next 1'000'002, all later than files added with the default 0.
        entries[path] = {std::string(bytes), ++clock_ns, false};
        return ok_status();
    }

    Result<FileHead> read_file_head(const std::filesystem::path& path,
                                    std::size_t max_bytes) override {
        const auto found = entries.find(path);
        if (found == entries.end()) return make_error("No such file or directory (os error 2)");
        if (found->second.folder) return make_error("Is a directory (os error 21)");
        // substr clamps, so a 44-byte file read with max_bytes 100 returns all 44 bytes and a size
        // of 44.
        return FileHead{found->second.bytes.substr(0, max_bytes), found->second.bytes.size()};
    }

    Status rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
        if (fail_rename) return make_error(*fail_rename);
        // at() throws when `from` has no entry instead of creating an empty one.
        entries[to] = entries.at(from);
        entries.erase(from);
        return ok_status();
    }

    Result<std::vector<FolderEntry>> list_folder(const std::filesystem::path& folder) override {
        if (fail_list) return make_error(*fail_list);
        std::vector<FolderEntry> listing;
        for (const auto& [path, entry] : entries) {
            // Matches only direct children, so a/b/c is not listed under a; folder entries are
            // listed too.
            if (path.parent_path() == folder) {
                listing.push_back({path.filename().string(), entry.modified_ns});
            }
        }
        return listing;
    }

    Status remove_file(const std::filesystem::path& path) override {
        removal_attempts.push_back(path);
        // The attempt is logged first, so tests see it even when removal fails; a path with no
        // entry also fails.
        if (fail_remove || entries.erase(path) == 0) return make_error("cannot remove");
        return ok_status();
    }

    // A complete voice file unless other bytes are given.
    void add_file(const std::filesystem::path& path, std::int64_t modified_ns = 0,
                  std::optional<std::string> bytes = std::nullopt) {
        entries[path] = {bytes ? *bytes : short_wav(), modified_ns, false};
    }

    static std::string short_wav() {
        const std::int16_t samples[] = {0, 300, -300, 0};
        return encode_wav(samples);
    }

    std::map<std::filesystem::path, Entry> entries;
    std::int64_t clock_ns = 1'000'000;
    std::optional<std::string> fail_create;
    std::optional<std::string> fail_write;
    std::optional<std::string> fail_rename;
    std::optional<std::string> fail_list;
    bool fail_remove = false;
    std::vector<std::filesystem::path> removal_attempts;
};

}  // namespace kinetta::testing
