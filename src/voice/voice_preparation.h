#pragma once
// Speaks one reminder line into the voice cache, or finds it there, then
// prunes the cache. Runs off the UI thread: speech takes seconds.

#include <filesystem>
#include <string>

#include "platform/file_system.h"
#include "platform/result.h"
#include "platform/speech_engine.h"
#include "voice/voice_locks.h"

namespace kinetta {

inline constexpr std::size_t spoken_text_limit = 400;
inline constexpr const char* preparing_file_name = "preparing.wav";

// Blank, over 400 characters or holding U+0000: answered before any lock.
Status check_spoken_text(const std::string& text);

struct VoicePreparation {
    FileSystem& files;
    SpeechEngine& engine;
    VoiceLocks& locks;
};

// Answers the voice file name (without the folder).
Result<std::string> prepare_voice_file(const VoicePreparation& preparation,
                                       const std::filesystem::path& folder,
                                       const std::string& text);

}  // namespace kinetta
