#pragma once
// The page channel port answered by the dispatcher: requests read into
// commands, answers written as the transport sends them.

#include "main/dispatcher.h"
#include "main/page_channel_port.h"

namespace kinetta {

class DispatcherPageChannel final : public PageChannelPort {
  public:
    // The dispatcher must outlive this.
    explicit DispatcherPageChannel(Dispatcher& dispatcher) : dispatcher_(dispatcher) {}

    std::vector<std::string> page_scripts(std::string_view ipc_origin) const override;
    WebViewId add_web_view(std::string page_origin, ScriptRunner run_script) override;
    void remove_web_view(WebViewId web_view) override;
    void page_loaded(WebViewId web_view) override;
    void receive_post(PostedCommand command, WireReply reply) override;
    WireAnswer refuse_post(PostRefusal why, std::string_view encoded_command) const override;
    void receive_message(std::optional<std::string> text, std::string_view page_uri,
                         WebViewId web_view, WireReply reply) override;
    WireAnswer refuse_oversized_message() const override;

  private:
    Dispatcher& dispatcher_;
};

}  // namespace kinetta
