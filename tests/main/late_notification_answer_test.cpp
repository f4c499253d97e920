// A notification service that takes a notification but answers only after
// its caller was told that it does not answer: a service of the test's own on
// a private bus, since no real daemon can be made to stall at that moment.

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "main/holding_notification_service.h"
#include "platform/linux/libnotify_notifier.h"
#include "support/private_bus_daemon.h"

namespace kinetta::testing {
namespace {

// How long the service holds its answer after the caller was told: a moment,
// or past the 25 s after which the notification library would stop waiting
// and lose the id the answer brings. That limit is the library's own clock,
// so the second case waits it out.
class LateNotificationAnswer : public ::testing::TestWithParam<std::chrono::seconds> {};

TEST_P(LateNotificationAnswer, ANotificationAnsweredAsSilentIsClosedWhenTheServiceAnswers) {
    PrivateBusDaemon bus;
    ASSERT_TRUE(bus.running()) << "the bus daemon did not start";
    HoldingNotificationService service;
    ASSERT_TRUE(service.owned()) << "the service did not take its name";
    // Long enough for the notification to reach the service before the
    // caller gives up, even on a loaded machine.
    auto notifier = create_libnotify_notifier("Kinetta", "/run/kinetta-icon.png",
                                              "nz.tarnwick.kinettaapp", std::chrono::seconds(3));

    auto late = std::async(std::launch::async, [&] {
        return notifier->show({"Late", "Ten.", std::nullopt, true});
    });
    ASSERT_EQ(service.wait_for_notifications(1), std::vector<std::string>{"Late"});
    const Status shown = late.get();
    ASSERT_FALSE(shown.ok());
    EXPECT_EQ(shown.error(), kNotificationServiceSilentText);

    std::this_thread::sleep_for(GetParam());
    service.answer_held(7);
    // The notifier's calls go out in order: by the time the next one is
    // taken, the late one has been closed.
    EXPECT_TRUE(notifier->show({"Next", "Shown.", std::nullopt, true}).ok());
    EXPECT_EQ(service.wait_for_notifications(2), (std::vector<std::string>{"Late", "Next"}));
    EXPECT_EQ(service.closed(), std::vector<guint32>{7});
}

INSTANTIATE_TEST_SUITE_P(Holds, LateNotificationAnswer,
                         ::testing::Values(std::chrono::seconds(0), std::chrono::seconds(30)),
                         [](const ::testing::TestParamInfo<std::chrono::seconds>& info) {
                             return "HeldFor" + std::to_string(info.param.count()) + "s";
                         });

}  // namespace
}  // namespace kinetta::testing
