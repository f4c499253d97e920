#include "voice/wav_file.h"

#include "platform/speech_engine.h"

namespace kinetta {
namespace {

void append_u16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void append_u32(std::string& out, std::uint32_t value) {
    append_u16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    append_u16(out, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace

std::string encode_wav(std::span<const std::int16_t> samples) {
    constexpr std::uint16_t channels = 1;
    constexpr std::uint16_t bits_per_sample = 16;
    constexpr std::uint16_t block_align = channels * bits_per_sample / 8;
    constexpr std::uint32_t format_chunk_size = 18;
    const auto data_size = static_cast<std::uint32_t>(samples.size() * block_align);

    std::string out;
    out.reserve(46 + data_size);
    out.append("RIFF");
    append_u32(out, 4 + (8 + format_chunk_size) + (8 + data_size));
    out.append("WAVE");
    out.append("fmt ");
    append_u32(out, format_chunk_size);
    append_u16(out, 1);  // PCM
    append_u16(out, channels);
    append_u32(out, SpeechEngine::sample_rate);
    append_u32(out, SpeechEngine::sample_rate * block_align);
    append_u16(out, block_align);
    append_u16(out, bits_per_sample);
    append_u16(out, 0);  // no extra format bytes
    out.append("data");
    append_u32(out, data_size);
    for (std::int16_t sample : samples) append_u16(out, static_cast<std::uint16_t>(sample));
    return out;
}

}  // namespace kinetta
