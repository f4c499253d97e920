/*
 * Prepares the voice file for one line of text. The text is checked and the preparation lock
 * taken. Unless a usable file already has the text's digest name, the line is spoken to a
 * temporary file that is then renamed to that name. Then, under the scheduled-voice lock as well,
 * the cache is pruned, sparing the new file and the scheduled reminder's file.
 */
#include "voice/voice_preparation.h"

#include "text/utf8.h"
#include "text/white_space.h"
#include "threading/checked_lock.h"
#include "voice/voice_cache_pruning.h"
#include "voice/voice_file_name.h"
#include "voice/voice_texts.h"
#include "voice/wav_file.h"

namespace kinetta {
namespace {

Status speak_to_file(const VoicePreparation& preparation, const std::string& text,
                     const std::filesystem::path& target) {
    // A failure of the engine or of the write gives the same speech_failed text; the engine's own
    // text is dropped.
    auto samples = preparation.engine.synthesize(text);
    if (!samples) return make_error(voice_texts::speech_failed);
    if (!preparation.files.write_private_file(target, encode_wav(samples.value()))) {
        return make_error(voice_texts::speech_failed);
    }
    return ok_status();
}

// Whatever else is at path is left alone, as is a complete voice file. A
// regular file that is empty or not a readable WAV (left so by a crash while
// it was written) is spoken anew rather than reused for ever.
bool needs_speaking(FileSystem& files, const std::filesystem::path& path) {
    if (!files.exists(path)) return true;
    // Something that exists but is not a regular file is left alone and is not spoken over.
    if (!files.is_regular_file(path)) return false;
    const auto head = files.read_file_head(path, wav_head_bytes);
    return !head || !is_readable_wav(head.value().bytes, head.value().size);
}

}  // namespace

Status check_spoken_text(const std::string& text) {
    // Blank text, text over spoken_text_limit characters and text holding a NUL byte all give the
    // same text_too_long answer.
    if (is_blank(text) || count_characters(text) > spoken_text_limit ||
        text.find('\0') != std::string::npos) {
        return make_error(voice_texts::text_too_long);
    }
    return ok_status();
}

Result<std::string> prepare_voice_file(const VoicePreparation& preparation,
                                       const std::filesystem::path& folder,
                                       const std::string& text) {
    // The text is checked before any lock is taken, so a refused line never waits on another
    // preparation.
    if (auto checked = check_spoken_text(text); !checked) return make_error(checked.error());

    const auto preparing = checked_lock(preparation.locks.voice_preparation_lock);
    if (!preparing) return make_error(voice_texts::locks_unavailable);

    if (auto created = preparation.files.create_private_folders(folder); !created) {
        return make_error(created.error());
    }
    const auto name = voice_file_name(text);
    const auto path = folder / name;
    if (needs_speaking(preparation.files, path)) {
        // Speaking into a temporary name and then renaming keeps a partly written file from ever
        // carrying a voice name. One temporary name is enough because the preparation lock lets
        // only one preparation run at a time.
        const auto temporary = folder / preparing_file_name;
        if (auto spoken = speak_to_file(preparation, text, temporary); !spoken) {
            return make_error(spoken.error());
        }
        if (auto moved = preparation.files.rename(temporary, path); !moved) {
            return make_error(moved.error());
        }
    }

    // Taken after the preparation lock, as the lock order requires. scheduled_voice is then read
    // while no one can change it, so pruning cannot delete that file. Being declared later, this
    // lock is released first.
    const auto scheduled = checked_lock(preparation.locks.scheduled_voice_lock);
    if (!scheduled) return make_error(voice_texts::locks_unavailable);
    if (auto pruned =
            prune_voice_cache(preparation.files, folder, path, preparation.locks.scheduled_voice);
        !pruned) {
        return make_error(pruned.error());
    }
    // The answer is the file name only, not the full path; resolve_reminder_audio finds it again
    // in the folder.
    return name;
}

}  // namespace kinetta
