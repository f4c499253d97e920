/*
 * Checks the text produced by build_content_security_policy: the full nine-directive string for a
 * production set of endpoints with two script hashes, and where emulator origins land in a demo
 * build.
 */
#include <gtest/gtest.h>

#include "context/content_security_policy.h"

namespace kinetta {
namespace {

TEST(ContentSecurityPolicy, ListsTheNineDirectivesInOrderWithTheConfiguredEndpoints) {
    PolicyEndpoints endpoints;
    endpoints.ipc_scheme = "ipc";
    endpoints.ipc_origin = "ipc://localhost";
    endpoints.identity_endpoint = "https://identitytoolkit.googleapis.com";
    endpoints.secure_token_endpoint = "https://securetoken.googleapis.com";
    endpoints.firestore_endpoint = "https://firestore.googleapis.com";
    endpoints.auth_domain = "kinetta-prod.firebaseapp.com";
    endpoints.connector_origin = "https://connect.example.nz";

    EXPECT_EQ(build_content_security_policy(endpoints, {"'sha256-abc='", "'sha256-def='"}),
              "default-src 'self'; "
              "script-src 'self' 'sha256-abc=' 'sha256-def='; "
              "style-src 'self' 'unsafe-inline'; "
              "img-src 'self' data:; "
              "connect-src ipc: ipc://localhost https://identitytoolkit.googleapis.com "
              "https://securetoken.googleapis.com https://firestore.googleapis.com "
              "https://*.firebaseapp.com https://connect.example.nz; "
              "font-src 'self'; "
              "object-src 'none'; "
              "base-uri 'self'; "
              "frame-src https://*.firebaseapp.com");
}

// Only two fragments are checked: the emulator origins close connect-src just before font-src, and
// an empty hash list leaves script-src as 'self' alone.
TEST(ContentSecurityPolicy, DemoBuildsAdmitTheirLocalEmulators) {
    PolicyEndpoints endpoints;
    endpoints.ipc_scheme = "ipc";
    endpoints.auth_domain = "demo-kinetta.firebaseapp.com";
    endpoints.emulator_origins = {"http://127.0.0.1:9099", "http://127.0.0.1:8080"};
    const std::string policy = build_content_security_policy(endpoints, {});
    EXPECT_NE(policy.find("http://127.0.0.1:9099 http://127.0.0.1:8080; font-src"),
              std::string::npos)
        << policy;
    EXPECT_NE(policy.find("script-src 'self'; "), std::string::npos) << policy;
}

}  // namespace
}  // namespace kinetta
