// Quitting writes out what is queued on the session bus, but a bus that has
// stopped reading must not hold the program: here a private bus daemon, made
// the session bus of this process, is stopped with more queued than its
// socket can take.

#include "platform/linux/session_bus_flush.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "support/private_bus_daemon.h"

namespace kinetta {
namespace {

class StoppedSessionBus : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(daemon_.running()) << "the bus daemon did not start";
        // The process's session bus connection, made while the daemon answers.
        bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        ASSERT_NE(bus_, nullptr);
    }

    // More than any socket buffer holds, so writing it waits for the daemon.
    void queue_more_than_the_socket_takes() {
        const std::string megabyte(1024 * 1024, 'x');
        for (int i = 0; i < 16; ++i) {
            g_dbus_connection_emit_signal(bus_, nullptr, "/test", "test.Flush", "Bulk",
                                          g_variant_new("(s)", megabyte.c_str()), nullptr);
        }
    }

    testing::PrivateBusDaemon daemon_;
    GDBusConnection* bus_ = nullptr;  // the process's own; never released
};

TEST_F(StoppedSessionBus, HoldsTheQuitNoLongerThanItsLimit) {
    ASSERT_EQ(kill(daemon_.pid(), SIGSTOP), 0);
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
