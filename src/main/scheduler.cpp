/*
 * Checks and stores the reminders the page schedules, and delivers a due one the page confirms.
 * schedule_reminder checks the lengths, the due time and the token, then records the voice file
 * under the voice locks. It checks the time again and replaces the pending reminder under the
 * state mutex, then wakes the reminder thread. confirm_reminder takes the due reminder out under
 * the mutex and releases the mutex. It then shows the notification and starts the voice, unless a
 * stop or cancel came after the reminder was taken.
 */
#include "main/scheduler.h"

#include <cmath>
#include <limits>

#include "text/utf8.h"
#include "threading/checked_lock.h"
#include "voice/voice_texts.h"

namespace kinetta {
namespace {

constexpr const char* too_long = "Reminder is too long";
constexpr const char* invalid_time = "Invalid reminder time";
constexpr const char* token_needed = "A reminder needs a confirmation token";
constexpr const char* default_sound = "Default";

// Clamps instead of wrapping: if a is near the maximum and b is 64,800,000, the answer is
// UINT64_MAX, so the horizon check cannot overflow into a small limit.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

// NaN, infinities and negative times are refused. The latest accepted time is now plus
// schedule_horizon_ms: with now at 1,000 the limit is 64,801,000.
bool is_acceptable_due_time(double due_ms, Clock& clock) {
    if (!std::isfinite(due_ms) || due_ms < 0) return false;
    const auto latest = saturating_add(clock.current_time_ms(), schedule_horizon_ms);
    return due_ms <= static_cast<double>(latest);
}

// Truncates toward zero; out-of-range values are clamped rather than left to
// an undefined conversion.
std::uint64_t to_epoch_ms(double due_ms) {
    // Written as !(x > 0) so that NaN also gives 0.
    if (!(due_ms > 0)) return 0;
    // This is 2^64 as a double; values at or above it do not fit in uint64_t.
    if (due_ms >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(due_ms);
}

// Checks and protects the voice file under the voice locks, which are never
// held together with the reminder state.
Result<std::optional<std::filesystem::path>> protect_voice_file(
    ReminderVoice& voice, bool schedules_voice, const std::optional<std::string>& voice_file) {
    auto& locks = voice.locks();
    // The preparation lock is taken first, so a preparation that holds it is waited out before the
    // file is resolved.
    const auto preparing = checked_lock(locks.voice_preparation_lock);
    if (!preparing) return make_error(voice_texts::locks_unavailable);
    std::optional<std::filesystem::path> path;
    if (schedules_voice) {
        // Dereferenced only when schedules_voice is true, and the caller sets it only when
        // voice_file is present.
        auto resolved = voice.resolve_reminder_audio(*voice_file);
        if (!resolved) return make_error(resolved.error());
        path = std::move(resolved).value();
    }
    const auto scheduled = checked_lock(locks.scheduled_voice_lock);
    if (!scheduled) return make_error(voice_texts::locks_unavailable);
    // When no voice is scheduled, path is nullopt, so any earlier scheduled voice record is
    // cleared.
    locks.scheduled_voice = path;
    return path;
}

Notification notification_for(const Reminder& reminder) {
    Notification notification{reminder.title, reminder.body, std::nullopt, false};
    // A sound reminder without a voice file gets the default sound. One with a voice file is
    // silent, so only the voice is heard. One without sound is silent too.
    if (reminder.sound && !reminder.voice_path) {
        notification.sound = default_sound;
    } else {
        notification.silent = true;
    }
    return notification;
}

}  // namespace

std::string reminder_state_unavailable_error() { return "Reminder state unavailable"; }

Status schedule_reminder(Scheduler& state, const ReminderServices& services,
                         std::optional<double> due_ms, const std::string& title,
                         const std::string& body, bool sound,
                         const std::optional<std::string>& voice_file,
                         const std::optional<std::string>& confirmation) {
    if (count_characters(title) > title_limit || count_characters(body) > body_limit) {
        return make_error(too_long);
    }
    if (due_ms && !is_acceptable_due_time(*due_ms, services.clock)) {
        return make_error(invalid_time);
    }
    // A token is needed only when scheduling; a cancel (no due_ms) needs none. The 100 limit
    // counts bytes, not characters.
    if (due_ms &&
        (!confirmation || confirmation->empty() || confirmation->size() > confirmation_limit)) {
        return make_error(token_needed);
    }

    // Called on a cancel too, so the scheduled voice is reset. The file is resolved only when a
    // due time, sound and a file are all given.
    auto voice_path = protect_voice_file(services.voice, due_ms && sound && voice_file, voice_file);
    if (!voice_path) return make_error(voice_path.error());

    // The voice lock may have kept us waiting for a whole preparation.
    std::uint64_t due_at = 0;
    if (due_ms) {
        if (!is_acceptable_due_time(*due_ms, services.clock)) return make_error(invalid_time);
        due_at = to_epoch_ms(*due_ms);
    }

    auto lock = checked_lock(state.mutex);
    if (!lock) return make_error(reminder_state_unavailable_error());
    // Every call discards a due reminder that was not confirmed, so a later confirm with its token
    // answers false.
    state.state.due.reset();
    if (due_ms) {
        state.state.pending =
            Reminder{title, body, *confirmation, std::move(voice_path).value(), due_at, sound};
    } else {
        state.state.pending.reset();
    }
    // Lets the reminder thread work out its wait again for the new pending time, or wait with no
    // limit after a cancel.
    state.wake.notify_one();
    lock->unlock();
    // A reminder being delivered is withdrawn too: its voice, not yet begun,
    // never starts.
    if (!due_ms) services.voice.drop_start_not_begun();
    return ok_status();
}

Result<bool> confirm_reminder(Scheduler& state, const ReminderServices& services,
                              const std::string& confirmation, bool allow) {
    auto lock = checked_lock(state.mutex);
    if (!lock) return make_error(reminder_state_unavailable_error());
    const auto now = services.clock.current_time_ms();

    auto& due = state.state.due;
    // A wrong token leaves the due reminder in place.
    if (!due || due->confirmation != confirmation) return false;
    const Reminder reminder = std::move(*due);
    due.reset();
    // A matching token uses up the reminder even when it is late or refused, so a second confirm
    // answers false.
    if (now > state.state.confirm_deadline_ms || !allow) return false;
    // Taken with the reminder, so that a cancel that finds nothing due
    // counts for it.
    const auto stops_and_cancels_seen = services.voice.stops_and_cancels_so_far();
    // The hand-over may wait for a stalled service: the reminder thread and
    // the other commands go on meanwhile.
    lock->unlock();

    // The notification goes first; if showing it fails, the voice is never started.
    if (auto shown = services.notifier.show(notification_for(reminder)); !shown) {
        return make_error(shown.error());
    }
    if (reminder.voice_path) {
        auto started =
            services.voice.play_unless_stopped_since(*reminder.voice_path, stops_and_cancels_seen);
        if (!started) return make_error(started.error());
        // A voice kept from starting is reported as an error, though the notification was already
        // shown.
        if (!started.value()) return make_error(voice_texts::stopped_before_start);
    }
    return true;
}

}  // namespace kinetta
