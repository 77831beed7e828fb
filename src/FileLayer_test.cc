#include "FileLayer.h"

#include <gtest/gtest.h>

#include <fstream>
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

}  // namespace
}  // namespace tessel
