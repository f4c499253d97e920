#pragma once
// Answers the web view's requests to the page origin from the embedded files.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "context/page_files.h"

namespace kinetta {

struct PageServingPolicy {
    std::string page_origin;              // "kinetta://localhost"
    std::string content_security_policy;  // sent with every .html response
};

struct PageResponse {
    int status = 200;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;  // Content-Type included
    std::string body;
};

// `target` is what follows the origin in the request address: path, query, fragment.
PageResponse serve_page(const PageFiles& files, const PageServingPolicy& policy,
                        std::string_view target);

// The file that answers a request target (always some file: the start page at worst).
std::string resolve_page_path(const PageFiles& files, std::string_view target);

std::string content_type_for(std::string_view path);

}  // namespace kinetta
