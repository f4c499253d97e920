#pragma once
// WebKit settings that exist only as environment variables of the host.

namespace kinetta {

// WebKit's memory-pressure monitor wakes the host every few seconds (more
// often as memory fills) to read /proc/meminfo, and wakes the web process with
// it; a program that waits in the tray all day goes without it.
inline constexpr char kMemoryPressureMonitorOff[] = "WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR";

// Call before any other thread runs: it sets the host's environment. Programs
// the host starts (the browser) must not inherit the setting.
void turn_off_memory_pressure_monitor();

}  // namespace kinetta
