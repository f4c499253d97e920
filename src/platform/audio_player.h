#pragma once
// Plays one sound at a time for the whole process: starting a sound or
// stopping ends the one that plays.

#include <filesystem>

#include "platform/result.h"

namespace kinetta {

class AudioPlayer {
  public:
    virtual ~AudioPlayer() = default;

    // Starts the sound and waits for it to start playing, but never longer
    // than a short fixed bound: a device still silent then is taken as
    // started, and the sound may still begin. Fails when the sound could not
    // start by then (no output, a refused device, a file it cannot play, an
    // earlier sound the device has not finished starting or letting go of); a
    // sound answered so never plays. A failure met later, while it plays, is
    // dropped. Check the file before calling.
    virtual Status play(const std::filesystem::path& wav_file) = 0;

    // Only queues the stop and returns at once. Never fails; with nothing
    // playing it does nothing.
    virtual void stop() = 0;
};

}  // namespace kinetta
