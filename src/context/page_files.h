#pragma once
// The page files served to the web view, found by absolute path ("/index.html").

#include <optional>
#include <string>
#include <string_view>

namespace kinetta {

class PageFiles {
public:
    virtual ~PageFiles() = default;
    virtual bool contains(std::string_view path) const = 0;
    // The decompressed bytes, or nothing when the file is absent or unreadable.
    virtual std::optional<std::string> read(std::string_view path) const = 0;
};

}  // namespace kinetta
