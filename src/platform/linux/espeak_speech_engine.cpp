#include "platform/linux/espeak_speech_engine.h"

#include <dlfcn.h>
#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>
#include <locale.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/linux/thread_start_check.h"

namespace kinetta {
namespace {

constexpr int output_buffer_ms = 200;
constexpr const char* unavailable = "speech engine unavailable";

// A sound that starts holds the order of thread starts while its device
// opens, which a stalled sound server can make last: the engine's set-up
// waits for it no longer than this, and is tried again with the next line.
constexpr std::chrono::seconds thread_order_wait{2};

// The engine's entry points. The library (and the audio libraries it pulls
// in) is loaded when the first line is spoken, not at start-up.
struct EspeakApi {
    decltype(&espeak_ng_InitializePath) initialize_path;
    decltype(&espeak_ng_Initialize) initialize;
    decltype(&espeak_ng_ClearErrorContext) clear_error_context;
    decltype(&espeak_ng_InitializeOutput) initialize_output;
    decltype(&espeak_ng_GetSampleRate) sample_rate;
    decltype(&espeak_SetSynthCallback) set_synth_callback;
    decltype(&espeak_ng_SetVoiceByName) set_voice_by_name;
    decltype(&espeak_ng_Synthesize) synthesize;
    decltype(&espeak_ng_Synchronize) synchronize;
};

std::optional<EspeakApi> load_espeak_api() {
    void* library = ::dlopen("libespeak-ng.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library) return std::nullopt;
    EspeakApi api{};
    bool complete = true;
    auto bind = [&](auto& function, const char* name) {
        function =
            reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
        complete = complete && function != nullptr;
    };
    bind(api.initialize_path, "espeak_ng_InitializePath");
    bind(api.initialize, "espeak_ng_Initialize");
    bind(api.clear_error_context, "espeak_ng_ClearErrorContext");
    bind(api.initialize_output, "espeak_ng_InitializeOutput");
    bind(api.sample_rate, "espeak_ng_GetSampleRate");
    bind(api.set_synth_callback, "espeak_SetSynthCallback");
    bind(api.set_voice_by_name, "espeak_ng_SetVoiceByName");
    bind(api.synthesize, "espeak_ng_Synthesize");
    bind(api.synchronize, "espeak_ng_Synchronize");
    if (!complete) return std::nullopt;
    return api;
}

const EspeakApi* espeak_api() {
    static const std::optional<EspeakApi> api = load_espeak_api();
    return api ? &*api : nullptr;
}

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
        const EspeakApi* api = initialized_api();
        if (!api) return make_error(unavailable);

        std::vector<std::int16_t> samples;
        // Plain text only: no SSML, no phoneme input. Synchronous output:
        // the samples come back through the callback on this thread.
        const auto status = api->synthesize(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                            espeakCHARS_UTF8, nullptr, &samples);
        if (status != ENS_OK || api->synchronize() != ENS_OK) {
            return make_error("speech synthesis failed");
        }
        return samples;
    }

  private:
    enum class EngineState { untried, ready, failed };

    static std::mutex& engine_mutex() {
        static std::mutex mutex;
        return mutex;
    }

    // Initialised once for the process, on first use; with engine_mutex held.
    // Only a missing thread, or a sound start that kept it waiting, leaves it
    // untried, to be tried again next time.
    static const EspeakApi* initialized_api() {
        static EngineState state = EngineState::untried;
        const EspeakApi* api = espeak_api();
        if (!api) return nullptr;
        if (state == EngineState::untried) {
            // The engine starts a thread of its own as it initialises and
            // ends the whole process if it cannot; its output set-up then
            // tries the sound server, whose client starts one more for a
            // while, and waits for ever when that one cannot start.
            const bool tried = run_with_free_threads(
                2,
                [&] {
                    state =
                        initialize_keeping_locale(*api) ? EngineState::ready : EngineState::failed;
                },
                thread_order_wait);
            if (!tried) return nullptr;
        }
        return state == EngineState::ready ? api : nullptr;
    }

    // eSpeak NG's set-up sets the process's LC_CTYPE to a UTF-8 one, for good
    // unless put back. It is put back at once: the engine reads UTF-8 text
    // with its own character tables, whatever the LC_CTYPE.
    static bool initialize_keeping_locale(const EspeakApi& api) {
        const std::string program_characters = ::setlocale(LC_CTYPE, nullptr);
        const bool initialized = initialize(api);
        ::setlocale(LC_CTYPE, program_characters.c_str());
        return initialized;
    }

    static bool initialize(const EspeakApi& api) {
        api.initialize_path(nullptr);
        espeak_ng_ERROR_CONTEXT context = nullptr;
        const bool initialized = api.initialize(&context) == ENS_OK;
        api.clear_error_context(&context);
        if (!initialized) return false;
        if (api.initialize_output(ENOUTPUT_MODE_SYNCHRONOUS, output_buffer_ms, nullptr) != ENS_OK) {
            return false;
        }
        if (api.sample_rate() != static_cast<int>(SpeechEngine::sample_rate)) return false;
        api.set_synth_callback(collect_samples);
        return api.set_voice_by_name(ESPEAKNG_DEFAULT_VOICE) == ENS_OK;
    }
};

}  // namespace

std::unique_ptr<SpeechEngine> create_espeak_speech_engine() {
    return std::make_unique<EspeakSpeechEngine>();
}

}  // namespace kinetta
