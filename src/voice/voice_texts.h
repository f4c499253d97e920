#pragma once
// Fixed texts the reminder voice answers the page with.

#include "context/app_config.generated.h"

namespace kinetta::voice_texts {

inline constexpr const char* text_too_long = "Keep spoken reminders to 400 characters or fewer.";
inline constexpr const char* locks_unavailable = "Voice preparation is unavailable";
inline constexpr const char* speech_failed =
    KINETTA_DESKTOP_PLATFORM " could not prepare speech. Check that a system voice is installed.";
inline constexpr const char* invalid_audio = "Invalid reminder audio";
inline constexpr const char* audio_not_prepared = "Prepare reminder audio first";
inline constexpr const char* playback_failed =
    KINETTA_DESKTOP_PLATFORM " could not play the reminder audio.";
// A reminder's notification was shown, but a stop or a cancel came before its
// voice began, so the voice never plays.
inline constexpr const char* stopped_before_start =
    "The reminder voice was stopped before it started.";

}  // namespace kinetta::voice_texts
