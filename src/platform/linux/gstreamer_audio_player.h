#pragma once

#include <memory>
#include <string>

#include "platform/audio_player.h"

namespace kinetta {

// GStreamer playback. audio_sink names the sink element to play through
// (tests use "fakesink"); empty means the desktop's default output. Create
// one player for the whole process: it plays one sound at a time.
std::unique_ptr<AudioPlayer> create_gstreamer_audio_player(std::string audio_sink = {});

}  // namespace kinetta
