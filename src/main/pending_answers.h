#pragma once
// The answer channels of task commands. A channel may hold references to the
// web view's objects, which must be released on the main thread: so channels
// never travel with their task. They wait here, on the main thread, and the
// task sends back only its result, under the channel's number.

#include <cstdint>
#include <map>

#include "main/command_answer.h"

namespace kinetta {

using PendingAnswerId = std::uint64_t;

// Main thread only.
class PendingAnswers {
  public:
    PendingAnswerId hold(AnswerChannel answer);
    // Answers once and releases the channel; an unknown number does nothing.
    void answer(PendingAnswerId id, CommandAnswer answer);

  private:
    std::map<PendingAnswerId, AnswerChannel> waiting_;
    PendingAnswerId next_id_ = 1;
};

}  // namespace kinetta
