#include "platform/linux/webkit_environment.h"

#include <glib.h>

namespace kinetta {

// Sets the monitor-off variable to 1, replacing any existing value.
void turn_off_memory_pressure_monitor() { g_setenv(kMemoryPressureMonitorOff, "1", TRUE); }

}  // namespace kinetta
