#pragma once
// A bus daemon of the test's own, made the session bus of this process. It
// starts no services, so only what the test runs owns a name on it.

#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/temporary_directory.h"

namespace kinetta::testing {

class PrivateBusDaemon {
    static constexpr const char* kConfigHead = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
)";
    // No service folders: nothing is started on demand.
    static constexpr const char* kConfigTail = R"(
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

  public:
    // Call before anything in the process connects to the session bus.
    PrivateBusDaemon() {
        const auto config = folder_.path() / "bus.conf";
        std::ofstream(config) << kConfigHead << "<listen>unix:dir=" << folder_.path().string()
                              << "</listen>" << kConfigTail;
        const std::string config_option = "--config-file=" + config.string();
        const gchar* argv[] = {"dbus-daemon", config_option.c_str(), "--nofork",
                               "--print-address=1", nullptr};
        gint out = -1;
        if (!g_spawn_async_with_pipes(
                nullptr, const_cast<gchar**>(argv), nullptr,
                static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                nullptr, &pid_, nullptr, &out, nullptr, nullptr)) {
            return;
        }
        char c;
        while (read(out, &c, 1) == 1 && c != '\n') address_ += c;
        close(out);
        if (!address_.empty()) g_setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), TRUE);
    }

    ~PrivateBusDaemon() {
        if (pid_ <= 0) return;
        kill(pid_, SIGCONT);
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

    PrivateBusDaemon(const PrivateBusDaemon&) = delete;
    PrivateBusDaemon& operator=(const PrivateBusDaemon&) = delete;

    bool running() const { return !address_.empty(); }
    pid_t pid() const { return pid_; }

  private:
    TemporaryDirectory folder_;
    GPid pid_ = 0;
    std::string address_;
};

}  // namespace kinetta::testing
