#include "platform/linux/script_message_gtk.h"

#include "platform/linux/glib_text.h"

namespace kinetta {
namespace {

void reply_with(WebKitScriptMessageReply* reply, JSCContext* context, const WireAnswer& answer) {
    JSCValue* value = jsc_value_new_string(context, answer.json.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
}

// In UTF-16 units, read without copying the text out of the page. Its UTF-8
// form, which the limit counts, is never shorter.
double text_length(JSCValue* text) {
    JSCValue* length = jsc_value_object_get_property(text, "length");
    const double units = jsc_value_is_number(length) ? jsc_value_to_double(length) : 0;
    g_object_unref(length);
    return units;
}

gboolean on_channel_message(WebKitUserContentManager*, JSCValue* message,
                            WebKitScriptMessageReply* reply, gpointer data) {
    auto* view = static_cast<ViewChannel*>(data);
    JSCContext* context = jsc_value_get_context(message);
    // Copying a text of hundreds of megabytes takes seconds on this thread.
    if (jsc_value_is_string(message) &&
        text_length(message) > static_cast<double>(kMaxRequestBytes)) {
        reply_with(reply, context, view->port->refuse_oversized_message());
        return TRUE;
    }
    std::optional<std::string> text;
    if (jsc_value_is_string(message)) text = gfree_string(jsc_value_to_string(message));
    // The message channel does not say which document sent the message: the
    // web view's current page stands for it, and the invoke key (known only
    // to the top document) does the rest.
    const char* uri = webkit_web_view_get_uri(view->view);

    std::shared_ptr<WebKitScriptMessageReply> held(webkit_script_message_reply_ref(reply),
                                                   webkit_script_message_reply_unref);
    std::shared_ptr<JSCContext> held_context(static_cast<JSCContext*>(g_object_ref(context)),
                                             g_object_unref);
    view->port->receive_message(std::move(text), uri ? uri : "", view->id,
                                [held, held_context](WireAnswer answer) {
                                    reply_with(held.get(), held_context.get(), answer);
                                });
    return TRUE;
}

}  // namespace

void connect_script_messages(ViewChannel& view) {
    const std::string handler(kIpcMessageHandler);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        view.content_manager, handler.c_str(), nullptr);
    const std::string signal = "script-message-with-reply-received::" + handler;
    g_signal_connect(view.content_manager, signal.c_str(), G_CALLBACK(on_channel_message), &view);
}

}  // namespace kinetta
