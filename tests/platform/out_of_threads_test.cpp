// A system out of threads: tasks queue rather than being refused, and the
// page's voice commands answer their failure texts instead of ending the
// program. Each case runs in a child process that may start only so many
// further threads; its exit code tells what happened (0 as expected, 1
// otherwise, 2 when the limit could not be set) and a crash is the fault
// itself. This executable loads no library that starts threads of its own.

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

#include "main/dispatcher.h"
#include "platform/linux/espeak_speech_engine.h"
#include "platform/linux/gstreamer_audio_player.h"
#include "platform/linux/posix_file_system.h"
#include "platform/linux/thread_start_check.h"
#include "platform/linux/thread_pool_task_runner.h"
#include "platform/task_gate.h"
#include "platform/thread_budget.h"
#include "support/posted_work_loop.h"
#include "support/private_sound_server.h"
#include "support/sink_probe.h"
#include "support/temporary_directory.h"
#include "support/unused_commands.h"
#include "voice/reminder_voice.h"
#include "voice/voice_file_name.h"
#include "voice/voice_texts.h"
#include "voice/wav_file.h"

namespace kinetta {
namespace {

using Json = nlohmann::json;

constexpr const char* kOrigin = "kinetta://localhost";

// The program's voice side, as main() assembles it, in a fresh data folder.
struct VoiceProgram {
    testing::TemporaryDirectory data;
    std::unique_ptr<FileSystem> files = create_posix_file_system();
    std::unique_ptr<SpeechEngine> speech = create_espeak_speech_engine();
    std::unique_ptr<AudioPlayer> player =
        create_gstreamer_audio_player(gstreamer_sink_named("fakesink"));
    VoiceLocks locks;
    ReminderVoice voice{data.path(), *files, *speech, *player, locks};
};

// Answers prepare_reminder_voice through the dispatcher on the task pool.
CommandAnswer prepare_through_the_pool(VoiceProgram& program, const std::string& text) {
    struct VoiceCommands final : public testing::UnusedCommands {
        ReminderVoice* voice;
        Result<Json> prepare_reminder_voice(const std::string& line) override {
            auto name = voice->prepare_reminder_voice(line);
            if (!name) return make_error(name.error());
            return Json(name.value());
        }
    } commands;
    commands.voice = &program.voice;

    testing::PostedWorkLoop main_loop;
    ThreadPoolTaskRunner pool;
    Dispatcher dispatcher(commands, pool, main_loop, InvokeKey::from_bytes({1, 2}));
    CommandRequest request;
    request.command = "prepare_reminder_voice";
    request.payload = Json{{"text", text}};
    request.invoke_key = dispatcher.invoke_key().text();
    request.origin = kOrigin;
    request.web_view = dispatcher.add_web_view(kOrigin, [](const std::string&) {});
    std::optional<CommandAnswer> answer;
    dispatcher.dispatch(std::move(request), [&](CommandAnswer a) { answer = std::move(a); });
    main_loop.run_until([&] { return answer.has_value(); });
    return *answer;
}

// In the child: 0 when the answer is the expected one; it is printed either way.
[[noreturn]] void exit_with(const CommandAnswer& answer, const CommandAnswer& expected) {
    std::cerr << "answer: " << answer.value.dump() << std::endl;
    ::_exit(answer == expected ? 0 : 1);
}

// GStreamer's first set-up forks a helper to read its plugins, and reads
// them itself, slowly, when it cannot: a cost of start-up, done before the
// shortage so that the shortage alone decides the answer.
void set_up_gstreamer() {
    if (!gst_init_check(nullptr, nullptr, nullptr)) ::_exit(2);
}

CommandAnswer answer_of(const Status& status) {
    return status ? CommandAnswer::success(nullptr) : CommandAnswer::failure(status.error());
}

class OutOfThreadsDeathTest : public ::testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(OutOfThreadsDeathTest, WithNoThreadToBeHadATaskIsRefusedAndNeverRuns) {
    EXPECT_EXIT(
        {
            if (!testing::allow_only_further_threads(0)) ::_exit(2);
            ThreadPoolTaskRunner pool;
            testing::TaskGate finished(true);
            const Status spawned = pool.spawn(finished.task());
            ::_exit(!spawned.ok() && finished.done == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(OutOfThreadsDeathTest, WithOneThreadLeftEveryTaskIsQueuedAndRuns) {
    EXPECT_EXIT(
        {
            if (!testing::allow_only_further_threads(1)) ::_exit(2);
            ThreadPoolTaskRunner pool(4);
            testing::TaskGate finished(true);
            for (int i = 0; i < 10; ++i) {
                if (!pool.spawn(finished.task()).ok()) ::_exit(1);
            }
            ::_exit(finished.wait_until([&] { return finished.done == 10; }) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

class NoSpareThreadDeathTest : public ::testing::TestWithParam<std::size_t> {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// With none, the task (or the player) itself gets no thread; with one, it
// runs but the speech engine or the sound's pipeline could not start the
// thread it needs.
TEST_P(NoSpareThreadDeathTest, PreparingAVoiceAnswersTheSpeechText) {
    EXPECT_EXIT(
        {
            if (!testing::allow_only_further_threads(GetParam())) ::_exit(2);
            VoiceProgram program;
            exit_with(prepare_through_the_pool(program, "Time to move."),
                      CommandAnswer::failure(voice_texts::speech_failed));
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_P(NoSpareThreadDeathTest, PreviewingAVoiceAnswersThePlaybackText) {
    EXPECT_EXIT(
        {
            set_up_gstreamer();
            if (!testing::allow_only_further_threads(GetParam())) ::_exit(2);
            VoiceProgram program;
            const auto folder = program.voice.voice_cache_dir().value();
            std::filesystem::create_directories(folder);
            const std::string name = voice_file_name("Time to move.");
            std::ofstream(folder / name, std::ios::binary)
                << encode_wav(std::vector<std::int16_t>(22050, 1000));
            exit_with(answer_of(program.voice.preview_reminder_voice(name)),
                      CommandAnswer::failure(voice_texts::playback_failed));
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(FurtherThreads, NoSpareThreadDeathTest, ::testing::Values(0u, 1u));

// A sound whose pipeline could not start its threads leaves the player as it
// was: later requests answer, a stop returns, and once threads are to be had
// again the next sound plays.
TEST_F(OutOfThreadsDeathTest, AfterAShortageThePlayerPlaysAgain) {
    EXPECT_EXIT(
        {
            ::alarm(120);  // a player that hangs ends the child: no exit code 0
            set_up_gstreamer();
            if (!testing::allow_only_further_threads(1)) ::_exit(2);  // the player's own
            testing::TemporaryDirectory folder;  // the files are the limited user's
            const auto tone = folder.path() / "tone.wav";
            testing::write_tone(tone, 0.3);
            testing::SinkProbe probe;
            auto player = create_gstreamer_audio_player(probe.factory());
            const bool refused = !player->play(tone).ok() && !player->play(tone).ok();
            player->stop();
            if (!testing::allow_threads_again()) ::_exit(2);
            const Status again = player->play(tone);
            const bool played =
                probe.wait_until([](const std::vector<testing::SinkProbe::Sink>& s, bool) {
                    return !s.empty() && s.back().buffers > 0 && s.back().released;
                });
            std::cerr << "refused while short: " << refused
                      << ", answered after: " << (again ? "ok" : again.error())
                      << ", played: " << played << std::endl;
            ::_exit(refused && again && played ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// What the streaming threads' pool mends, pinned: GStreamer leaves a task
// whose thread could not start marked as running, still holding the reference
// its thread would have given back, so that joining it waits for ever. The
// pool clears both itself; should GStreamer start to, that clearing is wrong.
TEST_F(OutOfThreadsDeathTest, GStreamerLeavesATaskWhoseThreadCouldNotStartRunning) {
    EXPECT_EXIT(
        {
            set_up_gstreamer();
            GRecMutex lock;
            g_rec_mutex_init(&lock);
            GstTask* task = gst_task_new([](gpointer) {}, nullptr, nullptr);  // GStreamer's pool
            gst_task_set_lock(task, &lock);
            if (!testing::allow_only_further_threads(0)) ::_exit(2);
            const bool started = gst_task_start(task);
            const bool running = task->running;
            const int references = GST_OBJECT_REFCOUNT_VALUE(task);
            std::cerr << "started: " << started << ", running: " << running
                      << ", references: " << references << std::endl;
            if (started) ::_exit(2);  // no shortage after all
            if (running && references == 2) ::_exit(0);
            std::cerr << "GStreamer now cleans up after a thread that could not start: "
                         "the streaming thread pool must no longer clear the task itself"
                      << std::endl;
            ::_exit(1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The sound server's client thread cannot start at the first sound (the
// desktop's default output, a real PulseAudio server): that sound and the
// next are failures, and once threads are to be had again sound comes back
// without a restart.
TEST_F(OutOfThreadsDeathTest, AShortageAtTheFirstSoundLeavesTheSoundServerUsable) {
    EXPECT_EXIT(
        {
            ::alarm(120);  // a player that hangs ends the child: no exit code 0
            testing::PrivateSoundServer server;
            if (!server.running()) ::_exit(2);
            // Only the server's sink, so that a device that fails to open is
            // not taken for a missing one.
            ::setenv("GST_PLUGIN_FEATURE_RANK",
                     "alsasink:NONE,pipewiresink:NONE,osssink:NONE,oss4sink:NONE,"
                     "jackaudiosink:NONE",
                     1);
            set_up_gstreamer();
            auto player = create_gstreamer_audio_player();
            if (!testing::allow_only_further_threads(1)) ::_exit(2);  // the player's own
            testing::TemporaryDirectory folder;  // the files are the limited user's
            const auto tone = folder.path() / "tone.wav";
            testing::write_tone(tone, 3.0);
            const Status first = player->play(tone);
            const Status second = player->play(tone);
            if (!testing::allow_threads_again()) ::_exit(2);
            const Status again = player->play(tone);
            const bool streamed = again && server.wait_for_a_stream();
            std::cerr << "while short: " << (first ? "ok" : first.error()) << ", "
                      << (second ? "ok" : second.error())
                      << "; after: " << (again ? "ok" : again.error())
                      << ", a stream at the server: " << streamed << std::endl;
            std::error_code ignored;
            std::filesystem::remove_all(folder.path(), ignored);
            ::_exit(!first && !second && streamed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// One free thread while a sound server answers: the speech engine's set-up
// needs two at once (its own, and the sound server client's its output
// set-up starts), so it answers the speech text rather than waiting for ever
// on the second; with threads to spare again it speaks.
TEST_F(OutOfThreadsDeathTest, WithOneFreeThreadAndASoundServerPreparingAVoiceAnswersTheSpeechText) {
    EXPECT_EXIT(
        {
            ::alarm(120);  // a speech engine that hangs ends the child: no exit code 0
            testing::PrivateSoundServer server;
            if (!server.running()) ::_exit(2);
            if (!testing::allow_only_further_threads(1)) ::_exit(2);
            VoiceProgram program;
            const auto short_of_threads = program.voice.prepare_reminder_voice("Time to move.");
            if (!testing::allow_threads_again()) ::_exit(2);
            const auto after = program.voice.prepare_reminder_voice("Time to move.");
            std::cerr << "short of threads: "
                      << (short_of_threads ? "ok" : short_of_threads.error())
                      << "; after: " << (after ? "ok" : after.error()) << std::endl;
            ::_exit(!short_of_threads && short_of_threads.error() == voice_texts::speech_failed &&
                            after
                        ? 0
                        : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Two callers of libraries that cannot cope with a thread that fails to
// start, and one free thread: while the first caller's library starts its
// thread after the check, the second caller's check must not take that
// thread. The second gives up waiting and its library is not called; the
// first library's thread starts.
TEST_F(OutOfThreadsDeathTest, OneFreeThreadServesOneCaller) {
    EXPECT_EXIT(
        {
            ::alarm(120);  // a caller that hangs ends the child: no exit code 0
            // The second caller's own thread, and one free.
            if (!testing::allow_only_further_threads(2)) ::_exit(2);
            std::mutex mutex;
            std::condition_variable changed;
            bool check_now = false;
            bool second_done = false;
            bool all_done = false;
            bool second_called = false;
            std::thread second([&] {
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return check_now; });
                }
                std::optional<std::thread> library_thread;
                run_with_free_threads(
                    1,
                    [&] {
                        second_called = true;
                        try {  // a library's thread, kept as eSpeak NG keeps its own
                            library_thread.emplace([&] {
                                std::unique_lock lock(mutex);
                                changed.wait(lock, [&] { return all_done; });
                            });
                        } catch (const std::system_error&) {
                        }
                    },
                    std::chrono::milliseconds(100));
                {
                    std::lock_guard lock(mutex);
                    second_done = true;
                }
                changed.notify_all();
                if (library_thread) library_thread->join();
            });
            bool first_thread_started = false;
            const bool first_called = run_with_free_threads(1, [&] {
                {
                    std::unique_lock lock(mutex);
                    check_now = true;
                    changed.notify_all();
                    changed.wait(lock, [&] { return second_done; });
                }
                try {  // the library's thread
                    std::thread([] {}).join();
                    first_thread_started = true;
                } catch (const std::system_error&) {
                }
            });
            {
                std::lock_guard lock(mutex);
                all_done = true;
            }
            changed.notify_all();
            second.join();
            std::cerr << "first called: " << first_called
                      << ", its thread started: " << first_thread_started
                      << "; second called: " << second_called << std::endl;
            ::_exit(first_called && first_thread_started && !second_called ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kinetta
