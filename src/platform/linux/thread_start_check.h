#pragma once

#include <chrono>
#include <functional>

namespace kinetta {

// Some libraries cannot cope with a thread of theirs that fails to start
// (eSpeak NG ends the process; PulseAudio's client waits for ever on it), so
// they are only called once a trial thread has started and its place been
// given back. The trial and the call it clears run under one order for the
// whole process: no other caller's trial or call comes in between, so the
// one free place the trial found is left to that call.
inline constexpr std::chrono::milliseconds wait_as_long_as_it_takes =
    std::chrono::milliseconds::max();

// Runs `start` (the library call that starts a thread of its own) once a
// trial thread could start. False, with `start` not run, when no thread
// could start, or when another caller kept the order for longer than `wait`.
bool run_with_a_free_thread(const std::function<void()>& start,
                            std::chrono::milliseconds wait = wait_as_long_as_it_takes);

}  // namespace kinetta
