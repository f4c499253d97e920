#pragma once
// std::mutex::lock may report a system error; commands answer that as a value
// instead of letting it escape.

#include <mutex>
#include <optional>
#include <system_error>

namespace kinetta {

inline std::optional<std::unique_lock<std::mutex>> checked_lock(std::mutex& mutex) noexcept {
    try {
        return std::unique_lock<std::mutex>(mutex);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

}  // namespace kinetta
