// A spoken reminder is confirmed while the notification service holds its
// answer; meanwhile the page stops the voice or cancels the reminder, as it
// does on sign-out, a settings change or a break. The voice must never start
// at the sound server, and the confirmation must say that it did not. The
// service is the test's own on a private bus, so that the test decides when
// it answers; the sound goes to a PulseAudio server of the test's own.

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <variant>

#include "main/holding_notification_service.h"
#include "main/real_sound_reminder.h"
#include "platform/linux/gstreamer_audio_player.h"
#include "platform/linux/libnotify_notifier.h"
#include "support/private_bus_daemon.h"
#include "support/private_sound_server.h"
#include "voice/voice_texts.h"

namespace kinetta::testing {
namespace {

// Each sound's sink is the sound server's own (PulseAudio's), and reports the
// rate of every buffer that reaches it, that is, goes on to the server.
class ServerSinks {
  public:
    ServerSinks() = default;
    ServerSinks(const ServerSinks&) = delete;
    ServerSinks& operator=(const ServerSinks&) = delete;

    AudioSinkFactory factory() {
        return [this]() -> GstElement* {
            GstElement* sink = gst_element_factory_make("pulsesink", nullptr);
            if (!sink) return nullptr;
            GstPad* pad = gst_element_get_static_pad(sink, "sink");
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, on_buffer, this, nullptr);
            gst_object_unref(pad);
            return sink;
        };
    }

    // Waits until a buffer at the given rate has reached the server.
    bool wait_for_rate(int rate) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30),
                                 [&] { return buffers_.count(rate) > 0; });
    }

    int buffers_at(int rate) {
        std::lock_guard lock(mutex_);
        const auto found = buffers_.find(rate);
        return found == buffers_.end() ? 0 : found->second;
    }

  private:
    static GstPadProbeReturn on_buffer(GstPad* pad, GstPadProbeInfo*, gpointer data) {
        auto* self = static_cast<ServerSinks*>(data);
        int rate = 0;
        if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
            gst_structure_get_int(gst_caps_get_structure(caps, 0), "rate", &rate);
            gst_caps_unref(caps);
        }
        std::lock_guard lock(self->mutex_);
        ++self->buffers_[rate];
        self->changed_.notify_all();
        return GST_PAD_PROBE_OK;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int, int> buffers_;  // by rate
};

// A tone the voice files never are (44,100 Hz), so that its stream can be
// told apart at the server.
void write_marker_tone(const std::filesystem::path& path) {
    std::vector<std::int16_t> tone(3 * 44100);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = (i / 50 % 2) ? 8000 : -8000;
    std::string wav = encode_wav(tone);
    for (const std::size_t offset : {std::size_t{24}, std::size_t{28}}) {
        const std::uint32_t value = offset == 24 ? 44100 : 88200;  // rate, bytes per second
        for (int i = 0; i < 4; ++i) wav[offset + i] = static_cast<char>(value >> (8 * i) & 0xFF);
    }
    std::ofstream(path, std::ios::binary) << wav;
}

struct Withdrawal {
    friend void PrintTo(const Withdrawal& withdrawal, std::ostream* out) {
        *out << withdrawal.name;
    }

    const char* name;
    std::function<void(RealSoundReminder&)> withdraw;
    std::variant<bool, std::string> answer;
    bool voice_plays;
};

class VoiceStoppedBeforeItStarts : public ::testing::TestWithParam<Withdrawal> {};

TEST_P(VoiceStoppedBeforeItStarts, WhileTheNotificationServiceHoldsItsAnswer) {
    const Withdrawal& withdrawal = GetParam();
    PrivateBusDaemon bus;
    ASSERT_TRUE(bus.running()) << "the bus daemon did not start";
    HoldingNotificationService service;
    ASSERT_TRUE(service.owned()) << "the service did not take its name";
    PrivateSoundServer server;
    ASSERT_TRUE(server.running()) << "the sound server did not start";
    ServerSinks sinks;  // outlives the player, whose thread reports to it
    auto player = create_gstreamer_audio_player(sinks.factory());
    RealSoundReminder rig(*player);
    rig.write_voice(3.0);
    ASSERT_TRUE(rig.fall_due().ok());
    // Generous, so that only the test's own release ends the wait.
    auto notifier = create_libnotify_notifier("Kinetta", "/run/kinetta-icon.png",
                                              "nz.tarnwick.kinettaapp", std::chrono::minutes(2));
    const ReminderServices services{rig.clock, rig.voice, *notifier};

    auto confirmed = std::async(std::launch::async, [&] {
        return confirm_reminder(rig.scheduler, services, "token-1", true);
    });
    ASSERT_EQ(service.wait_for_notifications(1), std::vector<std::string>{"Time to move"});
    withdrawal.withdraw(rig);
    service.answer_held(7);
    const auto answer = confirmed.get();
    if (std::holds_alternative<bool>(withdrawal.answer)) {
        ASSERT_TRUE(answer.ok()) << answer.error();
        EXPECT_EQ(answer.value(), std::get<bool>(withdrawal.answer));
    } else {
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.error(), std::get<std::string>(withdrawal.answer));
    }
    EXPECT_TRUE(service.closed().empty()) << "the notification was withdrawn";
    if (withdrawal.voice_plays) {
        ASSERT_TRUE(sinks.wait_for_rate(22050));
    }

    // The player starts its sounds in order: once a later sound reaches the
    // server, the voice would have come before it.
    const auto marker = rig.data.path() / "marker.wav";
    write_marker_tone(marker);
    ASSERT_TRUE(player->play(marker).ok());
    ASSERT_TRUE(sinks.wait_for_rate(44100)) << "the later sound never reached the server";
    EXPECT_EQ(sinks.buffers_at(22050) > 0, withdrawal.voice_plays);
    rig.voice.stop_reminder_voice();
}

void stop_the_voice(RealSoundReminder& rig) { rig.voice.stop_reminder_voice(); }

void cancel_the_reminder(RealSoundReminder& rig) {
    ASSERT_TRUE(schedule_reminder(rig.scheduler, rig.services, std::nullopt, "", "", false,
                                  std::nullopt, std::nullopt)
                    .ok());
}

INSTANTIATE_TEST_SUITE_P(
    Withdrawals, VoiceStoppedBeforeItStarts,
    ::testing::Values(Withdrawal{"Stopped", stop_the_voice,
                                 std::string(voice_texts::stopped_before_start), false},
                      Withdrawal{"Cancelled", cancel_the_reminder,
                                 std::string(voice_texts::stopped_before_start), false},
                      // The probe sees a voice that does start.
                      Withdrawal{"Neither", [](RealSoundReminder&) {}, true, true}),
    [](const ::testing::TestParamInfo<Withdrawal>& info) { return info.param.name; });

}  // namespace
}  // namespace kinetta::testing
