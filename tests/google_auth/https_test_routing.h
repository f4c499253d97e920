#pragma once
// Test builds only: an HTTPS client that trusts a throwaway CA and sends
// requests for one host name to a local server instead.

#include <memory>
#include <string>

#include "platform/https_client.h"

namespace kinetta {

struct HttpsTestRouting {
    std::string ca_file;     // PEM file of the only trusted root
    std::string connect_to;  // curl's HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT
};

std::unique_ptr<HttpsClient> make_routed_https_client(const HttpsTestRouting& routing);

}  // namespace kinetta
