#include "LargePages.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Driver.h"
#include "EventGen.h"
#include "FileLayer.h"
#include "ScratchDir.h"
#include "TemplateBundle.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

TEST(LargePages, OfferedWhereAskedForAndOfASizeTheRunAffords) {
  struct Case {
    std::string enabled;
    std::string size;
    bool offered;
  };
  const Case cases[] = {
      {"always [madvise] never\n", "2097152\n", true},
      {"[always] madvise never\n", "2097152\n", true},
      {"always madvise [never]\n", "2097152\n", false},
      {"always [madvise] never\n", "1073741824\n", false},  // a page of 1 GiB
      {"always [madvise] never\n", "536870912\n", false},   // 512 MiB, over 64 KiB pages
      {"always [madvise] never\n", "4096\n", false},        // no larger than a small page
      {"always [madvise] never\n", "3145728\n", false},     // no power of two
      {"always [madvise] never\n", "2097152 kB\n", false},
      {"always [madvise] never\n", "", false},
      {"", "2097152\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.enabled + " / " + c.size);
    EXPECT_EQ(OffersLargePages({c.enabled, c.size}), c.offered);
  }
}

// The mappings of this process that ask for large pages: "hg" among their flags.
int MappingsAskingForLargePages() {
  std::ifstream smaps("/proc/self/smaps");
  int count = 0;
  for (std::string line; std::getline(smaps, line);) {
    if (line.starts_with("VmFlags:") && (line + " ").find(" hg ") != std::string::npos) ++count;
  }
  return count;
}

TEST(LargePages, StayOffWhereTheSystemOffersNone) {
  void* heapEnd = sbrk(0);
  EXPECT_FALSE(UseLargePages(std::nullopt));
  EXPECT_FALSE(UseLargePages(LargePageSetting{"always madvise [never]\n", "2097152\n"}));
  EXPECT_EQ(sbrk(0), heapEnd);
  EXPECT_EQ(MappingsAskingForLargePages(), 0);
}

// A run of the built-in templates over a file of 10,000 events, whose text
// and model take more than the small run's part of the heap.
int RunInto(const fs::path& eventFile, const fs::path& dir) {
  fs::create_directory(dir);
  return Run(std::vector<std::string>{"-o", dir.string(), eventFile.string()}, PosixFileSystem(),
             TemplateBundle::Get());
}

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(LargePages, ARunWritesTheSameBytesInThemAsWithout) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's heap is not the C library's";
#endif
  std::optional<LargePageSetting> system = SystemLargePageSetting();
  if (!system || !OffersLargePages(*system)) GTEST_SKIP() << "the system offers no large pages";
  ScratchDir scratch("large-pages");
  fs::path eventFile = scratch.path() / "Large.evt";
  // The run in large pages is a child's, forked while the heap is still
  // about as fresh as a program's at its start.
  pid_t child = fork();
  if (child == 0) {
    if (!UseLargePages(system)) _exit(3);
    if (MappingsAskingForLargePages() != 1) _exit(4);
    std::ofstream(eventFile, std::ios::binary) << bench::GenerateEventFile(10000, 1);
    _exit(RunInto(eventFile, scratch.path() / "with"));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "3: not in large pages, 4: no mapping asks for them";
  ASSERT_EQ(RunInto(eventFile, scratch.path() / "without"), 0);
  int outputs = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(scratch.path() / "without")) {
    SCOPED_TRACE(entry.path().filename().string());
    std::string without = Contents(entry.path());
    std::string with = Contents(scratch.path() / "with" / entry.path().filename());
    EXPECT_TRUE(with == without) << with.size() << " bytes against " << without.size();
    ++outputs;
  }
  EXPECT_EQ(outputs, 12);
}

}  // namespace
}  // namespace tessel
