#pragma once
// Plays one sound at a time for the whole process: starting a sound or
// stopping ends the one that plays.

#include <filesystem>

#include "platform/result.h"

namespace kinetta {

class AudioPlayer {
  public:
    virtual ~AudioPlayer() = default;

    // Returns as soon as playback has started; the sound plays on. A file that
    // cannot start reports an error and plays nothing in its place.
    virtual Status play(const std::filesystem::path& wav_file) = 0;

    // Never fails; with nothing playing it does nothing.
    virtual void stop() = 0;
};

}  // namespace kinetta
