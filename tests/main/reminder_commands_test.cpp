/*
 * Checks ReminderCommands against the fake harness: successful calls answer with the JSON values
 * the page reads (null, true or false, a voice file name), and failures keep the scheduler's and
 * voice's error texts word for word.
 */
#include "main/reminder_commands.h"

#include "main/reminder_harness.h"

namespace kinetta::testing {
namespace {

class ReminderCommandsTest : public ::testing::Test {
  protected:
    ReminderHarness h;
    // The no-op deleter lets ReminderCommands hold the fixture's own scheduler in a shared_ptr
    // without ever deleting it.
    ReminderCommands commands{std::shared_ptr<Scheduler>(&h.scheduler, [](Scheduler*) {}),
                              h.services};
};

TEST_F(ReminderCommandsTest, AnswerInTheShapesThePageReads) {
    const auto scheduled =
        commands.schedule_reminder({1'000'000.0, "Squats", "Ten.", true, voice_name, "t"});
    ASSERT_TRUE(scheduled.ok()) << scheduled.error();
    EXPECT_EQ(scheduled.value(), nlohmann::json(nullptr));
    // The reminder is due at 1'000'000, the harness clock's start, so this one look releases it
    // and the confirm that follows finds token "t"; the second confirm answers false because the
    // token has already been used.
    look()(h);
    const auto confirmed = commands.confirm_reminder("t", true);
    ASSERT_TRUE(confirmed.ok());
    EXPECT_EQ(confirmed.value(), nlohmann::json(true));
    EXPECT_EQ(commands.confirm_reminder("t", true).value(), nlohmann::json(false));

    const auto prepared = commands.prepare_reminder_voice("Stand tall.");
    ASSERT_TRUE(prepared.ok());
    EXPECT_EQ(prepared.value(), nlohmann::json(voice_file_name("Stand tall.")));
    EXPECT_EQ(commands.preview_reminder_voice(voice_name).value(), nlohmann::json(nullptr));
    EXPECT_EQ(commands.stop_reminder_voice().value(), nlohmann::json(nullptr));
    // stop_reminder_voice is the only call here counted as a stop by the fake player.
    EXPECT_EQ(h.player.stops, 1);
}

TEST_F(ReminderCommandsTest, PassFailureTextsThroughUnchanged) {
    EXPECT_EQ(commands.schedule_reminder({-1.0, "Squats", "Ten.", false, {}, "t"}).error(),
              "Invalid reminder time");
    EXPECT_EQ(commands.prepare_reminder_voice(" ").error(),
              "Keep spoken reminders to 400 characters or fewer.");
    EXPECT_EQ(commands.preview_reminder_voice("x.wav").error(), "Invalid reminder audio");
}

}  // namespace
}  // namespace kinetta::testing
