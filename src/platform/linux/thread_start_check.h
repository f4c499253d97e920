#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace kinetta {

// Some libraries cannot cope with a thread of theirs that fails to start
// (eSpeak NG ends the process; PulseAudio's client waits for ever on it), so
// they are only called once trial threads have started, as many at once as
// the call needs, and their places been given back. The trial and the call
// it clears run under one order for the whole process, which only the callers
// that go through it keep: no other such caller's trial or call comes in
// between. Threads started any other way (by a library on its own, or by code
// that does not call it) may still take the places the trial found.
inline constexpr std::chrono::milliseconds wait_as_long_as_it_takes =
    std::chrono::milliseconds::max();

// Runs `start` (the library call that starts threads of its own, at most
// `threads` at a time) once that many trial threads could run at once.
// False, with `start` not run, when they could not, or when another caller
// kept the order for longer than `wait`.
bool run_with_free_threads(std::size_t threads, const std::function<void()>& start,
                           std::chrono::milliseconds wait = wait_as_long_as_it_takes);

}  // namespace kinetta
