#pragma once
// The reminder voice as the page commands and the reminder scheduler use it:
// preparing a line into the voice cache, finding a prepared file again, and
// playing or stopping it. One instance serves the whole process.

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

    Status preview_reminder_voice(const std::string& file_name);
    void stop_reminder_voice();

    VoiceLocks& locks() { return locks_; }

  private:
    Result<std::filesystem::path> local_data_dir_;
    FileSystem& files_;
    SpeechEngine& engine_;
    AudioPlayer& player_;
    VoiceLocks& locks_;
};

}  // namespace kinetta
