#pragma once
// Files compressed into the executable at build time (see embed_files_tool).

#include <cstddef>
#include <cstdint>

namespace kinetta::embedded {

struct EmbeddedAsset {
    const char* path;  // page files: absolute path ("/index.html"); icons: "icon-<size>.png"
    const std::uint8_t* compressed;
    std::size_t compressed_size;
    std::size_t size;
};

// Sorted by path, so a look-up is a binary search.
extern const EmbeddedAsset page_assets[];
extern const std::size_t page_asset_count;
extern const EmbeddedAsset icon_assets[];
extern const std::size_t icon_asset_count;

}  // namespace kinetta::embedded
