/*
 * Lists the voice cache folder, orders its voice files by age, and deletes those past the newest
 * fifteen. Names that are not voice file names, the new file and the protected file are never
 * candidates.
 */
#include "voice/voice_cache_pruning.h"

#include <algorithm>

#include "voice/voice_file_name.h"

namespace kinetta {

std::vector<FolderEntry> voice_cache_candidates(
    std::vector<FolderEntry> entries, const std::filesystem::path& folder,
    const std::filesystem::path& new_file,
    const std::optional<std::filesystem::path>& protected_file) {
    std::erase_if(entries, [&](const FolderEntry& entry) {
        if (!is_voice_file_name(entry.name)) return true;
        const auto path = folder / entry.name;
        return path == new_file || (protected_file && path == *protected_file);
    });
    // Sorting by modification time in descending order puts the newest first. stable_sort keeps
    // the listing order among equal times.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.modified_ns > b.modified_ns; });
    return entries;
}

Status prune_voice_cache(FileSystem& files, const std::filesystem::path& folder,
                         const std::filesystem::path& new_file,
                         const std::optional<std::filesystem::path>& protected_file) {
    auto listing = files.list_folder(folder);
    // When the folder cannot be listed, its error text is passed back and nothing is deleted.
    if (!listing) return make_error(listing.error());
    const auto candidates =
        voice_cache_candidates(std::move(listing).value(), folder, new_file, protected_file);
    // Starting at kept_other_voice_files skips the newest 15 candidates. With 20 candidates,
    // indices 15 to 19 are removed; with 15 or fewer, none are.
    for (std::size_t i = kept_other_voice_files; i < candidates.size(); ++i) {
        files.remove_file(folder / candidates[i].name);  // a file that stays is no harm
    }
    return ok_status();
}

}  // namespace kinetta
