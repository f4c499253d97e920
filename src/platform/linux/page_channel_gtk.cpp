#include "platform/linux/page_channel_gtk.h"

#include <webkit2/webkit2.h>

#include <map>
#include <memory>

#include "main/command_texts.h"
#include "main/ipc_channel_message.h"
#include "main/ipc_json_text.h"
#include "main/ipc_origin.h"
#include "main/ipc_payload.h"

namespace kinetta {
namespace {

constexpr const char* kContextChannelKey = "kinetta-page-channel";

struct ViewChannel {
    Dispatcher* dispatcher;
    WebViewId id;
    WebKitWebView* view;
    std::string page_origin;
    WebKitUserContentManager* content_manager;  // holds a reference

    ViewChannel(Dispatcher* dispatcher, WebViewId id, WebKitWebView* view, std::string page_origin,
                WebKitUserContentManager* content_manager)
        : dispatcher(dispatcher),
          id(id),
          view(view),
          page_origin(std::move(page_origin)),
          content_manager(content_manager) {}
    ViewChannel(const ViewChannel&) = delete;
    ViewChannel& operator=(const ViewChannel&) = delete;
    ~ViewChannel() {
        g_signal_handlers_disconnect_by_data(content_manager, this);
        g_object_unref(content_manager);
    }
};

// One per web context: the ipc scheme is registered once and routes each
// request by the web view that sent it.
struct ContextChannel {
    std::string ipc_scheme;
    std::map<WebKitWebView*, std::unique_ptr<ViewChannel>> views;
};

std::string gfree_string(char* text) {
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

std::string header(SoupMessageHeaders* headers, std::string_view name) {
    if (headers == nullptr) return {};
    const char* value = soup_message_headers_get_one(headers, std::string(name).c_str());
    return value ? value : "";
}

// Reads at most limit + 1 bytes, so an oversized body is seen as such.
std::string read_body(WebKitURISchemeRequest* request) {
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    if (stream == nullptr) return {};
    std::string body(kMaxRequestBytes + 1, '\0');
    gsize read = 0;
    g_input_stream_read_all(stream, body.data(), body.size(), &read, nullptr, nullptr);
    g_object_unref(stream);
    body.resize(read);
    return body;
}

void respond(WebKitURISchemeRequest* request, const std::string& page_origin, guint status,
             const CommandAnswer* answer) {
    const std::string body = answer ? json_text(answer->value) : std::string();
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(response, status, nullptr);
    webkit_uri_scheme_response_set_content_type(response, "application/json");

    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", "application/json");
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", page_origin.c_str());
    soup_message_headers_append(headers, "Access-Control-Allow-Methods", "POST");
    const std::string allowed = "Content-Type, " + std::string(kCallbackHeader) + ", " +
                                std::string(kErrorHeader) + ", " + std::string(kInvokeKeyHeader);
    soup_message_headers_append(headers, "Access-Control-Allow-Headers", allowed.c_str());
    const std::string answer_header(kAnswerHeader);
    soup_message_headers_append(headers, "Access-Control-Expose-Headers", answer_header.c_str());
    if (answer) {
        soup_message_headers_append(headers, answer_header.c_str(), answer->ok ? "ok" : "error");
    }
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

void refuse(WebKitURISchemeRequest* request, const std::string& page_origin, guint status,
            std::string text) {
    const CommandAnswer answer = CommandAnswer::failure(std::move(text));
    respond(request, page_origin, status, &answer);
}

void on_ipc_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* channel = static_cast<ContextChannel*>(data);
    const auto found = channel->views.find(webkit_uri_scheme_request_get_web_view(request));
    if (found == channel->views.end()) {
        refuse(request, "null", 403, std::string(kForeignOriginText));
        return;
    }
    ViewChannel& view = *found->second;
    const std::string method = webkit_uri_scheme_request_get_http_method(request)
                                   ? webkit_uri_scheme_request_get_http_method(request)
                                   : "";
    if (method == "OPTIONS") {
        respond(request, view.page_origin, 204, nullptr);
        return;
    }
    if (method != "POST") {
        refuse(request, view.page_origin, 405, "Page commands must be sent with POST");
        return;
    }

    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    std::string encoded = path ? path : "";
    if (encoded.starts_with('/')) encoded.erase(0, 1);
    char* decoded = g_uri_unescape_string(encoded.c_str(), nullptr);
    if (decoded == nullptr) {
        refuse(request, view.page_origin, 400, not_found_text(encoded));
        return;
    }

    CommandRequest command{
        gfree_string(decoded),
        parse_command_payload(header(headers, "Content-Type"), read_body(request)),
        header(headers, kInvokeKeyHeader), header(headers, "Origin"), view.id};

    std::shared_ptr<WebKitURISchemeRequest> held(
        static_cast<WebKitURISchemeRequest*>(g_object_ref(request)), g_object_unref);
    view.dispatcher->dispatch(std::move(command),
                              [held, page_origin = view.page_origin](CommandAnswer answer) {
                                  respond(held.get(), page_origin, 200, &answer);
                              });
}

void reply_with(WebKitScriptMessageReply* reply, JSCContext* context, const CommandAnswer& answer) {
    const std::string text = json_text({{"ok", answer.ok}, {"value", answer.value}});
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
}

gboolean on_channel_message(WebKitUserContentManager*, JSCValue* message,
                            WebKitScriptMessageReply* reply, gpointer data) {
    auto* view = static_cast<ViewChannel*>(data);
    JSCContext* context = jsc_value_get_context(message);
    auto parsed = jsc_value_is_string(message)
                      ? parse_channel_message(gfree_string(jsc_value_to_string(message)))
                      : Result<ChannelMessage>(make_error(std::string(kArgumentsNotJsonText)));
    if (!parsed) {
        reply_with(reply, context, CommandAnswer::failure(parsed.error()));
        return TRUE;
    }
    // The message channel does not say which document sent the message: the
    // web view's current page stands for it, and the invoke key (known only
    // to the top document) does the rest.
    const char* uri = webkit_web_view_get_uri(view->view);
    CommandRequest command{std::move(parsed.value().command), std::move(parsed.value().payload),
                           std::move(parsed.value().invoke_key), origin_of_uri(uri ? uri : ""),
                           view->id};

    std::shared_ptr<WebKitScriptMessageReply> held(webkit_script_message_reply_ref(reply),
                                                   webkit_script_message_reply_unref);
    std::shared_ptr<JSCContext> held_context(static_cast<JSCContext*>(g_object_ref(context)),
                                             g_object_unref);
    view->dispatcher->dispatch(std::move(command), [held, held_context](CommandAnswer answer) {
        reply_with(held.get(), held_context.get(), answer);
    });
    return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* view = static_cast<ViewChannel*>(data);
    if (event == WEBKIT_LOAD_COMMITTED) view->dispatcher->page_loaded(view->id);
}

void on_view_gone(gpointer data, GObject* gone) {
    auto* channel = static_cast<ContextChannel*>(data);
    const auto found = channel->views.find(reinterpret_cast<WebKitWebView*>(gone));
    if (found == channel->views.end()) return;
    found->second->dispatcher->remove_web_view(found->second->id);
    channel->views.erase(found);
}

ContextChannel& context_channel(WebKitWebContext* context, const std::string& ipc_scheme) {
    auto* existing =
        static_cast<ContextChannel*>(g_object_get_data(G_OBJECT(context), kContextChannelKey));
    if (existing) return *existing;

    auto* channel = new ContextChannel{ipc_scheme, {}};
    g_object_set_data_full(G_OBJECT(context), kContextChannelKey, channel,
                           [](gpointer data) { delete static_cast<ContextChannel*>(data); });
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, ipc_scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, ipc_scheme.c_str());
    webkit_web_context_register_uri_scheme(context, ipc_scheme.c_str(), on_ipc_request, channel,
                                           nullptr);
    return *channel;
}

void add_scripts(WebKitUserContentManager* content_manager, const std::string& page_origin,
                 const PageScriptSettings& settings) {
    // Only documents of the page's own origin get the bridge and its key.
    const std::string pattern = page_origin + "/*";
    const char* allowed[] = {pattern.c_str(), nullptr};
    for (const std::string& source : page_scripts(settings)) {
        WebKitUserScript* script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
        webkit_user_content_manager_add_script(content_manager, script);
        webkit_user_script_unref(script);
    }
}

}  // namespace

std::vector<std::string> page_script_hash_sources(const PageScriptSettings& settings) {
    std::vector<std::string> sources;
    for (const std::string& source : page_scripts(settings)) {
        GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
        g_checksum_update(checksum, reinterpret_cast<const guchar*>(source.data()),
                          static_cast<gssize>(source.size()));
        guint8 digest[32];
        gsize length = sizeof digest;
        g_checksum_get_digest(checksum, digest, &length);
        g_checksum_free(checksum);
        sources.push_back("'sha256-" + gfree_string(g_base64_encode(digest, length)) + "'");
    }
    return sources;
}

void attach_page_channel(WebKitWebContext* context, WebKitUserContentManager* content_manager,
                         WebKitWebView* view, const PageChannelOrigins& origins,
                         Dispatcher& dispatcher) {
    ContextChannel& channel = context_channel(context, origins.ipc_scheme);

    const WebViewId id =
        dispatcher.add_web_view(origins.page_origin, [view](const std::string& script) {
            webkit_web_view_evaluate_javascript(view, script.c_str(),
                                                static_cast<gssize>(script.size()), nullptr,
                                                nullptr, nullptr, nullptr, nullptr);
        });
    auto owned = std::make_unique<ViewChannel>(
        &dispatcher, id, view, origins.page_origin,
        static_cast<WebKitUserContentManager*>(g_object_ref(content_manager)));
    ViewChannel* view_channel = owned.get();
    channel.views[view] = std::move(owned);
    g_object_weak_ref(G_OBJECT(view), on_view_gone, &channel);

    add_scripts(content_manager, origins.page_origin,
                {dispatcher.invoke_key().text(), origins.ipc_origin});
    const std::string handler(kIpcMessageHandler);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content_manager, handler.c_str(), nullptr);
    const std::string signal = "script-message-with-reply-received::" + handler;
    g_signal_connect(content_manager, signal.c_str(), G_CALLBACK(on_channel_message), view_channel);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), view_channel);
}

}  // namespace kinetta
