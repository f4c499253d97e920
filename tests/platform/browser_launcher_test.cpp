/*
 * Checks that the browser launcher opens an address with the desktop's default program for its
 * scheme, and that this program starts without the host's WebKit memory-pressure setting. The XDG
 * data and config homes are pointed at a temporary folder holding a desktop entry and a mimeapps
 * list that route a private scheme to a shell command; that command writes its environment and the
 * address to a report file, ending with a marker line. The environment is set before
 * turn_off_memory_pressure_monitor and the launch, so the launched program inherits both the XDG
 * paths and whatever the host set.
 */
#include "platform/browser_launcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/linux/webkit_environment.h"
#include "support/temporary_directory.h"

namespace kinetta {
namespace {

void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// The default program runs in another process and may still be writing, so the whole file is
// reread every 20 ms until the marker appears; after 20 s it returns the empty string, which the
// caller reads as the program never having started.
std::string read_when_written(const std::filesystem::path& file) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        if (text.str().find("PROBE_DONE") != std::string::npos) return text.str();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return "";
}

// The host turns WebKit's memory-pressure monitor off through its own
// environment; the browser it opens is another program and keeps its own.
TEST(BrowserLauncher, OpensTheAddressWithTheDefaultProgramWithoutTheHostsWebKitSetting) {
    testing::TemporaryDirectory home;
    const auto report = home.path() / "browser-environment.txt";
    // With sh -c, the address that %u supplies becomes $0 of the command string, which the report
    // records after URL=.
    write(home.path() / "data/applications/kinetta-probe-browser.desktop",
          "[Desktop Entry]\nType=Application\nName=Probe browser\n"
          "Exec=/bin/sh -c \"{ env; echo \\\\\"URL=\\\\$0\\\\\"; echo PROBE_DONE; } > " +
              report.string() + "\" %u\nMimeType=x-scheme-handler/kinetta-probe;\n");
    write(home.path() / "config/mimeapps.list",
          "[Default Applications]\nx-scheme-handler/kinetta-probe=kinetta-probe-browser.desktop\n");
    ::setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    turn_off_memory_pressure_monitor();

    ASSERT_TRUE(make_browser_launcher()->open("kinetta-probe://sign-in?state=1").ok());

    const std::string environment = read_when_written(report);
    ASSERT_NE(environment, "") << "the default program was not started";
    EXPECT_NE(environment.find("URL=kinetta-probe://sign-in?state=1\n"), std::string::npos)
        << environment;
    // The host's variable must be absent from the child's environment yet still set in the host's
    // own, as the next check confirms.
    EXPECT_EQ(environment.find(kMemoryPressureMonitorOff), std::string::npos) << environment;
    EXPECT_NE(std::getenv(kMemoryPressureMonitorOff), nullptr);
}

}  // namespace
}  // namespace kinetta
