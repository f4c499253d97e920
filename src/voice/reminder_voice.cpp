#include "voice/reminder_voice.h"

#include "voice/voice_file_name.h"
#include "voice/voice_preparation.h"
#include "voice/voice_texts.h"
#include "voice/wav_file.h"

namespace kinetta {

ReminderVoice::ReminderVoice(Result<std::filesystem::path> local_data_dir, FileSystem& files,
                             SpeechEngine& engine, AudioPlayer& player, VoiceLocks& locks)
    : local_data_dir_(std::move(local_data_dir)),
      files_(files),
      engine_(engine),
      player_(player),
      locks_(locks) {}

Result<std::filesystem::path> ReminderVoice::voice_cache_dir() const {
    if (!local_data_dir_) return make_error(local_data_dir_.error());
    return local_data_dir_.value() / "reminder-voice";
}

Result<std::string> ReminderVoice::prepare_reminder_voice(const std::string& text) {
    auto folder = voice_cache_dir();
    if (!folder) return make_error(folder.error());
    return prepare_voice_file({files_, engine_, locks_}, folder.value(), text);
}

Result<std::filesystem::path> ReminderVoice::resolve_reminder_audio(const std::string& name) const {
    if (!is_voice_file_name(name)) return make_error(voice_texts::invalid_audio);
    auto folder = voice_cache_dir();
    if (!folder) return make_error(folder.error());
    // The cache writes lower-case names; the page may send either case. A
    // link is followed: the name check keeps the path itself in the folder.
    for (const auto& candidate : {name, lower_case_voice_file_name(name)}) {
        auto path = folder.value() / candidate;
        if (files_.leads_to_regular_file(path)) return path;
    }
    return make_error(voice_texts::audio_not_prepared);
}

// What can be known without the sound device is checked first: the file is
// there and is a WAV the player can play.
bool ReminderVoice::is_playable(const std::filesystem::path& path) const {
    const auto head = files_.read_file_head(path, wav_head_bytes);
    return head && is_readable_wav(head.value().bytes, head.value().size);
}

Status ReminderVoice::play_reminder_audio(const std::filesystem::path& path) {
    if (!is_playable(path)) return make_error(voice_texts::playback_failed);
    if (!player_.play(path)) return make_error(voice_texts::playback_failed);
    return ok_status();
}

Result<bool> ReminderVoice::play_unless_stopped_since(const std::filesystem::path& path,
                                                      std::uint64_t stops_and_cancels_seen) {
    if (!is_playable(path)) return make_error(voice_texts::playback_failed);
    // Read before the check: a stop the check misses is then seen after the
    // start, or queues its own end of the sound behind it.
    const auto stops_before = stops_.load();
    if (stops_and_cancels_.load() != stops_and_cancels_seen) return false;
    if (!player_.play(path)) return make_error(voice_texts::playback_failed);
    // A stop during the start may have reached the player before the sound.
    if (stops_.load() != stops_before) player_.stop();
    return true;
}

Status ReminderVoice::preview_reminder_voice(const std::string& file_name) {
    auto path = resolve_reminder_audio(file_name);
    if (!path) return make_error(path.error());
    return play_reminder_audio(path.value());
}

// Counted in this order, the reverse of the start's reads: a start that sees
// this stop's count also sees it as a stop or cancel before its check.
void ReminderVoice::stop_reminder_voice() {
    ++stops_and_cancels_;
    ++stops_;
    player_.stop();
}

// A start already past its check goes on.
void ReminderVoice::drop_start_not_begun() { ++stops_and_cancels_; }

}  // namespace kinetta
