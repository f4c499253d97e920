/*
 * Flushes the session bus connection on a detached thread while the caller waits on a future for
 * at most the given limit.
 */
#include "platform/linux/session_bus_flush.h"

#include <gio/gio.h>

#include <future>
#include <memory>
#include <system_error>
#include <thread>

namespace kinetta {

void flush_session_bus(std::chrono::milliseconds limit) {
    // Shared with the thread, so setting it after the caller has stopped waiting still finds it
    // alive.
    auto flushed = std::make_shared<std::promise<void>>();
    std::future<void> done = flushed->get_future();
    try {
        std::thread([flushed] {
            if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
                g_dbus_connection_flush_sync(bus, nullptr, nullptr);
                g_object_unref(bus);
            }
            flushed->set_value();
        }).detach();
    } catch (const std::system_error&) {
        return;  // without a thread there is no bounded way to wait
    }
    done.wait_for(limit);
}

}  // namespace kinetta
