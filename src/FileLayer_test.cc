#include "FileLayer.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "ScratchDir.h"

namespace tessel {
namespace {

// The size of a regular file is the system's at the time of asking; what is
// read is what the file holds then, even after it grew.
TEST(FileLayer, PosixReaderReportsTheSizeOfARegularFile) {
  ScratchDir dir("filelayer");
  const std::string path = (dir.path() / "in.evt").string();
  std::ofstream(path) << "OUTPUT A;\n";
  std::unique_ptr<Reader> reader = PosixFileSystem().OpenRead(path);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->SizeHint(), std::optional<std::size_t>(10));
  std::ofstream(path, std::ios::app) << "OUTPUT B;\n";
  EXPECT_EQ(reader->SizeHint(), std::optional<std::size_t>(20));
  std::string text;
  EXPECT_EQ(reader->ReadAll(100, text), IoStatus::Ok);
  EXPECT_EQ(text, "OUTPUT A;\nOUTPUT B;\n");
  EXPECT_EQ(reader->Close(), IoStatus::Ok);
}

TEST(FileLayer, ReadersWithoutASizeReportNone) {
  ScratchDir dir("filelayer");
  std::unique_ptr<Reader> directory = PosixFileSystem().OpenRead(dir.path().string());
  ASSERT_NE(directory, nullptr);
  EXPECT_EQ(directory->SizeHint(), std::nullopt);
  EXPECT_EQ(MemoryReader("abc")->SizeHint(), std::optional<std::size_t>(3));
}

// A read into the caller's room first hands over what an earlier look left
// in the reader's buffer, no more than the room takes, and only then reads.
TEST(FileLayer, AReadIntoRoomTakesWhatTheBufferHoldsFirst) {
  std::unique_ptr<Reader> reader = MemoryReader("abcdef");
  bool atEnd = true;
  ASSERT_EQ(reader->AtEnd(atEnd), IoStatus::Ok);
  EXPECT_FALSE(atEnd);
  char room[4];
  std::string pieces;
  for (std::size_t got = 0; reader->ReadPiece(room, sizeof room, got) == IoStatus::Ok;) {
    ASSERT_GT(got, 0u);
    pieces.append(room, got) += '|';
  }
  EXPECT_EQ(pieces, "abcd|ef|");
  std::size_t got = 1;
  EXPECT_EQ(reader->ReadPiece(room, sizeof room, got), IoStatus::End);
  EXPECT_EQ(got, 0u);
}

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The new file is made beside the file it replaces, under a hidden name of its
// own, with the old file's permissions; the rename puts it in place.
TEST(FileLayer, AReplacementIsANewFileBesideItsTarget) {
  ScratchDir dir("filelayer");
  const fs::path target = dir.path() / "Sort.i3";
  std::ofstream(target) << "old";
  ::chmod(target.c_str(), 0640);
  FileSystem& posix = PosixFileSystem();
  std::optional<Replacement> first = posix.OpenReplacement(target.string(), Links::Follow);
  std::optional<Replacement> second = posix.OpenReplacement(target.string(), Links::Follow);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->target, target.string());
  EXPECT_NE(first->temporary, second->temporary);
  const std::string name = fs::path(first->temporary).filename().string();
  EXPECT_TRUE(name.starts_with(".Sort.i3.") && name.ends_with(".tmp")) << name;
  EXPECT_EQ(fs::path(first->temporary).parent_path(), dir.path());
  ASSERT_EQ(first->writer->Write("new"), IoStatus::Ok);
  ASSERT_EQ(first->writer->Close(), IoStatus::Ok);
  EXPECT_EQ(Contents(target), "old");
  ASSERT_TRUE(posix.Rename(first->temporary, first->target));
  posix.Remove(second->temporary);
  EXPECT_EQ(Contents(target), "new");
  struct stat info;
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Following links, the target is the file that writing through them would
// reach; replacing links, it is the name itself.
TEST(FileLayer, AReplacementFollowsLinksToTheirEnd) {
  ScratchDir dir("filelayer");
  const fs::path& d = dir.path();
  fs::create_directory(d / "real");
  std::ofstream(d / "real" / "A.i3") << "old";
  fs::create_symlink("real/A.i3", d / "relative");
  fs::create_symlink(d / "relative", d / "chain");
  fs::create_symlink("nowhere.i3", d / "dangling");
  const std::pair<std::string, std::string> cases[] = {
      {"relative", (d / "real" / "A.i3").string()},
      {"chain", (d / "real" / "A.i3").string()},
      {"dangling", (d / "nowhere.i3").string()},
  };
  for (const auto& [link, end] : cases) {
    SCOPED_TRACE(link);
    std::optional<Replacement> replacement =
        PosixFileSystem().OpenReplacement((d / link).string(), Links::Follow);
    ASSERT_TRUE(replacement);
    EXPECT_EQ(fs::weakly_canonical(replacement->target), fs::weakly_canonical(end));
    EXPECT_EQ(fs::path(replacement->temporary).parent_path(), fs::path(end).parent_path());
    PosixFileSystem().Remove(replacement->temporary);
  }
  std::optional<Replacement> itself =
      PosixFileSystem().OpenReplacement((d / "relative").string(), Links::Replace);
  ASSERT_TRUE(itself);
  EXPECT_EQ(itself->target, (d / "relative").string());
  PosixFileSystem().Remove(itself->temporary);
}

// What cannot be replaced by a file is refused, with the system's reason.
TEST(FileLayer, AReplacementIsRefusedWhereNoFileCanTakeThePlace) {
  ScratchDir dir("filelayer");
  const fs::path& d = dir.path();
  fs::create_directory(d / "Dir.i3");
  fs::create_symlink("/dev/null", d / "Device.i3");
  fs::create_symlink("Loop2.i3", d / "Loop1.i3");
  fs::create_symlink("Loop1.i3", d / "Loop2.i3");
  const std::pair<fs::path, std::string> cases[] = {
      {d / "Dir.i3", "Is a directory"},
      {d / "Device.i3", "not a regular file"},
      {d / "Loop1.i3", "Too many levels of symbolic links"},
      {d / "missing" / "A.i3", "No such file or directory"},
      {d / std::string(NAME_MAX + 1, 'n'), "File name too long"},
  };
  for (const auto& [path, reason] : cases) {
    SCOPED_TRACE(reason);
    EXPECT_FALSE(PosixFileSystem().OpenReplacement(path.string(), Links::Follow));
    EXPECT_EQ(PosixFileSystem().LastFailure(), reason);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(d), fs::directory_iterator()), 4);
}

// A run that is interrupted or terminated removes the temporary files it made
// and has not renamed, and ends by the signal, as its caller expects.
TEST(FileLayer, ASignalRemovesTheTemporaryFilesNotYetRenamed) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    ScratchDir dir("filelayer");
    const std::string kept = (dir.path() / "Kept.i3").string();
    pid_t pid = fork();
    if (pid == 0) {
      FileSystem& posix = PosixFileSystem();
      std::optional<Replacement> renamed = posix.OpenReplacement(kept, Links::Follow);
      std::optional<Replacement> pending =
          posix.OpenReplacement((dir.path() / "Pending.i3").string(), Links::Follow);
      if (!renamed || !pending || !posix.Rename(renamed->temporary, kept)) _exit(2);
      ::raise(signal);
      _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"Kept.i3"});
  }
}

}  // namespace
}  // namespace tessel
