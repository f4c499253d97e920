#pragma once
// Reads a command's arguments by key. Each failure is the invalid-args text
// the page shows, so a caller returns it unchanged.

#include <optional>
#include <string>
#include <string_view>

#include "main/command_request.h"
#include "platform/result.h"

namespace kinetta {

class CommandArguments {
  public:
    // Both must outlive the reader.
    CommandArguments(std::string_view command, const CommandPayload& payload)
        : command_(command), payload_(payload) {}

    Result<std::string> text(std::string_view key) const;
    Result<bool> flag(std::string_view key) const;
    Result<double> number(std::string_view key) const;
    // A missing member or null reads as none.
    Result<std::optional<std::string>> optional_text(std::string_view key) const;
    Result<std::optional<double>> optional_number(std::string_view key) const;

  private:
    // The member, or none when it is missing; an error for a bytes payload.
    Result<std::optional<nlohmann::json>> member(std::string_view key) const;
    Result<nlohmann::json> required(std::string_view key) const;
    Error type_error(std::string_view key, const nlohmann::json& found,
                     std::string_view wanted) const;

    std::string_view command_;
    const CommandPayload& payload_;
};

}  // namespace kinetta
