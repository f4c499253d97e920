#pragma once
// The voice file format: PCM WAV, 22,050 Hz, 16-bit, mono. The format chunk
// carries the extra-size field (0), as the cache's files always have.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kinetta {

std::string encode_wav(std::span<const std::int16_t> samples);

// How much of the start of a file is_readable_wav needs.
inline constexpr std::size_t wav_head_bytes = 4096;

// Whether a file whose first bytes are `head` and whose whole size is
// `file_size` is a WAV file that can be played: RIFF/WAVE, a PCM or float
// format chunk, then a data chunk that the file holds in full. An empty file,
// or one cut short by a crash while it was written, is not.
bool is_readable_wav(std::string_view head, std::uint64_t file_size);

}  // namespace kinetta
