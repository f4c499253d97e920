#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/clock.h"

namespace kinetta {

// The real wall clock (CLOCK_REALTIME).
std::unique_ptr<Clock> create_system_clock();

// The same clock whose readings come from read_ms instead: the machine's
// waits with a time the machine's clock is not set to.
std::unique_ptr<Clock> create_system_clock(std::function<std::uint64_t()> read_ms);

}  // namespace kinetta
