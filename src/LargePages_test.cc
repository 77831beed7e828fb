#include "LargePages.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Driver.h"
#include "EventGen.h"
#include "FakeFileLayer.h"
#include "FileLayer.h"
#include "ScratchDir.h"
#include "TemplateBundle.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

TEST(LargePages, OfferedWhereMemoryThatAsksGetsThem) {
  struct Case {
    std::string setting;
    bool offered;
  };
  const Case cases[] = {
      {"always [madvise] never\n", true},
      {"[always] madvise never\n", true},
      {"always madvise [never]\n", false},
      {"always defer defer+madvise [madvise] never\n", true},  // the form of defrag
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    EXPECT_EQ(OffersLargePages(c.setting), c.offered);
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
  EXPECT_FALSE(UseLargePages("always madvise [never]\n"));
  EXPECT_EQ(sbrk(0), heapEnd);
  EXPECT_EQ(MappingsAskingForLargePages(), 0);
}

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A file of 10,000 events, whose text and model take most of the room in
// large pages, is read by a child through the real files, which put the
// run's memory in them, and by this process through a file system in
// memory, which does not.
TEST(LargePages, ARunWritesTheSameBytesInThemAsWithout) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's heap is not the C library's";
#endif
  std::optional<std::string> setting = SystemLargePageSetting();
  if (!setting || !OffersLargePages(*setting)) GTEST_SKIP() << "the system offers no large pages";
  ScratchDir scratch("large-pages");
  fs::path eventFile = scratch.path() / "Large.evt";
  std::string text = bench::GenerateEventFile(10000, 1);
  std::ofstream(eventFile, std::ios::binary) << text;
  fs::path with = scratch.path() / "with";
  fs::create_directory(with);
  pid_t child = fork();
  if (child == 0) {
    int status = tessel::Run(std::vector<std::string>{"-o", with.string(), eventFile.string()},
                             PosixFileSystem(), TemplateBundle::Get());
    _exit(status != 0 ? 3 : MappingsAskingForLargePages() != 1 ? 4 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "3: the run failed, 4: no mapping asked for large pages";

  FakeFileSystem memory;
  memory.files["Large.evt"] = text;
  ASSERT_EQ(tessel::Run(std::vector<std::string>{"Large.evt"}, memory, TemplateBundle::Get()), 0);
  EXPECT_EQ(MappingsAskingForLargePages(), 0);
  memory.files.erase("Large.evt");
  ASSERT_EQ(memory.files.size(), 12u);
  for (const auto& [name, without] : memory.files) {
    SCOPED_TRACE(name);
    std::string inThem = Contents(with / name);
    EXPECT_TRUE(inThem == without) << inThem.size() << " bytes against " << without.size();
  }
}

// The real files ask for large pages once, for the first file large enough.
TEST(LargePages, TheRealFilesAskForThemForALargeFileOnly) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's heap is not the C library's";
#endif
  std::optional<std::string> setting = SystemLargePageSetting();
  if (!setting || !OffersLargePages(*setting)) GTEST_SKIP() << "the system offers no large pages";
  PosixFileSystem().WillHold(kLargeInput - 1);
  EXPECT_EQ(MappingsAskingForLargePages(), 0);
  PosixFileSystem().WillHold(kLargeInput);
  EXPECT_EQ(MappingsAskingForLargePages(), 1);
  PosixFileSystem().WillHold(kLargeInput);
  EXPECT_EQ(MappingsAskingForLargePages(), 1);
}

}  // namespace
}  // namespace tessel
