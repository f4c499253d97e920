#pragma once

#include <memory>

#include "platform/speech_engine.h"

namespace kinetta {

// eSpeak NG in process, its default voice, in its synchronous mode. The
// library is loaded and set up when the first line is spoken.
std::unique_ptr<SpeechEngine> create_espeak_speech_engine();

}  // namespace kinetta
