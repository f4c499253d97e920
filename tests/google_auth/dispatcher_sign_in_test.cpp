// google_sign_in as the page reaches it: through the dispatcher and the
// program's command set, answered from a task thread via the main loop.

#include <gtest/gtest.h>

#include "google_auth/fake_browser.h"
#include "google_auth/google_sign_in.h"
#include "google_auth/local_token_endpoint.h"
#include "google_auth/sign_in_fakes.h"
#include "main/dispatcher.h"
#include "main/host_commands.h"
#include "platform/linux/thread_pool_task_runner.h"
#include "support/fake_audio_player.h"
#include "support/fake_clock.h"
#include "support/fake_file_system.h"
#include "support/fake_notifier.h"
#include "support/fake_speech_engine.h"
#include "support/posted_work_loop.h"

namespace kinetta {
namespace {

// FakeClock counts milliseconds, hence the * 1000 below; tokens expire 600 seconds after this
// time, so they are still valid at it.
constexpr std::uint64_t now_seconds = 1'800'000'000;
const std::string page_origin = "kinetta://localhost";

TEST(GoogleSignInThroughTheDispatcher, AnswersTheCheckedIdTokenAndBringsTheWindowBack) {
    // The single visit answers the opened address with the state it carried and a percent-encoded
    // code.
    testing::FakeBrowser browser({testing::Visit{[](const testing::OpenedAddress& a) {
        return testing::callback_get(a, "state=" + a.values.at("state") + "&code=4%2F0Aea");
    }}});
    std::string issued;
    // Binds the issued token to the nonce the browser saw and keeps it so the answer can be
    // compared with it.
    testing::LocalTokenEndpoint endpoint([&](const testing::TokenRequest&) {
        issued = testing::valid_id_token(browser.opened()->values.at("nonce"), now_seconds + 600);
        return testing::TokenReply{200, "{\"id_token\":\"" + issued + "\"}"};
    });
    auto https = make_routed_https_client(endpoint.routing());
    auto random = make_random_source();
    testing::FakeClock clock(now_seconds * 1000);
    testing::CountingWindow window;
    GoogleSignIn sign_in(testing::test_settings(endpoint.url()),
                         GoogleSignInServices{*random, browser, *https, clock, window});

    // The voice, notifier and their fakes exist only because HostCommands needs ReminderServices;
    // this test never drives them.
    testing::FakeFileSystem files;
    testing::FakeSpeechEngine speech;
    testing::FakeAudioPlayer player;
    testing::FakeNotifier notifier;
    ReminderVoice voice(std::filesystem::path("/data"), files, speech, player);
    HostCommands commands(ReminderServices{clock, voice, notifier}, sign_in);

    testing::PostedWorkLoop main_loop;
    std::optional<CommandAnswer> answer;
    {
        ThreadPoolTaskRunner tasks;
        Dispatcher dispatcher(commands, tasks, main_loop, InvokeKey::generate(*random).value());
        const WebViewId view = dispatcher.add_web_view(page_origin, [](const std::string&) {});
        CommandRequest request;
        request.command = "google_sign_in";
        // The request carries the dispatcher's invoke key, the registered origin and the view id,
        // as a call from the page would.
        request.invoke_key = dispatcher.invoke_key().text();
        request.origin = page_origin;
        request.web_view = view;
        dispatcher.dispatch(request, [&](CommandAnswer a) { answer = std::move(a); });
        EXPECT_FALSE(answer) << "a task command answers later, from the main loop";
        // Runs posted work on this thread until the task thread's answer has been posted back and
        // delivered.
        main_loop.run_until([&] { return answer.has_value(); });
    }

    ASSERT_TRUE(answer);
    // The success answer carries the raw ID token, and shows == 1 means the window was brought
    // back once.
    EXPECT_EQ(*answer, CommandAnswer::success(issued));
    EXPECT_FALSE(issued.empty());
    EXPECT_EQ(window.shows, 1);
}

}  // namespace
}  // namespace kinetta
