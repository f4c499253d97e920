// The real libnotify notifier against a real notification daemon on a private
// session bus (ctest runs these under with_notification_daemon.sh), watched on
// the bus.
#include <gtest/gtest.h>

#include "main/notification_monitor.h"
#include "platform/linux/libnotify_notifier.h"

namespace kinetta::testing {
namespace {

class ReminderNotification : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        monitor_ = new NotificationMonitor();
        notifier_ =
            create_libnotify_notifier("Kinetta", "/run/kinetta-icon.png", "nz.tarnwick.kinettaapp")
                .release();
    }

    static void TearDownTestSuite() {
        delete notifier_;
        delete monitor_;
        notifier_ = nullptr;
        monitor_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(monitor_->monitoring())
            << "needs a session bus with a notification daemon: run it through "
               "tests/main/with_notification_daemon.sh";
    }

    ReceivedNotification show(const Notification& notification) {
        auto arrived = monitor_->next();
        EXPECT_TRUE(notifier_->show(notification).ok());
        if (arrived.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the notification never arrived";
            return {};
        }
        return arrived.get();
    }

    static inline NotificationMonitor* monitor_ = nullptr;
    static inline Notifier* notifier_ = nullptr;
};

TEST_F(ReminderNotification, ArrivesWithTitleEscapedBodyAndTheDefaultSound) {
    const auto received =
        show({"Hip <circles>", "Ten each way & breathe <slowly>.", "Default", false});
    EXPECT_EQ(received.app_name, "Kinetta");
    EXPECT_EQ(received.summary, "Hip <circles>");
    EXPECT_EQ(received.body, "Ten each way &amp; breathe &lt;slowly&gt;.");
    EXPECT_EQ(received.hints.count("sound-name"), 1u);
    EXPECT_EQ(received.hints.at("sound-name"), "'message-new-instant'");
    EXPECT_EQ(received.hints.count("suppress-sound"), 0u);
}

TEST_F(ReminderNotification, NamesTheApplicationsDesktopEntryAndIcon) {
    for (const auto& sound :
         {std::optional<std::string>("Default"), std::optional<std::string>()}) {
        const auto received = show({"Squats", "Ten.", sound, !sound.has_value()});
        EXPECT_EQ(received.icon, "/run/kinetta-icon.png");
        ASSERT_EQ(received.hints.count("desktop-entry"), 1u);
        EXPECT_EQ(received.hints.at("desktop-entry"), "'nz.tarnwick.kinettaapp'");
    }
}

// D-Bus carries no U+0000: the rest of the text must still arrive.
TEST_F(ReminderNotification, ANulDoesNotCutTheTitleOrTheBody) {
    const auto received =
        show({std::string("Hip\0circles", 11), std::string("Ten\0each", 8), "Default", false});
    EXPECT_EQ(received.summary, "Hip\uFFFDcircles");
    EXPECT_EQ(received.body, "Ten\uFFFDeach");
}

TEST_F(ReminderNotification, ASilentNotificationAsksTheServiceForNoSound) {
    const auto received = show({"Squats", "Ten.", std::nullopt, true});
    ASSERT_EQ(received.hints.count("suppress-sound"), 1u);
    EXPECT_EQ(received.hints.at("suppress-sound"), "true");
    EXPECT_EQ(received.hints.count("sound-name"), 0u);
}

}  // namespace
}  // namespace kinetta::testing
