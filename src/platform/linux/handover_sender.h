#pragma once
// The second launch's side of the hand-over.

#include <sys/un.h>

#include <chrono>
#include <string>

namespace kinetta {

// Connects to the running instance at `address` and sends one frame with
// `data`, giving up at `deadline`. Answers true once an instance of this
// user accepted the connection (whether it reads the data is its affair).
bool send_handover(const sockaddr_un& address, const std::string& data,
                   std::chrono::steady_clock::time_point deadline);

}  // namespace kinetta
