/*
 * Opens an address with the desktop's default handler through GIO, keeping the variable named by
 * kMemoryPressureMonitorOff out of the launched program's environment.
 */
#include <gio/gio.h>

#include "platform/browser_launcher.h"
#include "platform/linux/webkit_environment.h"

namespace kinetta {
namespace {

class GioBrowserLauncher final : public BrowserLauncher {
  public:
    Status open(const std::string& address) override {
        GAppLaunchContext* launch = g_app_launch_context_new();
        g_app_launch_context_unsetenv(launch, kMemoryPressureMonitorOff);
        GError* error = nullptr;
        const bool opened = g_app_info_launch_default_for_uri(address.c_str(), launch, &error);
        // The context is dropped before either outcome returns, so neither path keeps it.
        g_object_unref(launch);
        if (opened) return ok_status();
        // GIO's message may quote the address, which must stay private.
        g_clear_error(&error);
        return make_error("No browser could open the address.");
    }
};

}  // namespace

std::unique_ptr<BrowserLauncher> make_browser_launcher() {
    return std::make_unique<GioBrowserLauncher>();
}

}  // namespace kinetta
