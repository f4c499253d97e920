/*
 * Builds the routed client from the curl HTTPS client, passing it the CA file and the connect-to
 * rule.
 */
#include "google_auth/https_test_routing.h"

#include "platform/linux/curl_https_client.h"

namespace kinetta {

std::unique_ptr<HttpsClient> make_routed_https_client(const HttpsTestRouting& routing) {
    return make_curl_https_client(CurlRouting{routing.ca_file, routing.connect_to});
}

}  // namespace kinetta
