#pragma once
// The host's reminder state: at most one reminder waits for its due time and
// at most one that fell due waits for the page's confirmation. The page
// schedules and confirms; the reminder thread moves a reminder from pending to
// due when its time comes.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "main/reminder.h"
#include "platform/clock.h"
#include "platform/notifier.h"
#include "platform/result.h"
#include "voice/reminder_voice.h"

namespace kinetta {

inline constexpr std::size_t title_limit = 160;
inline constexpr std::size_t body_limit = 400;
inline constexpr std::size_t confirmation_limit = 100;
inline constexpr std::uint64_t schedule_horizon_ms = 64'800'000;
inline constexpr std::uint64_t confirm_window_ms = 60'000;

struct SchedulerState {
    std::optional<Reminder> pending;
    std::optional<Reminder> due;
    // Last moment at which the due reminder can still be delivered.
    std::uint64_t confirm_deadline_ms = 0;
};

// Shared by the page commands and the reminder thread for the life of the
// process; create it with std::make_shared before anything else.
struct Scheduler {
    std::mutex mutex;
    SchedulerState state;          // guarded by mutex
    std::condition_variable wake;  // its one waiter is the reminder thread
};

// What the reminder commands use besides the state.
struct ReminderServices {
    Clock& clock;
    ReminderVoice& voice;
    Notifier& notifier;
};

std::string reminder_state_unavailable_error();

// Stores a new pending reminder (or cancels with no due time), discarding a
// due one that was not confirmed. A cancel also keeps the voice of a
// reminder being confirmed from starting. Answers null on success.
Status schedule_reminder(Scheduler& state, const ReminderServices& services,
                         std::optional<double> due_ms, const std::string& title,
                         const std::string& body, bool sound,
                         const std::optional<std::string>& voice_file,
                         const std::optional<std::string>& confirmation);

// Delivers the due reminder when the token matches, the confirmation window
// is open and the page allows it: true when the notification was handed over
// (and the voice started). The state is released once the reminder is taken
// from it, before the hand-over, which may wait for the notification service.
// A stop of the voice, or a cancel, that comes before the voice starts keeps
// it from starting; the answer then says so, the notification being shown.
Result<bool> confirm_reminder(Scheduler& state, const ReminderServices& services,
                              const std::string& confirmation, bool allow);

}  // namespace kinetta
