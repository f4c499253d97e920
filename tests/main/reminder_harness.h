/*
 * Builds the reminder scheduler around fakes (clock, file system, speech engine, audio player,
 * notifier, host events) and offers steps for table tests: each helper returns a function that
 * acts on a ReminderHarness and checks the answer with gtest. run_sequences gives each Sequence a
 * fresh harness and runs its steps in order under the sequence's name. Most steps check with
 * EXPECT, so a sequence goes on after a failed check; an ASSERT inside confirm ends only that
 * step's lambda.
 */
#pragma once
// The reminder state with fakes around it, and the steps the scheduler tables
// are written in.

#include <gtest/gtest.h>

#include <functional>
#include <variant>

#include "main/fake_host_events.h"
#include "main/scheduler.h"
#include "main/scheduler_thread.h"
#include "support/fake_audio_player.h"
#include "support/fake_clock.h"
#include "support/fake_file_system.h"
#include "support/fake_notifier.h"
#include "support/fake_speech_engine.h"
#include "voice/voice_file_name.h"

namespace kinetta::testing {

inline const std::filesystem::path voice_cache = "/data/reminder-voice";
inline const std::string spoken_line = "Stand up and stretch.";
inline const std::string voice_name = voice_file_name(spoken_line);
// Resolves to /data/reminder-voice/ followed by the file name made from spoken_line, the same
// folder the harness voice uses with its /data root.
inline const std::filesystem::path voice_path = voice_cache / voice_name;

struct ReminderHarness {
    // The voice file for spoken_line exists from the start in the fake file system.
    ReminderHarness() { files.add_file(voice_path); }

    FakeClock clock{1'000'000};
    FakeFileSystem files;
    FakeSpeechEngine engine;
    FakeAudioPlayer player;
    VoiceLocks locks;
    // Members are built in declaration order, and voice and services take references to members
    // above them; moving these lines up would bind those references to members not yet built.
    ReminderVoice voice{std::filesystem::path("/data"), files, engine, player, locks};
    FakeNotifier notifier;
    FakeHostEvents events;
    Scheduler scheduler;
    ReminderServices services{clock, voice, notifier};
};

// A Notify-free schedule request: due_ms is empty unless set, the reminder is silent, and the
// confirmation token defaults to token-1.
struct ScheduleCall {
    std::optional<double> due_ms;
    std::string title = "Time to move";
    std::string body = "Ten squats.";
    bool sound = false;
    std::optional<std::string> voice_file;
    std::optional<std::string> confirmation = "token-1";
};

// Empty text: the call answers null.
inline std::function<void(ReminderHarness&)> schedule(ScheduleCall call,
                                                      std::string expected_error = {}) {
    // The lambda captures call and expected_error by copy, so the step still works after the
    // arguments are gone.
    return [=](ReminderHarness& h) {
        const auto answer =
            schedule_reminder(h.scheduler, h.services, call.due_ms, call.title, call.body,
                              call.sound, call.voice_file, call.confirmation);
        if (expected_error.empty()) {
            EXPECT_TRUE(answer.ok()) << answer.error();
        } else {
            EXPECT_FALSE(answer.ok());
            // error() is read only after a failure is confirmed.
            if (!answer.ok()) {
                EXPECT_EQ(answer.error(), expected_error);
            }
        }
    };
}

inline ScheduleCall due_at(double due_ms, std::string token = "token-1") {
    ScheduleCall call;
    call.due_ms = due_ms;
    call.confirmation = std::move(token);
    return call;
}

inline std::function<void(ReminderHarness&)> at(std::uint64_t now_ms) {
    return [=](ReminderHarness& h) { h.clock.set(now_ms); };
}

// One look of the reminder thread.
inline std::function<void(ReminderHarness&)> look(
    std::optional<std::uint64_t> expected_wake_at = std::nullopt) {
    // Holds the scheduler mutex as the reminder thread does, then checks when release_due_reminder
    // says to look next; nullopt by default.
    return [=](ReminderHarness& h) {
        std::lock_guard<std::mutex> lock(h.scheduler.mutex);
        EXPECT_EQ(release_due_reminder(h.scheduler.state, h.clock, h.events), expected_wake_at);
    };
}

// expected holds a bool for a successful confirmation's value or a string for the exact error
// text.
inline std::function<void(ReminderHarness&)> confirm(std::string token, bool allow,
                                                     std::variant<bool, std::string> expected) {
    return [=](ReminderHarness& h) {
        const auto answer = confirm_reminder(h.scheduler, h.services, token, allow);
        if (std::holds_alternative<bool>(expected)) {
            ASSERT_TRUE(answer.ok()) << answer.error();
            EXPECT_EQ(answer.value(), std::get<bool>(expected));
        } else {
            ASSERT_FALSE(answer.ok());
            EXPECT_EQ(answer.error(), std::get<std::string>(expected));
        }
    };
}

inline std::optional<std::string> token_of(const std::optional<Reminder>& reminder) {
    if (!reminder) return std::nullopt;
    return reminder->confirmation;
}

inline std::function<void(ReminderHarness&)> expect_state(std::optional<std::string> pending,
                                                          std::optional<std::string> due) {
    return [=](ReminderHarness& h) {
        std::lock_guard<std::mutex> lock(h.scheduler.mutex);
        EXPECT_EQ(token_of(h.scheduler.state.pending), pending) << "pending";
        EXPECT_EQ(token_of(h.scheduler.state.due), due) << "due";
    };
}

inline std::function<void(ReminderHarness&)> expect_events(std::vector<std::string> tokens) {
    return [=](ReminderHarness& h) {
        std::vector<std::string> emitted;
        // events accumulate over the whole sequence, so tokens lists every event so far; each must
        // be knt-reminder-due with the token as its payload.
        for (const auto& event : h.events.emitted()) {
            EXPECT_EQ(event.event, "knt-reminder-due");
            emitted.push_back(event.payload.get<std::string>());
        }
        EXPECT_EQ(emitted, tokens);
    };
}

struct Sequence {
    const char* name;
    std::vector<std::function<void(ReminderHarness&)>> steps;
};

inline void run_sequences(const std::vector<Sequence>& sequences) {
    for (const auto& sequence : sequences) {
        // Failures inside the steps carry the sequence's name in their report.
        SCOPED_TRACE(sequence.name);
        // A new harness per sequence, so no clock time, reminder or event carries over between
        // sequences.
        ReminderHarness harness;
        for (const auto& step : sequence.steps) step(harness);
    }
}

}  // namespace kinetta::testing
