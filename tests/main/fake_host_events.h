/*
 * Records each event emitted through HostEvents for tests to read back, and runs an optional
 * listener after each emission; one mutex guards both the log and the listener.
 */
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "main/host_events.h"

namespace kinetta::testing {

struct EmittedEvent {
    std::string event;
    nlohmann::json payload;
};

class FakeHostEvents final : public HostEvents {
  public:
    void emit(const std::string& event, const nlohmann::json& payload) override {
        std::function<void()> listener;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            emitted_.push_back({event, payload});
            listener = on_emit_;
        }
        // Copied under the lock and run after it is released, so the listener can call emitted()
        // or set_on_emit() without deadlocking.
        if (listener) listener();
    }

    std::vector<EmittedEvent> emitted() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return emitted_;
    }

    // Called after each emission, on the emitting thread.
    void set_on_emit(std::function<void()> listener) {
        std::lock_guard<std::mutex> lock(mutex_);
        on_emit_ = std::move(listener);
    }

  private:
    std::function<void()> on_emit_;
    mutable std::mutex mutex_;
    std::vector<EmittedEvent> emitted_;
};

}  // namespace kinetta::testing
