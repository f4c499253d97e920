#pragma once

namespace kinetta {

// Whether the system lets this process start one more thread now. Some
// libraries cannot cope with a thread of theirs that fails to start (eSpeak
// NG ends the process; PulseAudio's client waits for ever on it), so they are
// only called once a trial thread has started, and its place been given back.
bool a_thread_can_start();

}  // namespace kinetta
