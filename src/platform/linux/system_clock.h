#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/clock.h"

namespace kinetta {

// The real wall clock (CLOCK_REALTIME).
std::unique_ptr<Clock> create_system_clock();

// The same clock, reading its time from read_ms: its waits then run against a
// time the machine's clock is not set to, as tests need.
std::unique_ptr<Clock> create_system_clock(std::function<std::uint64_t()> read_ms);

}  // namespace kinetta
