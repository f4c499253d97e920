// The real bridge inside WebKitGTK: a page of its own scheme calls commands
// through hostBridge, gets their answers and the channel's texts, and
// receives an event emitted from another thread. A second page whose policy
// blocks the POST transport reaches the host through the message channel.

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "main/dispatcher.h"
#include "main/dispatcher_page_channel.h"
#include "main/page_scripts.h"
#include "platform/linux/glib_main_loop.h"
#include "platform/linux/page_channel_gtk.h"
#include "platform/linux/page_script_injection_gtk.h"
#include "platform/linux/thread_pool_task_runner.h"

namespace kinetta {
namespace {

using Json = nlohmann::json;

// This scheme is served by serve below and registered as secure and CORS-enabled on the test's web
// context.
constexpr const char* kScheme = "kinettatest";
constexpr const char* kOrigin = "kinettatest://app";

// Runs the page's checks; each phase reports its results in the title.
constexpr const char* kPageScript = R"JS(
const bridge = window.hostBridge;
const results = {};

async function rejection(promise) {
  try { await promise; return "resolved"; } catch (e) { return e instanceof Error ? e.message : "not an Error"; }
}

async function outcome(promise) {
  try { return { value: await promise }; } catch (e) { return { error: e.message }; }
}

async function listen(event, handler) {
  const handlerId = bridge.transformCallback(handler);
  const id = await bridge.invoke("plugin:event|listen", { event, target: { kind: "Any" }, handler: handlerId });
  return async () => {
    bridge.hostEventRegistry.remove(event, id);
    await bridge.invoke("plugin:event|unlisten", { event, eventId: id });
  };
}

async function run() {
  results.bridge = typeof bridge.invoke;
  results.permission = Notification.permission;
  try { Notification.permission = "denied"; } catch (e) { results.readonly = e.message; }
  results.requested = await Notification.requestPermission();

  const received = [];
  let delivered;
  const bothDelivered = new Promise((resolve) => { delivered = resolve; });
  const record = (name) => (e) => {
    received.push({ name, event: e.event, id: e.id, payload: e.payload });
    if (received.length === 2) delivered();
  };
  const unlistenA = await listen("knt-reminder-due", record("a"));
  await listen("knt-reminder-due", record("b"));

  results.schedule = await bridge.invoke("schedule_reminder",
      { dueMs: 1, title: "Stretch", body: "Up", sound: false, confirmation: "tok-1" });
  await bothDelivered;
  results.received = received.sort((x, y) => x.name.localeCompare(y.name));
  await unlistenA();

  results.voice = await bridge.invoke("prepare_reminder_voice", { text: "Time to move" });
  results.notFound = await rejection(bridge.invoke("Schedule_Reminder"));
  results.missing = await rejection(bridge.invoke("schedule_reminder", { body: "b", sound: true }));
  results.bytes = await rejection(bridge.invoke("confirm_reminder", new Uint8Array([1, 2])));
  results.notify = await rejection(bridge.invoke("plugin:notification|notify", { options: {} }));
  const huge = { blob: "x".repeat(2 * 1024 * 1024) };
  let deep = {};
  for (let i = 0; i < 100; i++) deep = { d: deep };
  results.stopHuge = await outcome(bridge.invoke("stop_reminder_voice", huge));
  results.stopDeep = await bridge.invoke("stop_reminder_voice", deep);
  results.scheduleHuge = await rejection(bridge.invoke("schedule_reminder", huge));
  if (location.pathname === "/index.html") {
    const unkeyed = await fetch("ipc://localhost/stop_reminder_voice",
        { method: "POST", body: "{}", headers: { "Content-Type": "application/json" } });
    results.unkeyed = await unkeyed.text();
  } else {
    // Straight to the handler, as a page script that skips the bridge would.
    const channel = window.webkit.messageHandlers.kinettaIpc;
    const post = async (message) => JSON.parse(await channel.postMessage(JSON.stringify(message)));
    results.directHuge = await post({ cmd: "stop_reminder_voice", invokeKey: "",
                                      payload: "x".repeat(8 * 1024 * 1024) });
    results.directUnkeyed = await post({ cmd: "stop_reminder_voice", invokeKey: "",
                                         payload: [256], raw: true });
  }
}

run().catch((e) => { results.failure = String(e && e.stack || e); })
     .finally(() => { document.title = "done " + JSON.stringify(results); });
)JS";

// Answers the commands the page calls and records what the test checks afterwards; the page script
// calls neither google_sign_in nor preview_reminder_voice.
class PageCommands final : public ProgramCommands {
  public:
    // Set after the Dispatcher is built, because the Dispatcher itself takes these commands;
    // schedule_reminder dereferences it.
    Dispatcher* dispatcher = nullptr;
    std::string scheduled_title;
    bool prepared_off_main_thread = false;
    // Taken when the object is built on the test's thread, which is also the thread that runs the
    // GLib main loop.
    std::thread::id main_thread = std::this_thread::get_id();

    Result<Json> google_sign_in() override { return make_error("unused"); }
    Result<Json> confirm_reminder(const std::string&, bool) override { return true; }
    Result<Json> schedule_reminder(const ScheduleReminderArguments& arguments) override {
        scheduled_title = arguments.title;
        // The reminder thread emits while the page waits; here it falls due at once.
        std::thread([events = &dispatcher->events(), token = *arguments.confirmation] {
            events->emit("knt-reminder-due", token);
        }).detach();
        return nullptr;
    }
    Result<Json> stop_reminder_voice() override { return nullptr; }
    Result<Json> prepare_reminder_voice(const std::string& text) override {
        // True only when the Dispatcher ran this command on a thread other than the one that built
        // this object.
        prepared_off_main_thread = std::this_thread::get_id() != main_thread;
        // Returns cafe.wav only for the exact text the page sends, so the page's voice result
        // proves the argument arrived intact.
        return text == "Time to move" ? Json("cafe.wav") : Json("wrong text");
    }
    Result<Json> preview_reminder_voice(const std::string&) override { return nullptr; }
};

// The program's port, passing on everything, that notes the longest message
// text taken out of the page: an oversized one must be refused before that.
class MessageMeasuringPort final : public PageChannelPort {
  public:
    explicit MessageMeasuringPort(PageChannelPort& port) : port_(port) {}
    std::size_t longest_message = 0;

    std::vector<std::string> page_scripts(std::string_view ipc_origin) const override {
        return port_.page_scripts(ipc_origin);
    }
    WebViewId add_web_view(std::string page_origin, ScriptRunner run_script) override {
        return port_.add_web_view(std::move(page_origin), std::move(run_script));
    }
    void remove_web_view(WebViewId web_view) override { port_.remove_web_view(web_view); }
    void page_loaded(WebViewId web_view) override { port_.page_loaded(web_view); }
    void receive_post(PostedCommand command, WireReply reply) override {
        port_.receive_post(std::move(command), std::move(reply));
    }
    WireAnswer refuse_post(PostRefusal why, std::string_view encoded_command) const override {
        return port_.refuse_post(why, encoded_command);
    }
    void receive_message(std::optional<std::string> text, std::string_view page_uri,
                         WebViewId web_view, WireReply reply) override {
        // Measures the text as the program received it. The fallback page's 8 MiB message has to
        // be refused before reaching here, so the longest text seen stays within kMaxRequestBytes.
        if (text) longest_message = std::max(longest_message, text->size());
        port_.receive_message(std::move(text), page_uri, web_view, std::move(reply));
    }
    WireAnswer refuse_oversized_message() const override {
        return port_.refuse_oversized_message();
    }

  private:
    PageChannelPort& port_;
};

// The title starts as "loading", so run_page ignores it until the script writes "done ...".
std::string page_html(const std::string& script) {
    return "<!doctype html><html><head><title>loading</title><script src=\"/" + script +
           "\"></script></head><body></body></html>";
}

// Serves the three files of the test scheme; any other path gets an empty body with status 404.
void serve(WebKitURISchemeRequest* request, gpointer) {
    const std::string path = webkit_uri_scheme_request_get_path(request);
    // index.html admits the ipc scheme like the program's policy; fallback.html
    // blocks it, so the bridge must switch to the message channel.
    const std::map<std::string, std::pair<std::string, std::string>> files = {
        {"/index.html", {"text/html", page_html("test.js")}},
        {"/fallback.html", {"text/html", page_html("test.js")}},
        {"/test.js", {"text/javascript", kPageScript}},
    };
    const auto found = files.find(path);
    const std::string body = found == files.end() ? "" : found->second.second;
    // g_strdup gives the stream its own copy, freed with g_free, because body is destroyed when
    // serve returns.
    GInputStream* stream = g_memory_input_stream_new_from_data(
        g_strdup(body.c_str()), static_cast<gssize>(body.size()), g_free);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, body.size());
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(response, found == files.end() ? 404 : 200, nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    if (found != files.end()) {
        soup_message_headers_append(headers, "Content-Type", found->second.first.c_str());
    }
    // The connect-src list is the only difference between the two pages' responses.
    const std::string connect = path == "/fallback.html" ? "'self'" : "ipc: ipc://localhost";
    const std::string policy = "default-src 'self'; script-src 'self'; connect-src " + connect;
    soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

struct PageRun {
    GMainLoop* loop;
    std::string title;
};

// Loads the page and runs the main loop until the page reports.
Json run_page(WebKitWebView* view, const std::string& page) {
    // Runs a main loop until either the title handler sees a title starting with "done " or a
    // 60-second timeout quits the loop.
    PageRun run{g_main_loop_new(nullptr, FALSE), ""};
    const gulong handler = g_signal_connect(
        view, "notify::title", G_CALLBACK(+[](WebKitWebView* v, GParamSpec*, gpointer data) {
            auto* r = static_cast<PageRun*>(data);
            const char* title = webkit_web_view_get_title(v);
            if (title && std::string(title).starts_with("done ")) {
                r->title = title;
                g_main_loop_quit(r->loop);
            }
        }),
        &run);
    // A safety net against a page that never reports; not a timing assertion.
    const guint timeout = g_timeout_add_seconds(
        60,
        [](gpointer loop) {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        run.loop);
    webkit_web_view_load_uri(view, (std::string(kOrigin) + page).c_str());
    g_main_loop_run(run.loop);
    g_signal_handler_disconnect(view, handler);
    // The timeout is removed only if the page reported. When it fired, it already removed itself
    // by returning G_SOURCE_REMOVE, so removing that id again would refer to a source that no
    // longer exists.
    if (!run.title.empty()) g_source_remove(timeout);
    g_main_loop_unref(run.loop);
    if (run.title.empty()) return Json{{"failure", "the page did not report"}};
    // substr(5) drops the "done " prefix, leaving the JSON the script built.
    return Json::parse(run.title.substr(5));
}

TEST(PageChannelInWebKit, PageInvokesCommandsAndReceivesEventsFromAnotherThread) {
    // GTK is initialized before any web view is created.
    gtk_init(nullptr, nullptr);
    PageCommands commands;
    ThreadPoolTaskRunner tasks;
    GlibMainLoop main_loop;
    // Requests the page sends straight to the host with an empty key are refused with "Invalid
    // invoke key".
    Dispatcher dispatcher(commands, tasks, main_loop, InvokeKey::from_bytes({9, 8, 7, 6}));
    commands.dispatcher = &dispatcher;

    // The context is ephemeral, so nothing the page stores carries over to another run.
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
    webkit_web_context_register_uri_scheme(context, kScheme, serve, nullptr, nullptr);
    WebKitUserContentManager* content_manager = webkit_user_content_manager_new();
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", content_manager, nullptr));
    // Sinks the floating reference so the test owns the view until its g_object_unref at the end.
    g_object_ref_sink(view);
    DispatcherPageChannel program_port(dispatcher);
    // The channel reaches the program's port only through the measuring wrapper, so every message
    // text from the page is measured first.
    MessageMeasuringPort page_channel(program_port);
    attach_page_channel(context, content_manager, view, {kOrigin, "ipc", "ipc://localhost"},
                        page_channel);

    const std::string missing_title =
        "invalid args `title` for command `schedule_reminder`: command schedule_reminder "
        "missing required key title";
    const std::string bytes_payload =
        "invalid args `confirmation` for command `confirm_reminder`: command confirm_reminder "
        "expected a value for key confirmation but the IPC call used a bytes payload";

    // Both pages load in the same view. scheduled_title is cleared first so the second page cannot
    // pass on the value left by the first.
    for (const std::string page : {"/index.html", "/fallback.html"}) {
        SCOPED_TRACE(page);
        commands.scheduled_title.clear();
        const Json results = run_page(view, page);
        ASSERT_FALSE(results.contains("failure")) << results.dump(2);
        EXPECT_EQ(results["bridge"], "function");
        // Notification permission reads as granted, cannot be assigned, and requestPermission also
        // answers granted.
        EXPECT_EQ(results["permission"], "granted");
        EXPECT_EQ(results["readonly"], "Readonly property");
        EXPECT_EQ(results["requested"], "granted");
        EXPECT_EQ(results["schedule"], nullptr);
        EXPECT_EQ(commands.scheduled_title, "Stretch");

        // The script sorted the events by listener name, so received[0] came from listener a. Both
        // events carry the confirmation token but have different ids.
        const Json& received = results["received"];
        ASSERT_EQ(received.size(), 2u) << received.dump();
        for (const Json& event : received) {
            EXPECT_EQ(event["event"], "knt-reminder-due");
            EXPECT_EQ(event["payload"], "tok-1");
            EXPECT_TRUE(event["id"].is_number_unsigned());
        }
        EXPECT_NE(received[0]["id"], received[1]["id"]);

        EXPECT_EQ(results["voice"], "cafe.wav");
        EXPECT_TRUE(commands.prepared_off_main_thread);
        // Command names are case-sensitive, and plugin commands outside the allowed set are
        // refused by name.
        EXPECT_EQ(results["notFound"], "Command Schedule_Reminder not found");
        EXPECT_EQ(results["missing"], missing_title);
        EXPECT_EQ(results["bytes"], bytes_payload);
        EXPECT_EQ(results["notify"], "Command plugin:notification|notify not allowed");
        // The one command that reads no argument answers whatever it is
        // sent, but a message over the limit is refused before it is read.
        if (page == "/index.html") {
            EXPECT_EQ(results["stopHuge"], (Json{{"value", nullptr}}));
        } else {
            EXPECT_EQ(results["stopHuge"], (Json{{"error", "Command arguments are too large"}}));
            // Messages sent straight to the handler are refused both for their size and for the
            // empty invoke key.
            EXPECT_EQ(results["directHuge"],
                      (Json{{"ok", false}, {"value", "Command arguments are too large"}}));
            EXPECT_EQ(results["directUnkeyed"],
                      (Json{{"ok", false}, {"value", "Invalid invoke key"}}));
            // Refused while the text was still in the page, not after a copy.
            EXPECT_LE(page_channel.longest_message, kMaxRequestBytes);
        }
        // Nesting objects 100 levels deep does not stop a command that reads no argument.
        EXPECT_EQ(results["stopDeep"], nullptr);
        // schedule_reminder reads its arguments, so its 2 MiB payload is refused on both pages.
        EXPECT_EQ(results["scheduleHuge"], "Command arguments are too large");
        // The POST transport itself is open to the page, but not without the key.
        if (page == "/index.html") EXPECT_EQ(results["unkeyed"], "\"Invalid invoke key\"");
    }

    g_object_unref(view);
    g_object_unref(content_manager);
    g_object_unref(context);
}

// Each injected script gets one CSP source of the form 'sha256-...='. A SHA-256 is 32 bytes, which
// padded base64 writes as 11 groups of 4: 44 characters ending in '='.
TEST(PageScriptHashes, AreOneSha256SourcePerInjectedScriptAndFollowTheKey) {
    const auto sources = page_script_hash_sources(page_scripts({"key-one", "ipc://localhost"}));
    ASSERT_EQ(sources.size(), page_scripts({"key-one", "ipc://localhost"}).size());
    for (const std::string& source : sources) {
        EXPECT_TRUE(source.starts_with("'sha256-") && source.ends_with("='")) << source;
        EXPECT_EQ(source.size(), std::string("'sha256-'").size() + 44) << source;
    }
    const auto other_key = page_script_hash_sources(page_scripts({"key-two", "ipc://localhost"}));
    // The first script carries the invoke key, so changing the key changes its hash.
    EXPECT_NE(sources[0], other_key[0]);
    EXPECT_EQ(sources[1], other_key[1]) << "the notification script carries no key";
}

}  // namespace
}  // namespace kinetta
