// The page-command channel as the page meets it: requests in, exact answers
// out, and the program commands called only when every argument was read.

#include "main/dispatcher.h"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "voice/voice_texts.h"

namespace kinetta {
namespace {

using Json = nlohmann::json;

// The origin used by every request and web view in these tests.
constexpr const char* kOrigin = "kinetta://localhost";

// Guards its queue with a mutex because emit posts from another thread in the host event tests.
class QueuedMainLoop final : public MainLoop {
  public:
    void post(std::function<void()> work) override {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
    }
    // Releases the lock before each item runs, so work that posts more work does not deadlock, and
    // that work is also run in this same call.
    void run_all() {
        for (;;) {
            std::function<void()> next;
            {
                std::lock_guard lock(mutex_);
                if (work_.empty()) return;
                next = std::move(work_.front());
                work_.pop_front();
            }
            next();
        }
    }

  private:
    std::mutex mutex_;
    std::deque<std::function<void()>> work_;
};

// Keeps spawned tasks until run_all, so a test can check the state between dispatch, task and main
// loop.
class QueuedTaskRunner final : public TaskRunner {
  public:
    Status spawn(std::function<void()> task) override {
        if (refuses) return make_error("Resource temporarily unavailable");
        tasks.push_back(std::move(task));
        return ok_status();
    }
    // Moves the list out first, so tasks spawned while these run are kept for a later call instead
    // of joining this pass.
    void run_all() {
        auto pending = std::move(tasks);
        tasks.clear();
        for (auto& task : pending) task();
    }
    std::vector<std::function<void()>> tasks;
    bool refuses = false;  // as when no thread can be started
};

// Records each call with the arguments it received and answers what it was told.
class RecordingCommands final : public ProgramCommands {
  public:
    Result<Json> google_sign_in() override { return record("google_sign_in", nullptr, "id-token"); }
    Result<Json> confirm_reminder(const std::string& confirmation, bool allow) override {
        return record("confirm_reminder", {{"confirmation", confirmation}, {"allow", allow}}, true);
    }
    Result<Json> schedule_reminder(const ScheduleReminderArguments& a) override {
        Json args = {{"title", a.title}, {"body", a.body}, {"sound", a.sound}};
        // Optional fields are recorded as JSON null when absent, so called_with can compare a
        // missing field and a null one alike.
        args["dueMs"] = a.due_ms ? Json(*a.due_ms) : Json(nullptr);
        args["voiceFile"] = a.voice_file ? Json(*a.voice_file) : Json(nullptr);
        args["confirmation"] = a.confirmation ? Json(*a.confirmation) : Json(nullptr);
        return record("schedule_reminder", args, nullptr);
    }
    Result<Json> stop_reminder_voice() override { return record("stop_reminder_voice", nullptr); }
    Result<Json> prepare_reminder_voice(const std::string& text) override {
        return record("prepare_reminder_voice", {{"text", text}}, "voice.wav");
    }
    Result<Json> preview_reminder_voice(const std::string& file_name) override {
        return record("preview_reminder_voice", {{"fileName", file_name}}, nullptr);
    }

    std::optional<std::string> failure;  // answered instead of the value when set
    std::vector<std::pair<std::string, Json>> calls;

  private:
    // Each call is recorded before failure is checked, so a command made to fail still shows in
    // calls.
    Result<Json> record(const std::string& name, Json args, Json value = nullptr) {
        calls.emplace_back(name, std::move(args));
        if (failure) return make_error(*failure);
        return value;
    }
};

}  // namespace

// Lets gtest print a failed comparison as ok or error followed by the dumped value.
void PrintTo(const CommandAnswer& answer, std::ostream* out) {
    *out << (answer.ok ? "ok " : "error ") << answer.value.dump();
}

namespace {

// The channel captures this Answers object. It must outlive any answer the dispatcher delivers
// later from the main loop.
struct Answers {
    std::vector<CommandAnswer> received;
    AnswerChannel channel() {
        return [this](CommandAnswer answer) { received.push_back(std::move(answer)); };
    }
};

std::string grave(const std::string& text) { return "`" + text + "`"; }

// Builds the dispatcher's argument error: invalid("c", "k", "d") gives "invalid args `k` for
// command `c`: d".
std::string invalid(const std::string& command, const std::string& key, const std::string& detail) {
    return "invalid args " + grave(key) + " for command " + grave(command) + ": " + detail;
}

class DispatcherTest : public ::testing::Test {
  protected:
    // The key is built from fixed bytes. The one view registered here collects every script the
    // dispatcher sends into scripts_.
    DispatcherTest()
        : dispatcher_(commands_, tasks_, main_loop_, InvokeKey::from_bytes({1, 2, 3})) {
        view_ = dispatcher_.add_web_view(
            kOrigin, [this](const std::string& script) { scripts_.push_back(script); });
    }

    // By default the request passes the key, origin and web view checks. Tests then break one
    // field at a time.
    CommandRequest request(const std::string& command, CommandPayload payload = Json::object()) {
        CommandRequest r;
        r.command = command;
        r.payload = std::move(payload);
        r.invoke_key = dispatcher_.invoke_key().text();
        r.origin = kOrigin;
        r.web_view = view_;
        return r;
    }

    // The one answer the request received before any task or queued work ran.
    std::optional<CommandAnswer> dispatch_now(CommandRequest r) {
        Answers answers;
        dispatcher_.dispatch(std::move(r), answers.channel());
        // A dispatch answers at most once before returning. A task command answers nothing yet,
        // and this gives nullopt.
        EXPECT_LE(answers.received.size(), 1u);
        if (answers.received.empty()) return std::nullopt;
        return answers.received.front();
    }

    // Declared before dispatcher_, which holds references to them, so they are built first and
    // destroyed last.
    RecordingCommands commands_;
    QueuedTaskRunner tasks_;
    QueuedMainLoop main_loop_;
    Dispatcher dispatcher_;
    WebViewId view_;
    std::vector<std::string> scripts_;
};

CommandAnswer ok(Json value) { return CommandAnswer::success(std::move(value)); }
CommandAnswer error(std::string text) { return CommandAnswer::failure(std::move(text)); }

// dueMs has a fraction, which shows it is read as a double. Each other field has the type the
// command accepts.
const Json kFullSchedule = {{"dueMs", 1700000000000.5}, {"title", "Stretch"},
                            {"body", "Reach up"},       {"sound", true},
                            {"voiceFile", "a.wav"},     {"confirmation", "tok"}};

// Takes base by value, so kFullSchedule itself stays unchanged. without does the same.
Json with(Json base, const std::string& key, Json value) {
    base[key] = std::move(value);
    return base;
}

Json without(Json base, const std::string& key) {
    base.erase(key);
    return base;
}

struct InlineCase {
    std::string behaviour;
    std::string command;
    CommandPayload payload;
    CommandAnswer expected;
    std::optional<Json> called_with;  // none: the command must not run
};

TEST_F(DispatcherTest, InlineCommandsAnswerExactlyAndRunOnlyWithReadableArguments) {
    const std::string schedule = "schedule_reminder";
    // The cases fix the order in which arguments are read. A bytes payload reports dueMs, while a
    // missing title is reported ahead of body. An array has no members, so its first missing key
    // is title. A missing dueMs and a null dueMs reach the command alike. stop_reminder_voice runs
    // whatever payload it gets, even an unreadable one.
    const std::vector<InlineCase> cases = {
        {"stop with no arguments", "stop_reminder_voice", Json::object(), ok(nullptr),
         Json(nullptr)},
        {"stop ignores arguments", "stop_reminder_voice", Json{{"x", 1}}, ok(nullptr),
         Json(nullptr)},
        {"stop ignores a bytes payload", "stop_reminder_voice", RawBytes{1, 2}, ok(nullptr),
         Json(nullptr)},
        {"stop ignores arguments too large to read", "stop_reminder_voice",
         UnreadablePayload{"Command arguments are too large"}, ok(nullptr), Json(nullptr)},
        {"stop ignores arguments too deep to read", "stop_reminder_voice",
         UnreadablePayload{"Command arguments are not valid JSON"}, ok(nullptr), Json(nullptr)},
        {"schedule with arguments too large to read", schedule,
         UnreadablePayload{"Command arguments are too large"},
         error("Command arguments are too large"), std::nullopt},
        {"schedule with every argument", schedule, kFullSchedule, ok(nullptr), kFullSchedule},
        {"integer dueMs reads as the same value", schedule,
         with(kFullSchedule, "dueMs", 1700000000000), ok(nullptr),
         with(kFullSchedule, "dueMs", 1700000000000.0)},
        {"dueMs null cancels", schedule, with(kFullSchedule, "dueMs", nullptr), ok(nullptr),
         with(kFullSchedule, "dueMs", nullptr)},
        {"dueMs missing cancels", schedule, without(kFullSchedule, "dueMs"), ok(nullptr),
         with(kFullSchedule, "dueMs", nullptr)},
        {"voiceFile null and confirmation missing read as none", schedule,
         without(with(kFullSchedule, "voiceFile", nullptr), "confirmation"), ok(nullptr),
         with(with(kFullSchedule, "voiceFile", nullptr), "confirmation", nullptr)},
        {"dueMs as text", schedule, with(kFullSchedule, "dueMs", "1700000000000"),
         error(invalid(schedule, "dueMs",
                       "invalid type: string \"1700000000000\", expected a number")),
         std::nullopt},
        {"title missing", schedule, without(kFullSchedule, "title"),
         error(invalid(schedule, "title", "command schedule_reminder missing required key title")),
         std::nullopt},
        {"title null", schedule, with(kFullSchedule, "title", nullptr),
         error(invalid(schedule, "title", "invalid type: null, expected a string")), std::nullopt},
        {"sound as a number", schedule, with(kFullSchedule, "sound", 1),
         error(invalid(schedule, "sound", "invalid type: integer 1, expected a boolean")),
         std::nullopt},
        {"voiceFile as an object", schedule, with(kFullSchedule, "voiceFile", Json::object()),
         error(invalid(schedule, "voiceFile", "invalid type: an object, expected a string")),
         std::nullopt},
        {"the first unreadable argument is the one reported", schedule,
         without(without(kFullSchedule, "title"), "body"),
         error(invalid(schedule, "title", "command schedule_reminder missing required key title")),
         std::nullopt},
        {"arguments that are not an object have no members", schedule, Json::array({1, 2}),
         error(invalid(schedule, "title", "command schedule_reminder missing required key title")),
         std::nullopt},
        {"a bytes payload", schedule, RawBytes{1, 2, 3},
         error(invalid(schedule, "dueMs",
                       "command schedule_reminder expected a value for key dueMs but the IPC "
                       "call used a bytes payload")),
         std::nullopt},
        {"preview with a file name", "preview_reminder_voice", Json{{"fileName", "a.wav"}},
         ok(nullptr), Json{{"fileName", "a.wav"}}},
        {"preview with fileName as an array", "preview_reminder_voice",
         Json{{"fileName", Json::array()}},
         error(invalid("preview_reminder_voice", "fileName",
                       "invalid type: an array, expected a string")),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        commands_.calls.clear();
        // Each case reports only its own call, since calls is cleared first.
        EXPECT_EQ(dispatch_now(request(c.command, c.payload)), c.expected);
        if (c.called_with) {
            ASSERT_EQ(commands_.calls.size(), 1u);
            EXPECT_EQ(commands_.calls[0].first, c.command);
            EXPECT_EQ(commands_.calls[0].second, *c.called_with);
        } else {
            EXPECT_TRUE(commands_.calls.empty());
        }
    }
    // Every case above answered inline: nothing was handed to the task runner.
    EXPECT_TRUE(tasks_.tasks.empty());
}

// Matching is exact and case-sensitive, and the name is put into the text as given, so a trailing
// space shows as two spaces. Plugin names outside the offered set are "not allowed", where other
// names are "not found".
TEST_F(DispatcherTest, NamesThatAreNotOfferedAreRefusedWithoutRunningAnything) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Schedule_Reminder", "Command Schedule_Reminder not found"},
        {"SCHEDULE_REMINDER", "Command SCHEDULE_REMINDER not found"},
        {"schedule_reminded", "Command schedule_reminded not found"},
        {"prepare_reminder_voicE", "Command prepare_reminder_voicE not found"},
        {"google_sign_ix", "Command google_sign_ix not found"},
        {"schedule_reminder ", "Command schedule_reminder  not found"},
        {"", "Command  not found"},
        {"plugin:event|emit", "Command plugin:event|emit not allowed"},
        {"plugin:event|emit_to", "Command plugin:event|emit_to not allowed"},
        {"plugin:notification|notify", "Command plugin:notification|notify not allowed"},
        {"plugin:window|close", "Command plugin:window|close not allowed"},
        {"plugin:event|LISTEN", "Command plugin:event|LISTEN not allowed"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        // kFullSchedule is sent with each name, so a readable payload is refused on the name
        // alone.
        EXPECT_EQ(dispatch_now(request(name, kFullSchedule)), error(text));
    }
    EXPECT_TRUE(commands_.calls.empty());
    EXPECT_TRUE(tasks_.tasks.empty());
}

// The command's failure reaches the page as its text, unchanged.
TEST_F(DispatcherTest, CommandFailureReachesThePageAsItsText) {
    commands_.failure = "Reminder is too long";
    EXPECT_EQ(dispatch_now(request("schedule_reminder", kFullSchedule)),
              error("Reminder is too long"));
}

// Each may wait on something outside the program (confirm_reminder on the
// notification service): the main thread only hands it over.
TEST_F(DispatcherTest, TaskCommandsReadArgumentsOnTheTaskAndAnswerOnTheMainLoop) {
    // runs says whether the command itself is called once its arguments are read on the task. An
    // argument error is still answered through the main loop.
    struct TaskCase {
        std::string command;
        Json payload;
        CommandAnswer expected;
        bool runs;
    };
    const std::string confirm = "confirm_reminder";
    const std::vector<TaskCase> cases = {
        {confirm, {{"confirmation", "tok"}, {"allow", false}}, ok(true), true},
        {confirm,
         {{"confirmation", "tok"}},
         error(invalid(confirm, "allow", "command confirm_reminder missing required key allow")),
         false},
        {confirm,
         {{"confirmation", "tok"}, {"allow", "true"}},
         error(invalid(confirm, "allow", "invalid type: string \"true\", expected a boolean")),
         false},
        {confirm,
         {{"confirmation", 1.5}, {"allow", true}},
         error(invalid(confirm, "confirmation", "invalid type: number 1.5, expected a string")),
         false},
        {"prepare_reminder_voice", {{"text", "Time to move"}}, ok("voice.wav"), true},
        {"prepare_reminder_voice", Json::object(),
         error(invalid("prepare_reminder_voice", "text",
                       "command prepare_reminder_voice missing required key text")),
         false},
        {"google_sign_in", {{"anything", 1}}, ok("id-token"), true},
    };
    // Each case walks the three stages in turn: dispatch, then the task, then the main loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        commands_.calls.clear();
        Answers answers;
        dispatcher_.dispatch(request(c.command, c.payload), answers.channel());
        EXPECT_TRUE(answers.received.empty());
        ASSERT_EQ(tasks_.tasks.size(), 1u);
        // Even the argument check waits for the task: a bad payload spawns a task too.
        EXPECT_TRUE(commands_.calls.empty()) << "nothing runs on the main thread";

        tasks_.run_all();
        EXPECT_EQ(commands_.calls.size(), c.runs ? 1u : 0u);
        EXPECT_TRUE(answers.received.empty()) << "answers wait for the main loop";

        main_loop_.run_all();
        ASSERT_EQ(answers.received.size(), 1u);
        EXPECT_EQ(answers.received[0], c.expected);
    }
}

// When spawn fails, each task command answers inline with its own text. For confirm_reminder that
// text is the spawn error wrapped in "failed to spawn thread: ".
TEST_F(DispatcherTest, ATaskThatGetsNoThreadIsAnsweredAtOnceWithTheCommandsFailureText) {
    tasks_.refuses = true;
    const std::vector<std::pair<std::string, CommandAnswer>> cases = {
        {"prepare_reminder_voice", error(voice_texts::speech_failed)},
        {"google_sign_in", error("Unable to start Google sign-in. Please try again.")},
        // The reminder state is fine: the answer names what failed.
        {"confirm_reminder", error("failed to spawn thread: Resource temporarily unavailable")},
    };
    for (const auto& [command, expected] : cases) {
        SCOPED_TRACE(command);
        // The same payload goes to all three, and it is not valid for confirm_reminder. The spawn
        // failure is answered before any argument is read.
        EXPECT_EQ(dispatch_now(request(command, Json{{"text", "Time to move"}})), expected);
    }
    // Draining the loop shows that no late command call follows the refusal.
    main_loop_.run_all();
    EXPECT_TRUE(commands_.calls.empty());
}

TEST_F(DispatcherTest, RequestsWithoutThePageKeyOrFromAnotherOriginAreRefused) {
    auto wrong_key = request("stop_reminder_voice");
    // Changes the first character to a different letter, so the key keeps its length but no longer
    // matches.
    wrong_key.invoke_key[0] = wrong_key.invoke_key[0] == 'a' ? 'b' : 'a';
    auto no_key = request("stop_reminder_voice");
    no_key.invoke_key.clear();
    auto longer_key = request("stop_reminder_voice");
    // A key that begins with the right one but is longer is refused, so the whole text must match.
    longer_key.invoke_key += "x";
    auto other_origin = request("stop_reminder_voice");
    other_origin.origin = "https://example.com";
    auto no_origin = request("stop_reminder_voice");
    no_origin.origin.clear();
    auto unknown_view = request("stop_reminder_voice");
    // This id names no registered web view. The answer is the same as for a foreign origin.
    unknown_view.web_view = view_ + 100;
    // listen is held to the key as well, before its arguments are read.
    auto wrong_key_listen =
        request("plugin:event|listen", Json{{"event", "knt-reminder-due"}, {"handler", 1}});
    wrong_key_listen.invoke_key.clear();

    EXPECT_EQ(dispatch_now(wrong_key), error("Invalid invoke key"));
    EXPECT_EQ(dispatch_now(no_key), error("Invalid invoke key"));
    EXPECT_EQ(dispatch_now(longer_key), error("Invalid invoke key"));
    EXPECT_EQ(dispatch_now(wrong_key_listen), error("Invalid invoke key"));
    const auto refused = error("Requests from this origin are not allowed");
    EXPECT_EQ(dispatch_now(other_origin), refused);
    EXPECT_EQ(dispatch_now(no_origin), refused);
    EXPECT_EQ(dispatch_now(unknown_view), refused);
    EXPECT_TRUE(commands_.calls.empty());
    // No refused request left a script in the page.
    EXPECT_TRUE(scripts_.empty());
}

TEST_F(DispatcherTest, NotificationPermissionIsGranted) {
    // The permission request answers "granted" without a task.
    EXPECT_EQ(dispatch_now(request("plugin:notification|request_permission")), ok("granted"));
}

// Host events: listeners recorded per web view, emission queued from any
// thread and delivered to every web view that listens.
class HostEventsTest : public DispatcherTest {
  protected:
    // Registers a listener from the given view with target kind Any. It returns the id the
    // dispatcher answered, or null JSON when there was no successful answer.
    Json listen(WebViewId view, const std::string& event, std::uint32_t handler) {
        auto r =
            request("plugin:event|listen",
                    Json{{"event", event}, {"target", {{"kind", "Any"}}}, {"handler", handler}});
        r.web_view = view;
        auto answer = dispatch_now(r);
        EXPECT_TRUE(answer && answer->ok);
        return answer ? answer->value : Json();
    }

    void unlisten(const std::string& event, const Json& id) {
        EXPECT_EQ(
            dispatch_now(request("plugin:event|unlisten", Json{{"event", event}, {"eventId", id}})),
            ok(nullptr));
    }

    // Joining before returning means emit has finished on its own thread before the test checks
    // anything. This is also why capturing by reference is sound here.
    void emit_from_another_thread(const std::string& event, const Json& payload) {
        std::thread([&] { dispatcher_.events().emit(event, payload); }).join();
    }
};

// Each listen sends one registry script to its page, holding the event, the new id, and the
// handler with its target. Ids are unsigned and differ between listens of the same event.
TEST_F(HostEventsTest, ListenRegistersInThePageAndAnswersANewId) {
    const Json first = listen(view_, "knt-reminder-due", 11);
    const Json second = listen(view_, "knt-reminder-due", 22);
    ASSERT_TRUE(first.is_number_unsigned());
    EXPECT_NE(first, second);
    EXPECT_EQ(scripts_,
              (std::vector<std::string>{
                  "window.hostBridge.hostEventRegistry.add(\"knt-reminder-due\"," + first.dump() +
                      ",{\"handlerId\":11,\"target\":{\"kind\":\"Any\"}});",
                  "window.hostBridge.hostEventRegistry.add(\"knt-reminder-due\"," + second.dump() +
                      ",{\"handlerId\":22,\"target\":{\"kind\":\"Any\"}});"}));
}

// One emission sends one dispatch script per page. The script lists the ids of every listener of
// that event, first registered first, and leaves out listeners of other events.
TEST_F(HostEventsTest, EmissionQueuesOnTheMainLoopAndNamesEveryListenerOfTheEvent) {
    const Json first = listen(view_, "knt-reminder-due", 11);
    const Json second = listen(view_, "knt-reminder-due", 22);
    listen(view_, "other-event", 33);
    scripts_.clear();

    emit_from_another_thread("knt-reminder-due", "token-1");
    EXPECT_TRUE(scripts_.empty()) << "emit only queues";
    main_loop_.run_all();
    ASSERT_EQ(scripts_.size(), 1u);
    EXPECT_EQ(scripts_[0],
              "window.hostBridge.hostEventRegistry.dispatch({\"event\":\"knt-reminder-due\","
              "\"payload\":\"token-1\"},[" +
                  first.dump() + "," + second.dump() + "]);");

    unlisten("knt-reminder-due", first);
    scripts_.clear();
    emit_from_another_thread("knt-reminder-due", "token-2");
    main_loop_.run_all();
    ASSERT_EQ(scripts_.size(), 1u);
    // After one unlisten only the remaining id is named.
    EXPECT_NE(scripts_[0].find("[" + second.dump() + "]"), std::string::npos) << scripts_[0];

    unlisten("knt-reminder-due", second);
    scripts_.clear();
    emit_from_another_thread("knt-reminder-due", "token-3");
    main_loop_.run_all();
    // With no listener left, an emission sends nothing.
    EXPECT_TRUE(scripts_.empty());
}

// Both listeners use handler 1 but get separate ids. Each page receives only its own. The silent
// view fails the test if any script reaches it.
TEST_F(HostEventsTest, EveryWebViewWithListenersReceivesTheEvent) {
    std::vector<std::string> other_scripts;
    const WebViewId other = dispatcher_.add_web_view(
        kOrigin, [&](const std::string& script) { other_scripts.push_back(script); });
    const WebViewId silent = dispatcher_.add_web_view(kOrigin, [](const std::string&) {
        ADD_FAILURE() << "a web view without listeners got a script";
    });
    const Json mine = listen(view_, "knt-reminder-due", 1);
    const Json theirs = listen(other, "knt-reminder-due", 1);
    scripts_.clear();
    other_scripts.clear();

    dispatcher_.events().emit("knt-reminder-due", Json{{"nested", "\u2028</script>"}});
    main_loop_.run_all();
    ASSERT_EQ(scripts_.size(), 1u);
    ASSERT_EQ(other_scripts.size(), 1u);
    EXPECT_NE(scripts_[0].find("[" + mine.dump() + "]"), std::string::npos);
    EXPECT_NE(other_scripts[0].find("[" + theirs.dump() + "]"), std::string::npos);
    // The payload is put into the script as its serialized JSON, with U+2028 and "</script>" left
    // as they are.
    EXPECT_NE(scripts_[0].find("\"payload\":{\"nested\":\"\u2028</script>\"}"), std::string::npos);
    (void)silent;
}

// page_loaded and remove_web_view each drop the page's listeners, so a later emit sends nothing to
// that page.
TEST_F(HostEventsTest, ANewPageAndARemovedWebViewDropTheirListeners) {
    listen(view_, "knt-reminder-due", 1);
    dispatcher_.page_loaded(view_);
    scripts_.clear();
    dispatcher_.events().emit("knt-reminder-due", "t");
    main_loop_.run_all();
    EXPECT_TRUE(scripts_.empty());

    listen(view_, "knt-reminder-due", 1);
    scripts_.clear();
    dispatcher_.remove_web_view(view_);
    dispatcher_.events().emit("knt-reminder-due", "t");
    main_loop_.run_all();
    EXPECT_TRUE(scripts_.empty());
}

TEST_F(HostEventsTest, APageHoldsAtMostAThousandListeners) {
    const std::string too_many = "Too many event listeners in this page";
    std::vector<Json> ids;
    // Alternating two events shows that the limit counts every listener in the page, whatever its
    // event.
    for (std::size_t i = 0; i < kMaxListenersPerWebView; ++i) {
        ids.push_back(listen(view_, i % 2 ? "knt-reminder-due" : "other", 1));
    }
    scripts_.clear();
    const auto refused = [&] {
        return dispatch_now(
            request("plugin:event|listen", Json{{"event", "knt-reminder-due"}, {"handler", 2}}));
    };
    EXPECT_EQ(refused(), error(too_many));
    // A refused listen sends no registry script.
    EXPECT_TRUE(scripts_.empty()) << "a refused listener is not registered in the page";

    // Another page has its own allowance; an unlisten or a new page frees one.
    std::vector<std::string> other_scripts;
    const WebViewId other = dispatcher_.add_web_view(
        kOrigin, [&](const std::string& script) { other_scripts.push_back(script); });
    listen(other, "knt-reminder-due", 1);
    // Unlistening ids[1] frees one place, which the listen with handler 3 takes, so the page is
    // full again.
    unlisten("knt-reminder-due", ids[1]);
    listen(view_, "knt-reminder-due", 3);
    EXPECT_EQ(refused(), error(too_many));
    // A new page starts with no listeners, so a listen is accepted again.
    dispatcher_.page_loaded(view_);
    listen(view_, "knt-reminder-due", 4);
}

// Out-of-range numbers are printed as doubles with a trailing .0. The handler 4294967296.0 is one
// past the largest std::uint32_t. An eventId that names no listener is still answered with null.
TEST_F(HostEventsTest, ListenAndUnlistenReadTheirArgumentsLikeAnyCommand) {
    const std::string listen_name = "plugin:event|listen";
    const std::string unlisten_name = "plugin:event|unlisten";
    const std::vector<std::pair<CommandRequest, CommandAnswer>> cases = {
        {request(listen_name, Json{{"event", "e"}}),
         error(invalid(listen_name, "handler",
                       "command plugin:event|listen missing required key handler"))},
        {request(listen_name, Json{{"handler", 1}}),
         error(invalid(listen_name, "event",
                       "command plugin:event|listen missing required key event"))},
        {request(listen_name, Json{{"event", "e"}, {"handler", -1}}),
         error(invalid(listen_name, "handler",
                       "invalid type: number -1.0, expected a whole number"))},
        {request(listen_name, Json{{"event", "e"}, {"handler", 4294967296.0}}),
         error(invalid(listen_name, "handler",
                       "invalid type: number 4294967296.0, expected a whole number"))},
        {request(unlisten_name, Json{{"event", "e"}}),
         error(invalid(unlisten_name, "eventId",
                       "command plugin:event|unlisten missing required key eventId"))},
        {request(unlisten_name, Json{{"event", "e"}, {"eventId", 12345}}), ok(nullptr)},
    };
    for (const auto& [r, expected] : cases) {
        // Traces the JSON payload, or "bytes" when the payload variant holds something else.
        SCOPED_TRACE(r.payload.index() == 0 ? std::get<Json>(r.payload).dump() : "bytes");
        EXPECT_EQ(dispatch_now(r), expected);
    }
    // No case registered a listener in the page.
    EXPECT_TRUE(scripts_.empty());
}

}  // namespace
}  // namespace kinetta
