/*
 * Tests how AppShell drives a main window through its tray settings, the close action and second
 * launches. RecordingWindow logs each window call by name. QueueMainLoop holds posted work until
 * drain runs it, so a test can tell calls made at once from calls that waited for the loop.
 * FakeDesktop hands out that loop and records the code passed to quit; its task_runner aborts, and
 * its window and tray factories return errors. Each test attaches the window in SetUp before
 * touching the shell.
 */
#include <gtest/gtest.h>

#include <deque>

#include "main/app_shell.h"

namespace kinetta {
namespace {

class RecordingWindow final : public MainWindow {
public:
    std::vector<std::string> calls;
    void show() override { calls.push_back("show"); }
    void restore() override { calls.push_back("restore"); }
    void focus() override { calls.push_back("focus"); }
    void hide() override { calls.push_back("hide"); }
};

class QueueMainLoop final : public MainLoop {
public:
    std::deque<std::function<void()>> queue;
    void post(std::function<void()> work) override { queue.push_back(std::move(work)); }
    // Runs work in posting order until the queue is empty. Emptiness is checked again after each
    // item, so work posted by a running item also runs in this same call.
    void drain() {
        while (!queue.empty()) {
            auto work = std::move(queue.front());
            queue.pop_front();
            work();
        }
    }
};

class FakeDesktop final : public Desktop {
public:
    QueueMainLoop loop;
    std::optional<int> quit_code;

    MainLoop& main_loop() override { return loop; }
    // Aborts instead of returning, so any use of a task runner by AppShell ends the test run.
    TaskRunner& task_runner() override { std::abort(); }
    Result<std::unique_ptr<MainWindow>> create_main_window(const AppContext&,
                                                           const std::filesystem::path&,
                                                           MainWindowEvents) override {
        return make_error("unused");
    }
    Result<std::unique_ptr<Tray>> create_tray(const std::string&, TraySettings) override {
        return make_error("unused");
    }
    int run() override { return 0; }
    void quit(int code) override { quit_code = code; }
};

// Members are built in declaration order, so desktop and window exist before shell is built from
// desktop and before SetUp attaches the window.
struct Shell : ::testing::Test {
    FakeDesktop desktop;
    RecordingWindow window;
    AppShell shell{desktop};

    void SetUp() override { shell.attach_window(&window); }
    // Drains the loop first, so the returned list also holds the window calls AppShell posted
    // rather than made directly.
    std::vector<std::string> calls_after_loop() {
        desktop.loop.drain();
        return window.calls;
    }
};

// The order of window calls expected each time the shell brings the window back.
const std::vector<std::string> brought_back = {"show", "restore", "focus"};

TEST_F(Shell, TrayMenuOpensTheWindowOrQuitsWithCodeZero) {
    const TraySettings tray = shell.tray_settings("Kinetta", std::nullopt);
    EXPECT_EQ(tray.tooltip, "Kinetta \u2014 movement reminders");
    ASSERT_EQ(tray.menu.size(), 2u);
    EXPECT_EQ(tray.menu[0].id, "show");
    EXPECT_EQ(tray.menu[0].text, "Open Kinetta");
    EXPECT_EQ(tray.menu[1].id, "quit");
    EXPECT_EQ(tray.menu[1].text, "Quit and stop reminders");

    tray.on_menu("elsewhere");
    // An unknown menu id leaves no window call behind, even after the loop drains.
    EXPECT_TRUE(calls_after_loop().empty());
    tray.on_menu("show");
    EXPECT_EQ(calls_after_loop(), brought_back);
    EXPECT_FALSE(desktop.quit_code);
    tray.on_menu("quit");
    // Quit is recorded without draining the loop, so it reaches the desktop directly with code 0.
    EXPECT_EQ(desktop.quit_code, 0);
}

TEST_F(Shell, ALeftClickOnTheTrayIconBringsTheWindowBack) {
    const TraySettings tray = shell.tray_settings("Kinetta", std::nullopt);
    ASSERT_TRUE(tray.on_activate);
    tray.on_activate();
    EXPECT_EQ(calls_after_loop(), brought_back);
    EXPECT_FALSE(desktop.quit_code);
}

TEST_F(Shell, CloseHidesAndASecondLaunchBringsTheWindowBack) {
    shell.hide_on_close();
    // Hiding happens at once, before any drain. Bringing the window back after the second launch
    // waits for the loop and lands after the hide.
    EXPECT_EQ(window.calls, std::vector<std::string>{"hide"});
    shell.handle_second_instance({"/usr/bin/kinetta", "--anything"}, "/tmp");
    std::vector<std::string> expected = {"hide"};
    expected.insert(expected.end(), brought_back.begin(), brought_back.end());
    EXPECT_EQ(calls_after_loop(), expected);
}

TEST_F(Shell, ShowingWithoutAWindowDoesNothing) {
    // Attaching nullptr makes both show and hide do nothing, even once the loop drains.
    shell.attach_window(nullptr);
    shell.show_main_window();
    shell.hide_on_close();
    EXPECT_TRUE(calls_after_loop().empty());
}

}  // namespace
}  // namespace kinetta
