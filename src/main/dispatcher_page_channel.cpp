/*
 * Adapts the dispatcher to two transports, posted commands and channel messages. Posted answers
 * carry the value's JSON text alone, while message answers wrap ok and value in one object.
 * Messages are checked in stages, text then envelope then origin and key through refusal, and only
 * then is the payload read. Web view registration and page loads pass straight to the dispatcher.
 */
#include "main/dispatcher_page_channel.h"

#include "main/command_texts.h"
#include "main/ipc_channel_message.h"
#include "main/ipc_json_text.h"
#include "main/ipc_origin.h"
#include "main/ipc_payload.h"
#include "main/page_scripts.h"

namespace kinetta {
namespace {

// The ok flag travels beside the text, so the body holds only the value.
WireAnswer posted_answer(const CommandAnswer& answer) {
    return {answer.ok, json_text(answer.value)};
}

// Both success and failure become an object with ok and value members, so the page reads the
// outcome from the text itself.
WireAnswer message_answer(const CommandAnswer& answer) {
    return {answer.ok, json_text({{"ok", answer.ok}, {"value", answer.value}})};
}

}  // namespace

std::vector<std::string> DispatcherPageChannel::page_scripts(std::string_view ipc_origin) const {
    return kinetta::page_scripts({dispatcher_.invoke_key().text(), std::string(ipc_origin)});
}

WebViewId DispatcherPageChannel::add_web_view(std::string page_origin, ScriptRunner run_script) {
    return dispatcher_.add_web_view(std::move(page_origin), std::move(run_script));
}

void DispatcherPageChannel::remove_web_view(WebViewId web_view) {
    dispatcher_.remove_web_view(web_view);
}

void DispatcherPageChannel::page_loaded(WebViewId web_view) { dispatcher_.page_loaded(web_view); }

void DispatcherPageChannel::receive_post(PostedCommand command, WireReply reply) {
    // The payload is parsed by content type here; origin and key are checked inside dispatch
    // afterwards.
    CommandRequest request{
        std::move(command.command), parse_command_payload(command.content_type, command.body),
        std::move(command.invoke_key), std::move(command.origin), command.web_view};
    dispatcher_.dispatch(std::move(request), [reply = std::move(reply)](CommandAnswer answer) {
        reply(posted_answer(answer));
    });
}

WireAnswer DispatcherPageChannel::refuse_post(PostRefusal why,
                                              std::string_view encoded_command) const {
    std::string text;
    switch (why) {
        case PostRefusal::unknown_web_view:
            text = kForeignOriginText;
            break;
        case PostRefusal::not_post:
            text = kNotPostText;
            break;
        case PostRefusal::undecodable_command:
            // A command name that could not be decoded is answered as not found, quoting the
            // encoded name.
            text = not_found_text(encoded_command);
            break;
    }
    return posted_answer(CommandAnswer::failure(std::move(text)));
}

void DispatcherPageChannel::receive_message(std::optional<std::string> text,
                                            std::string_view page_uri, WebViewId web_view,
                                            WireReply reply) {
    // Every refusal uses the message shape, so the page reads it like a failed command.
    auto refuse = [&reply](std::string why) {
        reply(message_answer(CommandAnswer::failure(std::move(why))));
    };
    if (!text) return refuse(std::string(kArgumentsNotJsonText));
    // Size, origin and key before the arguments: a message that fails them
    // costs no more than its envelope.
    auto envelope = read_channel_envelope(*text);
    if (!envelope) return refuse(envelope.error());
    // The origin comes from the page URI the transport reports, not from the message.
    std::string origin = origin_of_uri(page_uri);
    if (auto refused = dispatcher_.refusal(web_view, origin, envelope.value().invoke_key)) {
        return refuse(std::move(*refused));
    }
    auto payload = read_channel_payload(*text);
    if (!payload) return refuse(payload.error());
    // dispatch checks origin and key again with these same values, so this request passes that
    // check.
    CommandRequest request{std::move(envelope.value().command), std::move(payload).value(),
                           std::move(envelope.value().invoke_key), std::move(origin), web_view};
    dispatcher_.dispatch(std::move(request), [reply = std::move(reply)](CommandAnswer answer) {
        reply(message_answer(answer));
    });
}

WireAnswer DispatcherPageChannel::refuse_oversized_message() const {
    return message_answer(CommandAnswer::failure(std::string(kArgumentsTooLargeText)));
}

}  // namespace kinetta
