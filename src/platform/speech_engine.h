#pragma once
// Turns one line of plain text (never markup or phoneme input) into speech.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/result.h"

namespace kinetta {

class SpeechEngine {
  public:
    // Every engine delivers 16-bit mono samples at this rate.
    static constexpr std::uint32_t sample_rate = 22050;

    virtual ~SpeechEngine() = default;

    // Blocks until the whole line is spoken. Not reentrant: callers serialise.
    virtual Result<std::vector<std::int16_t>> synthesize(const std::string& text) = 0;
};

}  // namespace kinetta
