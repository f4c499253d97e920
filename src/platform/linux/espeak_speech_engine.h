#pragma once

#include <memory>

#include "platform/speech_engine.h"

namespace kinetta {

// eSpeak NG in process, its default voice, in its synchronous mode. The
// library is loaded and set up when the first engine is made, which changes
// the process's locale for a moment: make it on the main thread at start-up.
// Lines may then be spoken on any thread.
std::unique_ptr<SpeechEngine> create_espeak_speech_engine();

}  // namespace kinetta
