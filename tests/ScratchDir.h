// A directory of its own under the system's temporary directory, for tests
// that run the real program; it goes, with everything in it, when the object
// does, also when the test stops early.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace tessel {

class ScratchDir {
 public:
  // Fails the test, and leaves path() empty, when no directory can be made.
  explicit ScratchDir(std::string_view prefix) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("tessel-" + std::string(prefix) + "-XXXXXX"))
            .string();
    if (mkdtemp(pattern.data())) {
      path_ = pattern;
    } else {
      ADD_FAILURE() << "no temporary directory " << pattern;
    }
  }
  ~ScratchDir() {
    if (!path_.empty()) std::filesystem::remove_all(path_);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace tessel
