/*
 * Gives a test its own directory, made by mkdtemp from a pattern ending in six X's, and deletes it
 * with all its contents on destruction. Copying is deleted, so only one object owns the directory.
 */
#pragma once
// A fresh folder under the system's temporary folder, removed afterwards.

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace kinetta::testing {

class TemporaryFolder {
  public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kinetta-voice-XXXXXX");
        path_ = ::mkdtemp(pattern.data());
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace kinetta::testing
