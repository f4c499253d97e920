/*
 * Checks each request's origin against its web view's page origin and its invoke key, answers the
 * event listen and unlisten and the notification-permission built-ins itself, passes the rest to
 * handle_commands, and refuses what remains. It owns the web views and their script runners, the
 * listener records and the pending answers that task commands park. Events emitted from any thread
 * return through the emitter onto the main loop and into deliver_event, which runs a dispatch
 * script only in web views with listeners for that event.
 */
#include "main/dispatcher.h"

#include <cmath>
#include <limits>

#include "main/command_arguments.h"
#include "main/command_texts.h"
#include "main/event_scripts.h"

namespace kinetta {
namespace {

constexpr std::string_view kListen = "plugin:event|listen";
constexpr std::string_view kUnlisten = "plugin:event|unlisten";
constexpr std::string_view kRequestPermission = "plugin:notification|request_permission";
constexpr std::string_view kBuiltInPrefix = "plugin:";

// A number argument that must be a whole number in [0, max].
Result<std::uint64_t> whole_number(const CommandArguments& args, std::string_view command,
                                   std::string_view key, double max) {
    auto number = args.number(key);
    if (!number) return make_error(number.error());
    const double value = number.value();
    // The test is written negated so that NaN, for which every comparison is false, also fails;
    // -1, 3.5 and, for handler, 4294967296 fail too.
    if (!(value >= 0 && value <= max && std::floor(value) == value)) {
        return make_error(invalid_args_text(
            command, key, type_error_detail(nlohmann::json(value), "a whole number")));
    }
    // The value is whole and at most max here, so the cast keeps it exactly.
    return static_cast<std::uint64_t>(value);
}

}  // namespace

// pending_answers_ is declared before runners_, so it is built before runners_ binds a reference
// to it.
Dispatcher::Dispatcher(ProgramCommands& commands, TaskRunner& tasks, MainLoop& main_loop,
                       InvokeKey invoke_key)
    : runners_{commands, tasks, main_loop, pending_answers_},
      invoke_key_(std::move(invoke_key)),
      emitter_(main_loop, [this](const std::string& event, const nlohmann::json& payload) {
          deliver_event(event, payload);
      }) {}

WebViewId Dispatcher::add_web_view(std::string page_origin, ScriptRunner run_script) {
    // Ids start at 1 and are not reused; a request left with the default web view 0 finds no entry
    // and is refused as foreign.
    const WebViewId id = next_web_view_++;
    web_views_[id] = WebView{std::move(page_origin), std::move(run_script)};
    return id;
}

void Dispatcher::remove_web_view(WebViewId web_view) {
    web_views_.erase(web_view);
    // The web view's listener records go with it, so its ids are not delivered to again.
    listeners_.forget_web_view(web_view);
}

void Dispatcher::page_loaded(WebViewId web_view) { listeners_.forget_web_view(web_view); }

std::optional<std::string> Dispatcher::refusal(WebViewId web_view, std::string_view origin,
                                               std::string_view invoke_key) const {
    const auto found = web_views_.find(web_view);
    // An unknown web view and a mismatched origin are refused with the same text.
    if (found == web_views_.end() || origin != found->second.page_origin) {
        return std::string(kForeignOriginText);
    }
    // The origin is checked first, so a request failing both is told about its origin.
    if (!invoke_key_.matches(invoke_key)) return std::string(kInvalidInvokeKeyText);
    return std::nullopt;
}

void Dispatcher::dispatch(CommandRequest request, const AnswerChannel& answer) {
    if (auto refused = refusal(request.web_view, request.origin, request.invoke_key)) {
        answer(CommandAnswer::failure(std::move(*refused)));
        return;
    }
    if (request.command == kListen) return listen(request, answer);
    if (request.command == kUnlisten) return unlisten(request, answer);
    // Answered "granted" without asking the system anything.
    if (request.command == kRequestPermission) {
        answer(CommandAnswer::success("granted"));
        return;
    }
    // Copied before handle_commands, which may move the request into a task.
    const std::string command = request.command;
    if (handle_commands(request, answer, runners_)) return;
    // A name that starts with "plugin:" but is not one of the three built-ins, such as
    // plugin:fs|read, is "not allowed"; any other unknown name is "not found".
    answer(CommandAnswer::failure(command.starts_with(kBuiltInPrefix) ? not_allowed_text(command)
                                                                      : not_found_text(command)));
}

void Dispatcher::listen(const CommandRequest& request, const AnswerChannel& answer) {
    const CommandArguments args(request.command, request.payload);
    auto event = args.text("event");
    if (!event) return answer(CommandAnswer::failure(event.error()));
    auto handler =
        whole_number(args, request.command, "handler", std::numeric_limits<std::uint32_t>::max());
    if (!handler) return answer(CommandAnswer::failure(handler.error()));

    // refusal already found this web view, so the at() below finds it; when the cap is reached no
    // script runs and nothing is recorded.
    const auto id = listeners_.listen(request.web_view, event.value());
    if (!id) return answer(CommandAnswer::failure(std::string(kTooManyListenersText)));
    // The page learns of the listener before any emission that names it:
    // both travel through the same script queue.
    web_views_.at(request.web_view)
        .run_script(event_registration_script(event.value(), *id,
                                              static_cast<std::uint32_t>(handler.value())));
    answer(CommandAnswer::success(*id));
}

void Dispatcher::unlisten(const CommandRequest& request, const AnswerChannel& answer) {
    const CommandArguments args(request.command, request.payload);
    auto event = args.text("event");
    if (!event) return answer(CommandAnswer::failure(event.error()));
    // eventId must be whole and within this bound; an id never issued is not found by unlisten,
    // which still answers success.
    auto id = whole_number(args, request.command, "eventId", 9007199254740991.0);
    if (!id) return answer(CommandAnswer::failure(id.error()));
    listeners_.unlisten(request.web_view, event.value(), id.value());
    answer(CommandAnswer::success(nullptr));
}

void Dispatcher::deliver_event(const std::string& event, const nlohmann::json& payload) {
    // Only web views with listeners for the event get a script, each carrying just its own
    // listener ids.
    for (const auto& [id, web_view] : web_views_) {
        const auto ids = listeners_.ids(id, event);
        if (ids.empty()) continue;
        web_view.run_script(event_dispatch_script(event, payload, ids));
    }
}

}  // namespace kinetta
