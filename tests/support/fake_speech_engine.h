#pragma once

#include <vector>

#include "platform/speech_engine.h"

namespace kinetta::testing {

// Speaks every line as a short ramp of samples.
class FakeSpeechEngine final : public SpeechEngine {
  public:
    Result<std::vector<std::int16_t>> synthesize(const std::string& text) override {
        spoken.push_back(text);
        if (fails) return make_error("no voice");
        return std::vector<std::int16_t>{0, 100, -100, 200};
    }

    bool fails = false;
    std::vector<std::string> spoken;
};

}  // namespace kinetta::testing
