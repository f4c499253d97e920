/*
 * Builds and checks the WAV files of the voice cache. encode_wav writes a 46-byte header followed
 * by the samples. is_readable_wav walks the chunk headers found in the first bytes of a file and
 * checks them against the file's full size. All multi-byte fields are little-endian, and only the
 * append_u16/u32 and read_u16/u32 helpers write or read them.
 */
#include "voice/wav_file.h"

#include "platform/speech_engine.h"

namespace kinetta {
namespace {

// Writes the low byte first, so 0x1234 becomes the bytes 0x34 then 0x12.
void append_u16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void append_u32(std::string& out, std::uint32_t value) {
    append_u16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    append_u16(out, static_cast<std::uint16_t>(value >> 16));
}

std::uint32_t read_u16(std::string_view bytes, std::size_t offset) {
    return static_cast<unsigned char>(bytes[offset]) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + 1])) << 8;
}

// read_u16 already widens to 32 bits, so shifting the upper half left by 16 loses nothing.
std::uint32_t read_u32(std::string_view bytes, std::size_t offset) {
    return read_u16(bytes, offset) | read_u16(bytes, offset + 2) << 16;
}

constexpr std::uint32_t format_pcm = 1;
constexpr std::uint32_t format_float = 3;
constexpr std::uint32_t format_extensible = 0xFFFE;

// Takes the first 16 bytes of a format chunk body. It accepts only the PCM, float or extensible
// tags, and requires channels, sample rate, block align and bits per sample to be nonzero. The
// byte rate at offset 8 is not checked.
bool is_playable_format(std::string_view format) {
    const auto tag = read_u16(format, 0);
    if (tag != format_pcm && tag != format_float && tag != format_extensible) return false;
    const auto channels = read_u16(format, 2);
    const auto sample_rate = read_u32(format, 4);
    const auto block_align = read_u16(format, 12);
    const auto bits_per_sample = read_u16(format, 14);
    return channels > 0 && sample_rate > 0 && block_align > 0 && bits_per_sample > 0;
}

}  // namespace

std::string encode_wav(std::span<const std::int16_t> samples) {
    constexpr std::uint16_t channels = 1;
    constexpr std::uint16_t bits_per_sample = 16;
    constexpr std::uint16_t block_align = channels * bits_per_sample / 8;
    // 18 is the 16 standard format fields plus the 2-byte extra-size field written below.
    constexpr std::uint32_t format_chunk_size = 18;
    const auto data_size = static_cast<std::uint32_t>(samples.size() * block_align);

    std::string out;
    out.reserve(46 + data_size);
    out.append("RIFF");
    // The RIFF size counts everything after its own 8-byte header. For 100 samples, data_size is
    // 200, so this is 4 + 26 + 208 = 238 and the whole file is 246 bytes.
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
    // The cast keeps the two's-complement bits, so a sample of -1 is written as 0xFF 0xFF.
    for (std::int16_t sample : samples) append_u16(out, static_cast<std::uint16_t>(sample));
    return out;
}

bool is_readable_wav(std::string_view head, std::uint64_t file_size) {
    constexpr std::size_t chunk_header = 8;
    constexpr std::size_t format_fields = 16;
    if (head.size() < 12 || head.substr(0, 4) != "RIFF" || head.substr(8, 4) != "WAVE") {
        return false;
    }
    // The sum is done in 64 bits so a RIFF size near 2^32 cannot wrap. A file shorter than its
    // declared RIFF size, such as one cut short mid-write, fails here.
    if (std::uint64_t{read_u32(head, 4)} + chunk_header > file_size) return false;
    bool format_seen = false;
    std::uint64_t offset = 12;
    // Only chunk headers that lie wholly inside head are examined. A data chunk whose header
    // starts beyond head is never reached, and the result is false.
    while (offset + chunk_header <= head.size()) {
        const auto id = head.substr(offset, 4);
        const std::uint64_t size = read_u32(head, offset + 4);
        const std::uint64_t body = offset + chunk_header;
        if (id == "fmt ") {
            // The format body must fit inside head, and the format chunk must come before data, or
            // format_seen stays false.
            if (size < format_fields || body + format_fields > head.size()) return false;
            if (!is_playable_format(head.substr(body, format_fields))) return false;
            format_seen = true;
        } else if (id == "data") {
            // The first data chunk decides the answer: its whole body must lie within file_size.
            return format_seen && body + size <= file_size;
        }
        // An odd size skips one pad byte, so a 7-byte chunk's successor starts at body + 8.
        offset = body + size + (size & 1);  // chunks are padded to an even size
    }
    return false;
}

}  // namespace kinetta
