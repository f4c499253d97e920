#pragma once
// Everything the page can ask of the host passes through dispatch(): the
// request's origin and invoke key are checked, the few built-in commands the
// page uses are answered here, the program's commands go to handle_commands,
// and every other name is refused. Main thread only, except events().

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "main/command_answer.h"
#include "main/command_handler.h"
#include "main/command_request.h"
#include "main/event_emitter.h"
#include "main/event_listeners.h"
#include "main/invoke_key.h"
#include "main/page_channel_port.h"

namespace kinetta {

class Dispatcher {
  public:
    Dispatcher(ProgramCommands& commands, TaskRunner& tasks, MainLoop& main_loop,
               InvokeKey invoke_key);
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    const InvokeKey& invoke_key() const { return invoke_key_; }

    // Emission to every web view; safe from any thread.
    HostEvents& events() { return emitter_; }

    // A web view whose page is served at page_origin ("scheme://host").
    WebViewId add_web_view(std::string page_origin, ScriptRunner run_script);
    void remove_web_view(WebViewId web_view);
    // A new document ends the old one's listeners.
    void page_loaded(WebViewId web_view);

    void dispatch(CommandRequest request, const AnswerChannel& answer);

    // The text dispatch() refuses a request with for coming from elsewhere
    // than its web view's page, or without the key; none when it would pass.
    // Lets a transport refuse before it reads the arguments.
    std::optional<std::string> refusal(WebViewId web_view, std::string_view origin,
                                       std::string_view invoke_key) const;

  private:
    struct WebView {
        std::string page_origin;
        ScriptRunner run_script;
    };

    void listen(const CommandRequest& request, const AnswerChannel& answer);
    void unlisten(const CommandRequest& request, const AnswerChannel& answer);
    void deliver_event(const std::string& event, const nlohmann::json& payload);

    PendingAnswers pending_answers_;
    CommandRunners runners_;
    InvokeKey invoke_key_;
    EventEmitter emitter_;
    EventListeners listeners_;
    std::map<WebViewId, WebView> web_views_;
    WebViewId next_web_view_ = 1;
};

}  // namespace kinetta
