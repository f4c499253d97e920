#include "voice/voice_preparation.h"

#include "voice/checked_lock.h"
#include "voice/unicode_text.h"
#include "voice/voice_cache_pruning.h"
#include "voice/voice_file_name.h"
#include "voice/voice_texts.h"
#include "voice/wav_file.h"

namespace kinetta {
namespace {

Status speak_to_file(const VoicePreparation& preparation, const std::string& text,
                     const std::filesystem::path& target) {
    auto samples = preparation.engine.synthesize(text);
    if (!samples) return make_error(voice_texts::speech_failed);
    if (!preparation.files.write_private_file(target, encode_wav(samples.value()))) {
        return make_error(voice_texts::speech_failed);
    }
    return ok_status();
}

}  // namespace

Status check_spoken_text(const std::string& text) {
    if (is_blank(text) || count_characters(text) > spoken_text_limit ||
        text.find('\0') != std::string::npos) {
        return make_error(voice_texts::text_too_long);
    }
    return ok_status();
}

Result<std::string> prepare_voice_file(const VoicePreparation& preparation,
                                       const std::filesystem::path& folder,
                                       const std::string& text) {
    if (auto checked = check_spoken_text(text); !checked) return make_error(checked.error());

    const auto preparing = checked_lock(preparation.locks.voice_preparation_lock);
    if (!preparing) return make_error(voice_texts::locks_unavailable);

    if (auto created = preparation.files.create_private_folders(folder); !created) {
        return make_error(created.error());
    }
    const auto name = voice_file_name(text);
    const auto path = folder / name;
    if (!preparation.files.exists(path)) {
        const auto temporary = folder / preparing_file_name;
        if (auto spoken = speak_to_file(preparation, text, temporary); !spoken) {
            return make_error(spoken.error());
        }
        if (auto moved = preparation.files.rename(temporary, path); !moved) {
            return make_error(moved.error());
        }
    }

    const auto scheduled = checked_lock(preparation.locks.scheduled_voice_lock);
    if (!scheduled) return make_error(voice_texts::locks_unavailable);
    if (auto pruned =
            prune_voice_cache(preparation.files, folder, path, preparation.locks.scheduled_voice);
        !pruned) {
        return make_error(pruned.error());
    }
    return name;
}

}  // namespace kinetta
