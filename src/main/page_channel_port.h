#pragma once
// What a platform's page transport reaches of the core. The transport moves
// requests and answers between the web view and this interface; the core
// reads the requests, runs the commands and writes the answers. A transport
// includes nothing else of the core, so it links to none of it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/page_wire.h"

namespace kinetta {

// Runs a script in one web view's page, without waiting for it.
using ScriptRunner = std::function<void(const std::string& script)>;

// An answer as the transport sends it: JSON text, and whether it is an error.
struct WireAnswer {
    bool ok = true;
    std::string json;
};
// Called on the main thread, once, and released there too: it may hold the
// web view's objects.
using WireReply = std::function<void(WireAnswer)>;

// One POST on the ipc scheme, as it arrived.
struct PostedCommand {
    std::string command;       // the path without its leading slash, percent-decoded
    std::string content_type;  // the Content-Type header
    std::string body;          // at most kMaxRequestBytes + 1 bytes, so an oversized one shows
    std::string invoke_key;    // the kInvokeKeyHeader header
    std::string origin;        // the Origin header
    WebViewId web_view = 0;
};

// Why a POST is turned away before it reaches the dispatcher.
enum class PostRefusal { unknown_web_view, not_post, undecodable_command };

class PageChannelPort {
  public:
    virtual ~PageChannelPort() = default;

    // The scripts to inject before the page's own, in order, for a bridge
    // that posts to `ipc_origin`.
    virtual std::vector<std::string> page_scripts(std::string_view ipc_origin) const = 0;

    // A web view whose page is served at page_origin ("scheme://host").
    virtual WebViewId add_web_view(std::string page_origin, ScriptRunner run_script) = 0;
    virtual void remove_web_view(WebViewId web_view) = 0;
    // A new document ends the old one's listeners.
    virtual void page_loaded(WebViewId web_view) = 0;

    // The answer's json is the command's value; ok goes beside it.
    virtual void receive_post(PostedCommand command, WireReply reply) = 0;
    // `encoded_command` is the path as sent (without its leading slash).
    virtual WireAnswer refuse_post(PostRefusal why, std::string_view encoded_command) const = 0;

    // A message on the script message handler: its text, absent when the page
    // sent something else, and the address of the web view's current page,
    // which stands for the sender. The answer's json is {ok, value}.
    virtual void receive_message(std::optional<std::string> text, std::string_view page_uri,
                                 WebViewId web_view, WireReply reply) = 0;
    // The answer to a message seen to be over kMaxRequestBytes before its
    // text is taken from the page; json is {ok, value}.
    virtual WireAnswer refuse_oversized_message() const = 0;
};

}  // namespace kinetta
