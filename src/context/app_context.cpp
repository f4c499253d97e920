/*
 * Assembles the AppContext from the generated build-time config. It copies the identity and window
 * settings, derives the page and IPC origins as scheme, "://" and host, and builds the content
 * security policy from the configured endpoints plus the caller's script hashes. Projects whose id
 * starts with "demo-" also get two local emulator origins in that policy. The icon is decompressed
 * here once. page_files points at a function-local static file set, so the pointer stays valid for
 * the rest of the program.
 */
#include "context/app_context.h"

#include <string_view>

#include "context/app_config.generated.h"
#include "context/content_security_policy.h"
#include "context/embedded_page_files.h"

namespace kinetta {
namespace {

// Only this size is looked up; when no "icon-256.png" is embedded, default_icon_png stays empty.
constexpr int default_icon_size = 256;

bool is_demo_project(std::string_view project_id) { return project_id.starts_with("demo-"); }

PolicyEndpoints configured_endpoints(const std::string& ipc_origin) {
    PolicyEndpoints endpoints;
    endpoints.ipc_scheme = config::ipc_scheme;
    endpoints.ipc_origin = ipc_origin;
    endpoints.identity_endpoint = config::identity_endpoint;
    endpoints.secure_token_endpoint = config::secure_token_endpoint;
    endpoints.firestore_endpoint = config::firestore_endpoint;
    endpoints.auth_domain = config::auth_domain;
    endpoints.connector_origin = config::connector_origin;
    if (is_demo_project(config::project_id)) {
        // Demo builds talk to the local emulators only.
        const std::string host = std::string("http://") + config::emulator_host + ":";
        endpoints.emulator_origins = {host + std::to_string(config::emulator_auth_port),
                                      host + std::to_string(config::emulator_firestore_port)};
    }
    return endpoints;
}

}  // namespace

AppContext build_app_context(const std::vector<std::string>& injected_script_hashes) {
    AppContext context;
    context.product_name = config::product_name;
    context.version = config::version;
    context.identifier = config::identifier;
    context.description = config::description;
    context.author = config::author;
    context.main_window = {config::window_label, config::product_name,      config::window_url,
                           config::window_width, config::window_height,     config::window_min_width,
                           config::window_min_height};
    context.page_scheme = config::page_scheme;
    // The origin has no port and no trailing slash; start_url adds "/" and the window url to it.
    context.page_origin = std::string(config::page_scheme) + "://" + config::page_host;
    context.ipc_scheme = config::ipc_scheme;
    context.ipc_origin = std::string(config::ipc_scheme) + "://" + config::ipc_host;
    // ipc_origin must already be set here, because the policy's connect sources are built from it.
    context.content_security_policy = build_content_security_policy(
        configured_endpoints(context.ipc_origin), injected_script_hashes);
    context.default_icon_png = embedded_icon_png(default_icon_size);
    context.page_files = &embedded_page_files();
    return context;
}

}  // namespace kinetta
