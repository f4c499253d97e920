/*
 * Serves the page's IPC calls through a custom URI scheme in WebKitGTK. register_ipc_scheme marks
 * the scheme secure and CORS-enabled and sends each request to on_ipc_request. That handler finds
 * the view for the request's web view, answers CORS preflight, refuses non-POST requests and
 * undecodable paths, and otherwise hands a PostedCommand to the view's port. The port answers
 * later through a callback that holds a reference to the request. Every response is JSON and
 * carries CORS headers naming the page origin.
 */
#include "platform/linux/ipc_scheme_gtk.h"

#include "platform/linux/glib_text.h"

namespace kinetta {
namespace {

// A null header set or an absent header both give "".
std::string header(SoupMessageHeaders* headers, std::string_view name) {
    if (headers == nullptr) return {};
    const char* value = soup_message_headers_get_one(headers, std::string(name).c_str());
    return value ? value : "";
}

// Reads at most limit + 1 bytes, so an oversized body is seen as such.
std::string read_body(WebKitURISchemeRequest* request) {
    // No body stream gives an empty body. Read errors are ignored: read holds however many bytes
    // arrived, and the buffer is trimmed to that.
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    if (stream == nullptr) return {};
    std::string body(kMaxRequestBytes + 1, '\0');
    gsize read = 0;
    g_input_stream_read_all(stream, body.data(), body.size(), &read, nullptr, nullptr);
    g_object_unref(stream);
    body.resize(read);
    return body;
}

// A null answer sends an empty body and no answer header, as the preflight does.
void respond(WebKitURISchemeRequest* request, const std::string& page_origin, guint status,
             const WireAnswer* answer) {
    const std::string body = answer ? answer->json : std::string();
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
    // Echoes the view's page origin, or "null" for an unknown view.
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", page_origin.c_str());
    soup_message_headers_append(headers, "Access-Control-Allow-Methods", "POST");
    const std::string allowed = "Content-Type, " + std::string(kCallbackHeader) + ", " +
                                std::string(kErrorHeader) + ", " + std::string(kInvokeKeyHeader);
    soup_message_headers_append(headers, "Access-Control-Allow-Headers", allowed.c_str());
    const std::string answer_header(kAnswerHeader);
    // Exposing the answer header lets page script read it; it carries "ok" or "error" whenever
    // there is an answer.
    soup_message_headers_append(headers, "Access-Control-Expose-Headers", answer_header.c_str());
    if (answer) {
        soup_message_headers_append(headers, answer_header.c_str(), answer->ok ? "ok" : "error");
    }
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

// The port builds the refusal's body, so a refusal also carries a WireAnswer.
void refuse(WebKitURISchemeRequest* request, const PageChannelPort& port,
            const std::string& page_origin, guint status, PostRefusal why,
            std::string_view encoded_command = {}) {
    const WireAnswer answer = port.refuse_post(why, encoded_command);
    respond(request, page_origin, status, &answer);
}

void on_ipc_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* channel = static_cast<ContextChannel*>(data);
    const auto found = channel->views.find(webkit_uri_scheme_request_get_web_view(request));
    if (found == channel->views.end()) {
        // An unknown view has no page origin or port of its own, so the context-wide port answers
        // with origin "null" and status 403.
        refuse(request, channel->port, "null", 403, PostRefusal::unknown_web_view);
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
        refuse(request, *view.port, view.page_origin, 405, PostRefusal::not_post);
        return;
    }

    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    std::string encoded = path ? path : "";
    // Drops the leading slash and percent-decodes the rest; a null result means decoding failed.
    if (encoded.starts_with('/')) encoded.erase(0, 1);
    char* decoded = g_uri_unescape_string(encoded.c_str(), nullptr);
    if (decoded == nullptr) {
        refuse(request, *view.port, view.page_origin, 400, PostRefusal::undecodable_command,
               encoded);
        return;
    }

    // Missing headers become empty strings; the receiver judges the content type, key and origin.
    PostedCommand command{.command = gfree_string(decoded),
                          .content_type = header(headers, "Content-Type"),
                          .body = read_body(request),
                          .invoke_key = header(headers, kInvokeKeyHeader),
                          .origin = header(headers, "Origin"),
                          .web_view = view.id};

    // The reference keeps the request alive until the port answers, which may be after this
    // handler returns. The last copy of the callback releases it. Every answer goes out with
    // status 200, whether it reports ok or error.
    std::shared_ptr<WebKitURISchemeRequest> held(
        static_cast<WebKitURISchemeRequest*>(g_object_ref(request)), g_object_unref);
    view.port->receive_post(std::move(command),
                            [held, page_origin = view.page_origin](WireAnswer answer) {
                                respond(held.get(), page_origin, 200, &answer);
                            });
}

}  // namespace

void register_ipc_scheme(WebKitWebContext* context, ContextChannel& channel) {
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, channel.ipc_scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security,
                                                                channel.ipc_scheme.c_str());
    // The channel is passed as user data with no destroy notify, so it must outlive the context's
    // use of the scheme.
    webkit_web_context_register_uri_scheme(context, channel.ipc_scheme.c_str(), on_ipc_request,
                                           &channel, nullptr);
}

}  // namespace kinetta
