#pragma once

#include <string>
#include <vector>

namespace kinetta {

struct PolicyEndpoints {
    std::string ipc_scheme;             // "ipc"
    std::string ipc_origin;             // "ipc://localhost"
    std::string identity_endpoint;      // cloud identity service
    std::string secure_token_endpoint;  // its token refresh endpoint
    std::string firestore_endpoint;     // document store
    std::string auth_domain;            // "<project>.firebaseapp.com"
    std::string connector_origin;       // assistant connector service
    std::vector<std::string> emulator_origins;  // local emulators of demo builds
};

// The policy sent with every HTML response. `script_hashes` are "'sha256-…'"
// sources of the scripts the host injects itself.
std::string build_content_security_policy(const PolicyEndpoints& endpoints,
                                          const std::vector<std::string>& script_hashes);

// "https://*.firebaseapp.com" for the auth domain "demo.firebaseapp.com".
std::string auth_domain_wildcard(const std::string& auth_domain);

}  // namespace kinetta
