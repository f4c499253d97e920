#pragma once
// After each preparation the cache keeps the new file, the scheduled
// reminder's file and the newest others; every other voice file goes.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/file_system.h"
#include "platform/result.h"

namespace kinetta {

inline constexpr std::size_t kept_other_voice_files = 15;

// Voice files of the folder that pruning may delete, newest first (entries of
// equal age keep listing order). Paths compare exactly, letter case included.
std::vector<FolderEntry> voice_cache_candidates(
    std::vector<FolderEntry> entries, const std::filesystem::path& folder,
    const std::filesystem::path& new_file,
    const std::optional<std::filesystem::path>& protected_file);

// Deletes all but the newest candidates; a file that cannot be deleted stays.
Status prune_voice_cache(FileSystem& files, const std::filesystem::path& folder,
                         const std::filesystem::path& new_file,
                         const std::optional<std::filesystem::path>& protected_file);

}  // namespace kinetta
