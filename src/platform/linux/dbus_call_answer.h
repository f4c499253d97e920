#pragma once

#include <gio/gio.h>

#include <optional>

namespace kinetta {

// A bus call's reply or error, one of them set and owned by the caller.
struct DbusCallAnswer {
    GVariant* reply;
    GError* error;
};

// Finishes a g_dbus_connection_call; nothing when it was cancelled, as its
// caller has gone then.
inline std::optional<DbusCallAnswer> finish_dbus_call(GObject* bus, GAsyncResult* result) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        g_error_free(error);
        return std::nullopt;
    }
    return DbusCallAnswer{reply, error};
}

}  // namespace kinetta
