#include "voice/voice_locks.h"

namespace kinetta {

// A function-local static: built once on the first call, and shared by every caller.
VoiceLocks& process_voice_locks() {
    static VoiceLocks locks;
    return locks;
}

}  // namespace kinetta
