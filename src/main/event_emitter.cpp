/*
 * Queues a copied delivery on the main loop instead of delivering directly.
 */
#include "main/event_emitter.h"

namespace kinetta {

void EventEmitter::emit(const std::string& event, const nlohmann::json& payload) {
    main_loop_.post([deliver = deliver_, event, payload] { deliver(event, payload); });
}

}  // namespace kinetta
