#include "platform/linux/espeak_speech_engine.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <mutex>

namespace kinetta {
namespace {

constexpr int output_buffer_ms = 200;

int collect_samples(short* samples, int count, espeak_EVENT* events) {
    auto* sink = static_cast<std::vector<std::int16_t>*>(events->user_data);
    if (samples && count > 0) sink->insert(sink->end(), samples, samples + count);
    return 0;
}

class EspeakSpeechEngine final : public SpeechEngine {
  public:
    Result<std::vector<std::int16_t>> synthesize(const std::string& text) override {
        // The engine keeps global state: one line at a time in the process.
        std::lock_guard<std::mutex> lock(engine_mutex());
        if (!initialize()) return make_error("speech engine unavailable");

        std::vector<std::int16_t> samples;
        // Plain text only: no SSML, no phoneme input.
        const auto status = espeak_ng_Synthesize(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                                 espeakCHARS_UTF8, nullptr, &samples);
        if (status != ENS_OK || espeak_ng_Synchronize() != ENS_OK) {
            return make_error("speech synthesis failed");
        }
        return samples;
    }

  private:
    static std::mutex& engine_mutex() {
        static std::mutex mutex;
        return mutex;
    }

    // Initialised once for the process, on first use.
    static bool initialize() {
        static const bool ready = [] {
            espeak_ng_InitializePath(nullptr);
            espeak_ng_ERROR_CONTEXT context = nullptr;
            const bool initialized = espeak_ng_Initialize(&context) == ENS_OK;
            espeak_ng_ClearErrorContext(&context);
            if (!initialized) return false;
            if (espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, output_buffer_ms, nullptr) !=
                ENS_OK) {
                return false;
            }
            if (espeak_ng_GetSampleRate() != static_cast<int>(SpeechEngine::sample_rate)) {
                return false;
            }
            espeak_SetSynthCallback(collect_samples);
            return espeak_ng_SetVoiceByName(ESPEAKNG_DEFAULT_VOICE) == ENS_OK;
        }();
        return ready;
    }
};

}  // namespace

std::unique_ptr<SpeechEngine> create_espeak_speech_engine() {
    return std::make_unique<EspeakSpeechEngine>();
}

}  // namespace kinetta
