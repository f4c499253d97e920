// Where the program keeps its files: the data folder, the runtime folder and
// the icon file the tray and the notifications read.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/data_dirs.h"
#include "platform/linux/icon_file.h"
#include "platform/unique_fd.h"
#include "support/temporary_directory.h"

namespace kinetta {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;

constexpr const char* kIdentifier = "nz.example.kinetta";

// Sets an environment variable for the life of the scope.
class ScopedEnvironment {
  public:
    // Keeps only the pointer, so `name` must outlive the object. Records any earlier value before
    // changing it, so that the destructor can put it back. A nullopt `value` unsets the variable.
    ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    // Restores the value the constructor found, or unsets the variable if it had none.
    ~ScopedEnvironment() {
        if (saved_) {
            ::setenv(name_, saved_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> saved_;
};

// Keeps the permission, setuid, setgid and sticky bits and drops the file-type bits. If stat
// fails, `found` stays zeroed and the result is 0.
mode_t mode_of(const fs::path& path) {
    struct stat found {};
    ::stat(path.c_str(), &found);
    return found.st_mode & 07777;
}

TEST(DataFolder, IsCreatedPrivateAndAFolderThatIsNotOneIsRefused) {
    TemporaryDirectory home;
    ScopedEnvironment data_home("XDG_DATA_HOME", home.path().string());
    const fs::path place = home.path() / kIdentifier;

    // The folder is created under XDG_DATA_HOME, owner-only, for example home/nz.example.kinetta
    // with mode 0700.
    auto created = local_data_dir(kIdentifier);
    ASSERT_TRUE(created.ok()) << created.error();
    EXPECT_EQ(created.value(), place);
    EXPECT_EQ(mode_of(place), 0700u);

    ::chmod(place.c_str(), 0755);
    // A later call on an existing folder tightens the loosened 0755 back to 0700.
    ASSERT_TRUE(local_data_dir(kIdentifier).ok());
    EXPECT_EQ(mode_of(place), 0700u);

    // The folder is empty, so remove succeeds and a regular file can take its place.
    fs::remove(place);
    std::ofstream(place) << "not a folder";
    ::chmod(place.c_str(), 0644);
    auto refused = local_data_dir(kIdentifier);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), place.string() + " is not a folder");
    // A refused path is left exactly as found: the file keeps its 0644.
    EXPECT_EQ(mode_of(place), 0644u);
}

// The user put the data elsewhere: the link is followed, its target is left
// as the user made it.
TEST(DataFolder, ALinkedFolderIsUsedAndItsTargetKeepsItsMode) {
    TemporaryDirectory home;
    TemporaryDirectory elsewhere;
    ScopedEnvironment data_home("XDG_DATA_HOME", home.path().string());
    ::chmod(elsewhere.path().c_str(), 0750);
    fs::create_symlink(elsewhere.path(), home.path() / kIdentifier);

    auto linked = local_data_dir(kIdentifier);
    ASSERT_TRUE(linked.ok()) << linked.error();
    // The link's target keeps its 0750 rather than being forced to 0700.
    EXPECT_EQ(mode_of(elsewhere.path()), 0750u);

    const fs::path file = elsewhere.path() / "file";
    std::ofstream(file) << "x";
    // Pointing the link at a regular file makes the call fail, as a plain file does.
    fs::remove(home.path() / kIdentifier);
    fs::create_symlink(file, home.path() / kIdentifier);
    EXPECT_FALSE(local_data_dir(kIdentifier).ok());
}

TEST(RuntimeFolder, IsXdgRuntimeDirOnlyWhenItIsAFolderOfThisUsers) {
    TemporaryDirectory home;
    ScopedEnvironment data_home("XDG_DATA_HOME", home.path().string());
    const fs::path data = home.path() / kIdentifier;
    const fs::path runtime = home.path() / "run";
    fs::create_directory(runtime);
    std::ofstream(home.path() / "file") << "x";

    // `passed_over` marks values that are set but unusable: a missing path, a file or a relative
    // path. Unset and empty values fall back to the data folder without a reason.
    const struct {
        std::optional<std::string> xdg;
        fs::path expected;
        bool passed_over;
    } cases[] = {
        {runtime.string(), runtime, false},
        {std::nullopt, data, false},
        {"", data, false},
        {(home.path() / "missing").string(), data, true},
        {(home.path() / "file").string(), data, true},
        {"relative/run", data, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg.value_or("(unset)"));
        ScopedEnvironment xdg("XDG_RUNTIME_DIR", c.xdg);
        auto folder = runtime_dir(kIdentifier);
        ASSERT_TRUE(folder.ok()) << folder.error();
        EXPECT_EQ(folder.value(), c.expected);
        const auto why = runtime_dir_passed_over();
        EXPECT_EQ(why.has_value(), c.passed_over);
        // Only cases with a set value expect a reason, and that reason must name the value.
        if (why) EXPECT_NE(why->find(*c.xdg), std::string::npos) << *why;
    }
}

// Reads until end of file. A read error ends the loop the same way, keeping what was read so far.
std::string read_all(int fd) {
    std::string bytes;
    char chunk[256];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, static_cast<std::size_t>(n));
    return bytes;
}

// A notification server may be reading the icon while it is written: it
// sees the whole old file or the whole new one, never a torn one.
TEST(IconFile, IsReplacedWholeAndWrittenOncePerProcess) {
    TemporaryDirectory folder;
    const fs::path path = folder.path() / (std::string(kIdentifier) + "-icon.png");
    std::ofstream(path) << "old icon";
    // Opened before the write, this descriptor keeps the old inode. It reading "old icon" shows
    // the path was swapped to a new file rather than rewritten in place.
    UniqueFd reader(::open(path.c_str(), O_RDONLY | O_CLOEXEC));

    EXPECT_EQ(write_icon_file_in(folder.path(), kIdentifier, "new icon"), path.string());
    EXPECT_EQ(read_all(reader.get()), "old icon");
    std::ifstream written(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "new icon");

    struct stat first {};
    ::stat(path.c_str(), &first);
    EXPECT_EQ(first.st_mode & 0777, 0600u);
    EXPECT_EQ(write_icon_file_in(folder.path(), kIdentifier, "new icon"), path.string());
    struct stat again {};
    ::stat(path.c_str(), &again);
    // The second call with the same contents leaves the same inode in place, so the file was not
    // written again.
    EXPECT_EQ(again.st_ino, first.st_ino);

    // Only the icon remains in the folder, with no temporary file left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace kinetta
