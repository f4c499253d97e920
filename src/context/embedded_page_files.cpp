/*
 * Serves the Brotli-compressed assets linked into the executable. find_asset binary-searches a
 * path-sorted table, and decompress expands one entry into a string of its recorded size.
 * EmbeddedPageFiles applies both to the page table, and embedded_icon_png applies them to the icon
 * table under the key "icon-<size>.png". Lookups keep no state, so one static instance serves
 * every caller.
 */
#include "context/embedded_page_files.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cstring>
#include <span>

#include "context/embedded_assets.h"

namespace kinetta {
namespace {

using embedded::EmbeddedAsset;

const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> assets, std::string_view path) {
    // lower_bound needs the table sorted by path in byte order. The const char* path is compared
    // as a string_view, by content and not by pointer. The exact-match test after it is needed
    // because lower_bound returns the first entry not less than path.
    auto it = std::lower_bound(assets.begin(), assets.end(), path,
                               [](const EmbeddedAsset& a, std::string_view p) { return a.path < p; });
    if (it == assets.end() || it->path != path) return nullptr;
    return &*it;
}

std::optional<std::string> decompress(const EmbeddedAsset& asset) {
    // The buffer has exactly the recorded size. A stream that decodes to more than that makes the
    // decoder fail, and one that decodes to less is caught by the size check, so either mismatch
    // yields nothing.
    std::string out(asset.size, '\0');
    size_t out_size = out.size();
    const auto status =
        BrotliDecoderDecompress(asset.compressed_size, asset.compressed, &out_size,
                                reinterpret_cast<uint8_t*>(out.data()));
    if (status != BROTLI_DECODER_RESULT_SUCCESS || out_size != asset.size) return std::nullopt;
    return out;
}

class EmbeddedPageFiles final : public PageFiles {
public:
    bool contains(std::string_view path) const override { return find(path) != nullptr; }

    std::optional<std::string> read(std::string_view path) const override {
        const EmbeddedAsset* asset = find(path);
        if (!asset) return std::nullopt;
        return decompress(*asset);
    }

private:
    static const EmbeddedAsset* find(std::string_view path) {
        return find_asset({embedded::page_assets, embedded::page_asset_count}, path);
    }
};

}  // namespace

const PageFiles& embedded_page_files() {
    // The static is built on the first call and lives until exit, which is why AppContext can hold
    // a raw pointer to it.
    static const EmbeddedPageFiles files;
    return files;
}

std::optional<std::string> embedded_icon_png(int size) {
    const std::string key = "icon-" + std::to_string(size) + ".png";
    const EmbeddedAsset* asset =
        find_asset({embedded::icon_assets, embedded::icon_asset_count}, key);
    if (!asset) return std::nullopt;
    return decompress(*asset);
}

}  // namespace kinetta
