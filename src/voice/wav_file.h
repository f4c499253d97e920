#pragma once
// The voice file format: PCM WAV, 22,050 Hz, 16-bit, mono. The format chunk
// carries the extra-size field (0), as the cache's files always have.

#include <cstdint>
#include <span>
#include <string>

namespace kinetta {

std::string encode_wav(std::span<const std::int16_t> samples);

}  // namespace kinetta
