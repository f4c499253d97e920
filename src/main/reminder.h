#pragma once
// One reminder the page scheduled.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kinetta {

struct Reminder {
    std::string title;
    std::string body;
    // Ties the reminder to its due event and to the page's confirmation.
    std::string confirmation;
    // The prepared voice file; set only for a reminder with sound.
    std::optional<std::filesystem::path> voice_path;
    std::uint64_t due_ms = 0;
    bool sound = false;
};

}  // namespace kinetta
