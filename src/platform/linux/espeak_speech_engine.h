#pragma once

#include <memory>

#include "platform/speech_engine.h"

namespace kinetta {

// eSpeak NG in process, its default voice.
std::unique_ptr<SpeechEngine> create_espeak_speech_engine();

}  // namespace kinetta
