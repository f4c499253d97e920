// The single-instance key on a real file system: made once, kept private,
// agreed on by launches at once, made anew when it cannot be trusted.

#include "platform/linux/instance_key.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/unique_fd.h"
#include "support/temporary_directory.h"

namespace kinetta {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;

constexpr uid_t kAnotherUser = 65534;  // nobody
// A planted key of the valid form, 32 hex digits, so that a key file is refused only for how it is
// held, not for its shape.
const std::string kPlantedKey(32, 'e');

// lstat reports a symbolic link as a link, not as its target, so a key file left as a link fails
// the S_IFREG checks; a failed lstat leaves the mode zero.
mode_t mode_of(const fs::path& path) {
    struct stat found {};
    ::lstat(path.c_str(), &found);
    return found.st_mode;
}

std::string contents(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// chmod after writing gives the exact mode regardless of the umask applied when the file was made.
void write_file(const fs::path& path, const std::string& text, mode_t mode) {
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
}

// Exactly 32 lowercase hex digits with no newline; the file holds the key followed by one newline,
// as the contents checks show.
bool is_key(const std::string& text) {
    return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(InstanceKey, IsMadeOnceInAPrivateFolderAndKeptUntilFoundOut) {
    TemporaryDirectory home;
    const fs::path folder = home.path() / ".local" / "share" / "nz.example.kinetta";
    const auto random = make_random_source();

    const auto key = instance_key(folder, *random);
    ASSERT_TRUE(key) << key.error();
    EXPECT_TRUE(is_key(key.value())) << key.value();
    // Each folder the first call had to create, from .local down, must be private to this user.
    for (const fs::path& made :
         {home.path() / ".local", home.path() / ".local" / "share", folder}) {
        EXPECT_EQ(mode_of(made) & 07777, 0700u) << made;
    }
    const fs::path file = folder / "single-instance-key";
    EXPECT_EQ(mode_of(file), S_IFREG | 0600u);
    EXPECT_EQ(contents(file), key.value() + "\n");

    // A later launch gets the stored key back; naming a key that differs from the stored one, here
    // all zeros, leaves the stored key in place.
    EXPECT_EQ(instance_key(folder, *random).value(), key.value());
    EXPECT_EQ(instance_key(folder, *random, std::string(32, '0')).value(), key.value());

    // Found out: a new one, which every later launch finds.
    const auto fresh = instance_key(folder, *random, key.value());
    // Naming the stored key itself as found out makes a new one, which replaces it in the file.
    ASSERT_TRUE(fresh) << fresh.error();
    EXPECT_NE(fresh.value(), key.value());
    EXPECT_TRUE(is_key(fresh.value()));
    EXPECT_EQ(instance_key(folder, *random).value(), fresh.value());
    // A later launch that found the old key out too keeps the new one.
    EXPECT_EQ(instance_key(folder, *random, key.value()).value(), fresh.value());
}

// Each of 20 rounds races 8 threads on a fresh folder; an error text lands in the same slot as a
// key, so any failure makes the set larger than one or fails is_key.
TEST(InstanceKey, LaunchesAtOnceAgreeOnOneKey) {
    const auto random = make_random_source();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        TemporaryDirectory home;
        const fs::path folder = home.path() / "kinetta";
        std::vector<std::string> keys(8);
        std::vector<std::thread> launches;
        for (std::string& key : keys) {
            launches.emplace_back([&] {
                auto made = instance_key(folder, *random);
                key = made ? made.value() : made.error();
            });
        }
        for (auto& launch : launches) launch.join();
        EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), 1u) << keys[0];
        EXPECT_TRUE(is_key(keys[0])) << keys[0];
    }
}

// A key file that someone else could have written or read is never used
// nor written through; a new key takes its place.
TEST(InstanceKey, AKeyFileThatCannotBeTrustedIsMadeAnew) {
    // needs_root marks cases whose planting must chown to another user, which needs root; they are
    // skipped otherwise.
    struct Case {
        const char* what;
        std::function<void(const fs::path& file, const fs::path& elsewhere)> plant;
        bool needs_root;
    };
    // Declared outside the cases so that the pipe's writing end stays open, and the planted bytes
    // stay in the pipe, while instance_key runs; on Linux, O_RDWR opens a FIFO without waiting for
    // a reader.
    UniqueFd pipe_writer;
    const std::vector<Case> cases = {
        {"readable by the group",
         [](const fs::path& file, const fs::path&) { write_file(file, kPlantedKey, 0640); }, false},
        {"readable by others",
         [](const fs::path& file, const fs::path&) { write_file(file, kPlantedKey, 0604); }, false},
        {"a link to a private file",
         [](const fs::path& file, const fs::path& elsewhere) {
             write_file(elsewhere, kPlantedKey, 0600);
             fs::create_symlink(elsewhere, file);
         },
         false},
        {"another user's",
         [](const fs::path& file, const fs::path&) {
             write_file(file, kPlantedKey, 0600);
             ASSERT_EQ(::chown(file.c_str(), kAnotherUser, kAnotherUser), 0);
         },
         true},
        {"not a key",
         [](const fs::path& file, const fs::path&) { write_file(file, "short\n", 0600); }, false},
        {"a key with more after it",
         [](const fs::path& file, const fs::path&) {
             write_file(file, kPlantedKey + kPlantedKey, 0600);
         },
         false},
        {"a pipe that no one writes to",
         [](const fs::path& file, const fs::path&) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         false},
        {"a pipe that holds a key",
         [&pipe_writer](const fs::path& file, const fs::path&) {
             ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
             pipe_writer = UniqueFd(::open(file.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
             ASSERT_EQ(::write(pipe_writer.get(), kPlantedKey.data(), kPlantedKey.size()),
                       static_cast<ssize_t>(kPlantedKey.size()));
         },
         false},
    };
    const auto random = make_random_source();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && ::getuid() != 0) continue;
        TemporaryDirectory home;
        const fs::path folder = home.path() / "kinetta";
        const fs::path file = folder / "single-instance-key";
        const fs::path elsewhere = home.path() / "elsewhere";
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        c.plant(file, elsewhere);

        const auto key = instance_key(folder, *random);
        ASSERT_TRUE(key) << key.error();
        EXPECT_NE(key.value(), kPlantedKey);
        EXPECT_TRUE(is_key(key.value())) << key.value();
        // Whatever was planted, the path ends up a regular file of mode 0600, owned by this user
        // and holding the new key.
        ASSERT_EQ(mode_of(file), S_IFREG | 0600u);
        struct stat found {};
        ASSERT_EQ(::lstat(file.c_str(), &found), 0);
        EXPECT_EQ(found.st_uid, ::getuid());
        EXPECT_EQ(contents(file), key.value() + "\n");
        // Only the link case made this file; its unchanged contents show the new key was not
        // written through the link.
        if (fs::exists(elsewhere)) EXPECT_EQ(contents(elsewhere), kPlantedKey);
    }
}

// The key is kept only in a folder of this user's that no one else may
// change; a folder of theirs that others could change is made private.
TEST(InstanceKey, OnlyAFolderOfThisUsersHoldsTheKey) {
    const auto random = make_random_source();
    {
        TemporaryDirectory home;
        const fs::path folder = home.path() / "kinetta";
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        // mkdir's mode is masked by the umask, so the group- and world-writable mode is set with
        // chmod.
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        ASSERT_TRUE(instance_key(folder, *random));
        EXPECT_EQ(mode_of(folder) & 07777, 0700u);
    }
    {
        TemporaryDirectory home;
        // A path that names a regular file rather than a folder makes instance_key fail.
        const fs::path folder = home.path() / "a-file";
        write_file(folder, "", 0600);
        EXPECT_FALSE(instance_key(folder, *random));
    }
    // Handing the folder to another user needs root; the error must name the cause, and no key
    // file may be left behind.
    if (::getuid() == 0) {
        TemporaryDirectory home;
        const fs::path folder = home.path() / "theirs";
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chown(folder.c_str(), kAnotherUser, kAnotherUser), 0);
        const auto key = instance_key(folder, *random);
        ASSERT_FALSE(key);
        EXPECT_NE(key.error().find("is not a folder of this user's"), std::string::npos)
            << key.error();
        EXPECT_FALSE(fs::exists(folder / "single-instance-key"));
    }
}

// Every launch finds the same home, whatever HOME says.
TEST(PasswordDatabaseHome, IsTheUsersEntryWhateverTheEnvironment) {
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    // HOME is saved, pointed at a path that does not exist, and restored before any assertion, so
    // a failing check does not leave the process with the wrong HOME.
    const std::string saved = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", "/nonexistent/elsewhere", 1);
    const auto home = password_database_home();
    ::setenv("HOME", saved.c_str(), 1);
    ASSERT_TRUE(home);
    // The home must come from the password database entry of the real user ID, not from the
    // environment.
    EXPECT_EQ(home->string(), entry->pw_dir);
}

}  // namespace
}  // namespace kinetta
