#pragma once
// Everything the program fixes at build time: identity, window "main", the
// page origin and its content security policy, the icon and the page files.
// Built once at start-up, read-only afterwards.

#include <optional>
#include <string>
#include <vector>

#include "context/page_files.h"
#include "context/page_serving.h"

namespace kinetta {

struct WindowDefinition {
    std::string label;
    std::string title;
    std::string url;
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;
};

struct AppContext {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string description;
    std::string author;
    WindowDefinition main_window;
    std::string page_scheme;  // "kinetta"
    std::string page_origin;  // "kinetta://localhost"
    std::string ipc_scheme;   // "ipc"
    std::string ipc_origin;   // "ipc://localhost"
    std::string content_security_policy;
    std::optional<std::string> default_icon_png;  // absent when the icon cannot be read
    const PageFiles* page_files = nullptr;

    std::string start_url() const { return page_origin + "/" + main_window.url; }
    PageServingPolicy serving_policy() const { return {page_origin, content_security_policy}; }
};

// `injected_script_hashes` are the CSP hash sources of the host's own page scripts.
AppContext build_app_context(const std::vector<std::string>& injected_script_hashes);

}  // namespace kinetta
