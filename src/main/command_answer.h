#pragma once
// Exactly one answer per page request: a JSON value or an error value (for
// the program's commands always a JSON string holding the error text).

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "platform/result.h"

namespace kinetta {

struct CommandAnswer {
    bool ok = true;
    nlohmann::json value;

    static CommandAnswer success(nlohmann::json value) { return {true, std::move(value)}; }
    static CommandAnswer failure(std::string text) {
        return {false, nlohmann::json(std::move(text))};
    }
    static CommandAnswer from(Result<nlohmann::json> result) {
        if (!result) return failure(result.error());
        return success(std::move(result).value());
    }

    friend bool operator==(const CommandAnswer&, const CommandAnswer&) = default;
};

// Where the answer of one request goes. Called on the main thread, once, and
// released there too: it may hold the web view's objects.
using AnswerChannel = std::function<void(CommandAnswer)>;

}  // namespace kinetta
