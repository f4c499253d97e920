#pragma once

#include <memory>
#include <string>

#include "platform/https_client.h"

namespace kinetta {

// Where the curl client's connections go and which root it trusts. Empty
// fields leave curl's own choice: the address as given, the system's roots.
struct CurlRouting {
    std::string ca_file;     // PEM file of the only trusted root
    std::string connect_to;  // curl's HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT
};

std::unique_ptr<HttpsClient> make_curl_https_client(CurlRouting routing);

}  // namespace kinetta
