#include "StagedOutputs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeFileLayer.h"

namespace tessel {
namespace {

using testing::IsEmpty;

// Writes text in pieces of the given size, then closes.
IoStatus WriteInPieces(Writer& writer, const std::string& text, std::size_t piece) {
  for (std::size_t at = 0; at < text.size(); at += piece) {
    if (IoStatus status = writer.Write(text.substr(at, piece)); status != IoStatus::Ok) {
      return status;
    }
  }
  return writer.Close();
}

bool Renamed(const FakeFileSystem& fs, const std::string& name) {
  for (const std::string& entry : fs.log) {
    if (entry.starts_with("rename ") && entry.ends_with(" " + name)) return true;
  }
  return false;
}

// Whatever the old file held and however the new text comes, the file ends as
// the new text; with keepUnchanged, a file that already held it is not
// replaced. The reads of the old file come in small pieces, so that the
// comparison meets their ends everywhere.
TEST(StagedOutputs, AnOutputEndsAsItsNewTextAndAnEqualOneIsLeftAlone) {
  const std::string fresh = "INTERFACE Sort;\nPROCEDURE Swap (i, j: INTEGER);\nEND Sort.\n";
  struct Case {
    const char* label;
    std::optional<std::string> old;  // nothing: no file there
  };
  const Case cases[] = {
      {"Missing", std::nullopt},
      {"Empty", ""},
      {"Equal", fresh},
      {"FirstByteDiffers", "X" + fresh.substr(1)},
      {"LastByteDiffers", fresh.substr(0, fresh.size() - 1) + "X"},
      {"Shorter", fresh.substr(0, 20)},
      {"Longer", fresh + "more"},
  };
  for (bool keepUnchanged : {false, true}) {
    for (const Case& c : cases) {
      for (std::size_t piece : {1, 7, 64}) {
        SCOPED_TRACE(std::string(c.label) + (keepUnchanged ? ", kept" : ", replaced") +
                     ", pieces of " + std::to_string(piece));
        FakeFileSystem fs;
        fs.readChunk = 5;
        if (c.old) fs.files["Sort.i3"] = *c.old;
        {
          StagedOutputs outputs(fs, keepUnchanged);
          Writer* writer = outputs.Open("Sort.i3");
          ASSERT_NE(writer, nullptr);
          ASSERT_EQ(WriteInPieces(*writer, fresh, piece), IoStatus::Ok);
          EXPECT_EQ(outputs.Commit(), std::nullopt);
        }
        EXPECT_EQ(fs.files["Sort.i3"], fresh);
        EXPECT_EQ(Renamed(fs, "Sort.i3"), !(keepUnchanged && c.old == fresh));
        EXPECT_THAT(fs.Temporaries(), IsEmpty());
      }
    }
  }
}

// Until the commit, every file is as it was; a set that is never committed
// leaves no temporary file.
TEST(StagedOutputs, NothingChangesBeforeTheCommitAndAnUncommittedSetLeavesNothing) {
  FakeFileSystem fs;
  fs.files["A.i3"] = "old A";
  {
    StagedOutputs outputs(fs, false);
    Writer* a = outputs.Open("A.i3");
    Writer* b = outputs.Open("B.i3");
    ASSERT_TRUE(a && b);
    ASSERT_EQ(WriteInPieces(*a, "new A", 2), IoStatus::Ok);
    ASSERT_EQ(b->Write("half of B"), IoStatus::Ok);
    EXPECT_EQ(fs.files["A.i3"], "old A");
    EXPECT_EQ(fs.files.count("B.i3"), 0u);
    EXPECT_EQ(fs.Temporaries().size(), 2u);
  }
  EXPECT_EQ(fs.files["A.i3"], "old A");
  EXPECT_EQ(fs.files.count("B.i3"), 0u);
  EXPECT_THAT(fs.Temporaries(), IsEmpty());
}

// A rename that fails stops the commit there: the outputs before it are in
// place, it and those after keep their old files, and no temporary file stays.
TEST(StagedOutputs, ACommitStopsAtARenameThatFails) {
  FakeFileSystem fs;
  for (const char* name : {"A", "B", "C"}) fs.files[name] = std::string("old ") + name;
  fs.unrenamable.insert("B");
  {
    StagedOutputs outputs(fs, false);
    for (const char* name : {"A", "B", "C"}) {
      Writer* writer = outputs.Open(name);
      ASSERT_NE(writer, nullptr);
      ASSERT_EQ(WriteInPieces(*writer, std::string("new ") + name, 3), IoStatus::Ok);
    }
    std::optional<StagedOutputs::RenameFailure> failure = outputs.Commit();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->temporary, ".B.2.tmp");
    EXPECT_EQ(failure->target, "B");
  }
  EXPECT_EQ(fs.files["A"], "new A");
  EXPECT_EQ(fs.files["B"], "old B");
  EXPECT_EQ(fs.files["C"], "old C");
  EXPECT_THAT(fs.Temporaries(), IsEmpty());
}

// An old file that cannot be read while it is compared counts as changed; one
// that cannot be read again to copy its equal start fails the write.
TEST(StagedOutputs, AFaultInTheOldFile) {
  {
    SCOPED_TRACE("while comparing");
    FakeFileSystem fs;
    fs.files["A"] = "same start, old end";
    fs.readFaults["A"] = {IoStatus::Failed, {"Input/output error"}, 5};
    StagedOutputs outputs(fs, true);
    Writer* writer = outputs.Open("A");
    ASSERT_NE(writer, nullptr);
    ASSERT_EQ(WriteInPieces(*writer, "same start, new end", 10), IoStatus::Ok);
    EXPECT_EQ(outputs.Commit(), std::nullopt);
    EXPECT_EQ(fs.files["A"], "same start, new end");
  }
  {
    SCOPED_TRACE("while copying");
    FakeFileSystem fs;
    fs.files["A"] = "same start, old end";
    fs.readFaults["A"] = {IoStatus::Failed, {"Input/output error"}, 14};
    StagedOutputs outputs(fs, true);
    Writer* writer = outputs.Open("A");
    ASSERT_NE(writer, nullptr);
    ASSERT_EQ(writer->Write("same start"), IoStatus::Ok);  // read as far as the fault
    fs.readFaults["A"].at = 3;                              // which the copy now meets
    EXPECT_EQ(writer->Write(", new end"), IoStatus::Failed);
  }
}

}  // namespace
}  // namespace tessel
