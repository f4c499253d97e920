// A voice file reaches the disk before it takes its final name: otherwise a
// crash soon after could leave an empty file under that name. The file system
// calls of the real implementation are watched here by standing in for the C
// library's fsync and rename in this executable (and passing them on).

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linux/posix_file_system.h"
#include "support/fake_speech_engine.h"
#include "support/temporary_directory.h"
#include "voice/voice_preparation.h"

namespace {

std::mutex calls_mutex;
std::vector<std::string> calls;

void record(std::string call) {
    std::lock_guard lock(calls_mutex);
    calls.push_back(std::move(call));
}

std::string path_of(int fd) {
    char path[PATH_MAX] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const auto length = ::readlink(link.c_str(), path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

std::string file_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

extern "C" int fsync(int fd) {
    record("fsync " + file_name(path_of(fd)));
    static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}

extern "C" int fdatasync(int fd) {
    record("fsync " + file_name(path_of(fd)));
    static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fdatasync"));
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
    record("rename " + file_name(from) + " " + file_name(to));
    static const auto real =
        reinterpret_cast<int (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "rename"));
    return real(from, to);
}

namespace kinetta {
namespace {

TEST(VoiceFileOnDisk, IsFlushedBeforeItTakesItsFinalName) {
    testing::TemporaryDirectory data;
    auto files = create_posix_file_system();
    testing::FakeSpeechEngine engine;
    VoiceLocks locks;
    const auto name = prepare_voice_file({*files, engine, locks}, data.path(), "Stand up.");
    ASSERT_TRUE(name.ok()) << name.error();

    std::lock_guard lock(calls_mutex);
    EXPECT_EQ(calls, (std::vector<std::string>{"fsync preparing.wav",
                                               "rename preparing.wav " + name.value()}));
}

}  // namespace
}  // namespace kinetta
