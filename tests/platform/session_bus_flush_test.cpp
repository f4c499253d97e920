// Quitting writes out what is queued on the session bus, but a bus that has
// stopped reading must not hold the program: here a private bus daemon, made
// the session bus of this process, is stopped with more queued than its
// socket can take.

#include "platform/linux/session_bus_flush.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <string>
#include <thread>

namespace kinetta {
namespace {

class StoppedSessionBus : public ::testing::Test {
  protected:
    void SetUp() override {
        const gchar* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address=1",
                               nullptr};
        gint out = -1;
        GError* error = nullptr;
        ASSERT_TRUE(g_spawn_async_with_pipes(
            nullptr, const_cast<gchar**>(argv), nullptr,
            static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
            nullptr, &daemon_, nullptr, &out, nullptr, &error))
            << (error ? error->message : "");
        std::string address;
        char c;
        while (read(out, &c, 1) == 1 && c != '\n') address += c;
        close(out);
        ASSERT_FALSE(address.empty()) << "the bus daemon printed no address";
        g_setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), TRUE);
        // The process's session bus connection, made while the daemon answers.
        bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        ASSERT_NE(bus_, nullptr);
    }

    void TearDown() override {
        if (daemon_ > 0) {
            kill(daemon_, SIGCONT);
            kill(daemon_, SIGTERM);
            waitpid(daemon_, nullptr, 0);
        }
    }

    // More than any socket buffer holds, so writing it waits for the daemon.
    void queue_more_than_the_socket_takes() {
        const std::string megabyte(1024 * 1024, 'x');
        for (int i = 0; i < 16; ++i) {
            g_dbus_connection_emit_signal(bus_, nullptr, "/test", "test.Flush", "Bulk",
                                          g_variant_new("(s)", megabyte.c_str()), nullptr);
        }
    }

    GPid daemon_ = 0;
    GDBusConnection* bus_ = nullptr;  // the process's own; never released
};

TEST_F(StoppedSessionBus, HoldsTheQuitNoLongerThanItsLimit) {
    ASSERT_EQ(kill(daemon_, SIGSTOP), 0);
    queue_more_than_the_socket_takes();

    auto ended = std::make_shared<std::promise<void>>();
    auto flush_ended = ended->get_future();
    std::thread([ended] {
        flush_session_bus(std::chrono::milliseconds(100));
        ended->set_value();
    }).detach();
    // A hang guard, far beyond the limit: the flush itself never ends here.
    EXPECT_EQ(flush_ended.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

}  // namespace
}  // namespace kinetta
