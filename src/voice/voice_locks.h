#pragma once
// The two voice locks. voice_preparation_lock serialises preparations (speech
// and pruning); scheduled_voice_lock guards the voice file of the scheduled
// reminder, which pruning never deletes. Always taken in this order, released
// in reverse, and never while the reminder state is locked.

#include <filesystem>
#include <mutex>
#include <optional>

namespace kinetta {

struct VoiceLocks {
    std::mutex voice_preparation_lock;
    std::mutex scheduled_voice_lock;
    // Guarded by scheduled_voice_lock.
    std::optional<std::filesystem::path> scheduled_voice;
};

// The locks every part of the process shares.
VoiceLocks& process_voice_locks();

}  // namespace kinetta
