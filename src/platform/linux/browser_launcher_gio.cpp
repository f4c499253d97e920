#include <gio/gio.h>

#include "platform/browser_launcher.h"

namespace kinetta {
namespace {

class GioBrowserLauncher final : public BrowserLauncher {
  public:
    Status open(const std::string& address) override {
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) {
            return ok_status();
        }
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
