/*
 * Hashes the bridge scripts for the content security policy and installs them in a content
 * manager. Both functions take the same script texts, so each hash matches only a source that is
 * byte for byte the one injected.
 */
#include "platform/linux/page_script_injection_gtk.h"

#include <webkit2/webkit2.h>

#include "platform/linux/glib_text.h"

namespace kinetta {

std::vector<std::string> page_script_hash_sources(const std::vector<std::string>& scripts) {
    std::vector<std::string> sources;
    for (const std::string& source : scripts) {
        GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
        g_checksum_update(checksum, reinterpret_cast<const guchar*>(source.data()),
                          static_cast<gssize>(source.size()));
        // A SHA-256 digest is 32 bytes. `length` comes back as the number of bytes written, and
        // those bytes are base64-encoded into the 'sha256-…' source.
        guint8 digest[32];
        gsize length = sizeof digest;
        g_checksum_get_digest(checksum, digest, &length);
        g_checksum_free(checksum);
        sources.push_back("'sha256-" + gfree_string(g_base64_encode(digest, length)) + "'");
    }
    return sources;
}

void add_page_scripts(WebKitUserContentManager* content_manager, const std::string& page_origin,
                      const std::vector<std::string>& scripts) {
    // Only documents of the page's own origin get the bridge and its key.
    const std::string pattern = page_origin + "/*";
    const char* allowed[] = {pattern.c_str(), nullptr};
    for (const std::string& source : scripts) {
        WebKitUserScript* script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
        webkit_user_content_manager_add_script(content_manager, script);
        // The content manager takes its own reference when the script is added, so ours is dropped
        // straight away.
        webkit_user_script_unref(script);
    }
}

}  // namespace kinetta
