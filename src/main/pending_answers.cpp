/*
 * Keeps answer channels under increasing numbers until a task's result comes back; each number
 * answers at most once.
 */
#include "main/pending_answers.h"

namespace kinetta {

PendingAnswerId PendingAnswers::hold(AnswerChannel answer) {
    const PendingAnswerId id = next_id_++;
    waiting_.emplace(id, std::move(answer));
    return id;
}

void PendingAnswers::answer(PendingAnswerId id, CommandAnswer answer) {
    const auto found = waiting_.find(id);
    if (found == waiting_.end()) return;
    // The entry is erased before the call, so a channel that calls answer again with its own
    // number finds nothing.
    const AnswerChannel channel = std::move(found->second);
    waiting_.erase(found);
    channel(std::move(answer));
}

}  // namespace kinetta
