#pragma once
// The scripts injected into the page before its own, and their hashes for the
// content security policy.

#include <string>
#include <vector>

typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace kinetta {

// "'sha256-…'" sources of the injected scripts, for the policy's script-src.
std::vector<std::string> page_script_hash_sources(const std::vector<std::string>& scripts);

// Into the top frame of documents of `page_origin` only, at document start.
void add_page_scripts(WebKitUserContentManager* content_manager, const std::string& page_origin,
                      const std::vector<std::string>& scripts);

}  // namespace kinetta
