// A desktop without a notification service: the real libnotify notifier on a
// private bus where nothing owns the service's name, and nothing starts it.

#include <gtest/gtest.h>

#include "platform/linux/libnotify_notifier.h"
#include "support/private_bus_daemon.h"

namespace kinetta::testing {
namespace {

TEST(NoNotificationService, AReminderIsAnsweredAsNotShown) {
    PrivateBusDaemon bus;
    ASSERT_TRUE(bus.running()) << "the bus daemon did not start";
    // The bus refuses at once; the long limit only keeps a slow machine from
    // reading that as silence.
    auto notifier = create_libnotify_notifier("Kinetta", "/run/kinetta-icon.png",
                                              "nz.tarnwick.kinettaapp", std::chrono::seconds(30));
    const Status shown = notifier->show({"Squats", "Ten.", "Default", false});
    ASSERT_FALSE(shown.ok());
    EXPECT_EQ(shown.error(), kNotificationsUnavailableText);
}

}  // namespace
}  // namespace kinetta::testing
