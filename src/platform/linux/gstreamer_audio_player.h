#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/audio_player.h"

typedef struct _GstElement GstElement;

namespace kinetta {

// Makes the sink element for one sound, on the player's own thread. Empty
// means the desktop's default output.
using AudioSinkFactory = std::function<GstElement*()>;

// A sink of the named element factory (tests use "fakesink"), set to play in
// real time as a sound device does.
AudioSinkFactory gstreamer_sink_named(std::string factory_name);

// How long play() waits for the sound device to start playing. A failure
// met by then is answered; a device still silent then is taken as started,
// unless it is still busy with an earlier sound (its start or its release
// has not ended): then nothing can begin, and the call is a failure.
inline constexpr std::chrono::milliseconds audio_start_bound{500};

// GStreamer playback. Create one player for the whole process: it plays one
// sound at a time. GStreamer is set up, and every wait on the sound device
// happens, on a thread of the player's own, started with the first sound;
// play() waits for it at most start_bound. With no sink factory the sound
// goes to the desktop's default output, and finding none there is a failure.
// Destroying the player ends the sound and waits for that thread.
std::unique_ptr<AudioPlayer> create_gstreamer_audio_player(
    AudioSinkFactory make_sink = {}, std::chrono::milliseconds start_bound = audio_start_bound);

}  // namespace kinetta
