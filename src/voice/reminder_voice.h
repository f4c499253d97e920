#pragma once
// The reminder voice as the page commands and the reminder scheduler use it:
// preparing a line into the voice cache, finding a prepared file again, and
// playing or stopping it. One instance serves the whole process.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/audio_player.h"
#include "platform/file_system.h"
#include "platform/result.h"
#include "platform/speech_engine.h"
#include "voice/voice_locks.h"

namespace kinetta {

class ReminderVoice {
  public:
    // local_data_dir carries the failure text when it could not be resolved;
    // every operation that needs the cache then answers that text.
    ReminderVoice(Result<std::filesystem::path> local_data_dir, FileSystem& files,
                  SpeechEngine& engine, AudioPlayer& player,
                  VoiceLocks& locks = process_voice_locks());

    // <local_data_dir>/reminder-voice; not created here.
    Result<std::filesystem::path> voice_cache_dir() const;

    // Blocks for the length of the speech; call it off the UI thread.
    Result<std::string> prepare_reminder_voice(const std::string& text);

    // Full path of an existing prepared file. Takes no lock: callers decide.
    Result<std::filesystem::path> resolve_reminder_audio(const std::string& name) const;

    // Starts playback, waiting on the sound device no longer than the
    // player's short bound, so it may run under other locks. A file that is
    // missing or not a readable WAV is answered at once, a sound that could
    // not start by the bound with the playback text; a later failure is
    // dropped.
    Status play_reminder_audio(const std::filesystem::path& path);

    // The number of stops and cancels so far. A caller that takes it before
    // a wait and passes it to play_unless_stopped_since() starts nothing when
    // either came in between.
    std::uint64_t stops_and_cancels_so_far() const { return stops_and_cancels_.load(); }

    // play_reminder_audio(), unless a stop or cancel came since
    // `stops_and_cancels_seen` was taken: then nothing starts and the answer
    // is false. A stop that comes while the sound starts, or after, ends it.
    Result<bool> play_unless_stopped_since(const std::filesystem::path& path,
                                           std::uint64_t stops_and_cancels_seen);

    Status preview_reminder_voice(const std::string& file_name);

    // Ends the sound that plays, and a start asked for before it that has
    // not begun. Returns at once: a start under way ends its sound as soon
    // as it has started.
    void stop_reminder_voice();

    // For a reminder withdrawn while it was being delivered: a start asked
    // for before it never begins, but a sound that plays goes on.
    void drop_start_not_begun();

    VoiceLocks& locks() { return locks_; }

  private:
    bool is_playable(const std::filesystem::path& path) const;

    Result<std::filesystem::path> local_data_dir_;
    FileSystem& files_;
    SpeechEngine& engine_;
    AudioPlayer& player_;
    VoiceLocks& locks_;
    std::atomic<std::uint64_t> stops_and_cancels_{0};
    std::atomic<std::uint64_t> stops_{0};  // only those that end a sound
};

}  // namespace kinetta
