#pragma once
// Plays one sound at a time for the whole process: starting a sound or
// stopping ends the one that plays.

#include <filesystem>

#include "platform/result.h"

namespace kinetta {

class AudioPlayer {
  public:
    virtual ~AudioPlayer() = default;

    // Only queues the sound and returns at once, without waiting for the
    // sound device; the sound plays on. Fails only when the sound cannot even
    // be queued. A failure met later, while the sound starts or plays, is
    // dropped: nothing plays in its place. Check the file before calling.
    virtual Status play(const std::filesystem::path& wav_file) = 0;

    // Only queues the stop and returns at once. Never fails; with nothing
    // playing it does nothing.
    virtual void stop() = 0;
};

}  // namespace kinetta
