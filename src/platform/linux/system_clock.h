#pragma once

#include <memory>

#include "platform/clock.h"

namespace kinetta {

// The real wall clock (CLOCK_REALTIME).
std::unique_ptr<Clock> create_system_clock();

}  // namespace kinetta
