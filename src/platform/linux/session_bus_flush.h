#pragma once

#include <chrono>

namespace kinetta {

// Writes out what is still queued on the session bus connection, waiting at
// most `limit`: a bus that stalls must not keep the program from ending.
// Past the limit the writing goes on, on a thread that ends with the process.
void flush_session_bus(std::chrono::milliseconds limit);

}  // namespace kinetta
