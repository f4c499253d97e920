/*
 * Builds the content security policy text. auth_domain_wildcard widens the auth domain to its
 * parent domain, and that wildcard is used both as a connect source and as the only frame source.
 * Connect sources are the IPC scheme and origin, the cloud endpoints, the wildcard and the
 * connector origin, followed by any emulator origins. Script sources are 'self' plus the given
 * hashes.
 */
#include "context/content_security_policy.h"

namespace kinetta {
namespace {

std::string joined(const std::vector<std::string>& sources) {
    std::string out;
    for (const auto& source : sources) {
        // Empty sources are skipped so an unset endpoint leaves no double space; every kept source
        // gets one leading space, so the result is either empty or starts with a space.
        if (source.empty()) continue;
        out += ' ';
        out += source;
    }
    return out;
}

}  // namespace

std::string auth_domain_wildcard(const std::string& auth_domain) {
    const auto dot = auth_domain.find('.');
    const std::string parent = dot == std::string::npos ? auth_domain : auth_domain.substr(dot + 1);
    return "https://*." + parent;
}

std::string build_content_security_policy(const PolicyEndpoints& endpoints,
                                          const std::vector<std::string>& script_hashes) {
    const std::string wildcard = auth_domain_wildcard(endpoints.auth_domain);
    std::vector<std::string> connect = {endpoints.ipc_scheme + ":",
                                        endpoints.ipc_origin,
                                        endpoints.identity_endpoint,
                                        endpoints.secure_token_endpoint,
                                        endpoints.firestore_endpoint,
                                        wildcard,
                                        endpoints.connector_origin};
    // Emulator origins come last and are absent unless the config is a demo one.
    connect.insert(connect.end(), endpoints.emulator_origins.begin(),
                   endpoints.emulator_origins.end());

    std::string policy;
    policy += "default-src 'self'; ";
    policy += "script-src 'self'" + joined(script_hashes) + "; ";
    policy += "style-src 'self' 'unsafe-inline'; ";
    policy += "img-src 'self' data:; ";
    policy += "connect-src" + joined(connect) + "; ";
    policy += "font-src 'self'; ";
    policy += "object-src 'none'; ";
    policy += "base-uri 'self'; ";
    // The last directive carries no trailing "; ".
    policy += "frame-src " + wildcard;
    return policy;
}

}  // namespace kinetta
