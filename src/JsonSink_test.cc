/*
 * Runs the whole program against a fake file system and checks which JSON diagnostics it gives,
 * where they go and how it fails. JsonRun sets up two event files, lets a test change files or
 * plant faults, and runs the program at construction, so a test afterwards needs only status and
 * fs. Objects parses the output and checks its fields before the values are compared with kClash
 * and kMissingImport. The later tests cover standard error, a diagnostics file, the paths it may
 * not have and failures in writing it.
 */
#include "JsonSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "Driver.h"
#include "FakeFileLayer.h"
#include "TemplateBundle.h"

namespace tessel {
namespace {

using nlohmann::json;

// A name declared twice, with the first declaration as a related place, and
// a missing import, with its fix, at a whole line.
constexpr const char* kWarned =
    "IMPORT Fmt;\nOUTPUT Swap (i, j: CARDINAL);\nUPDATE Swap (ok: BOOLEAN);\n";

const json kClash = json::parse(R"({
  "file": "W.evt",
  "range": {"start": {"line": 3, "column": 8}, "end": {"line": 3, "column": 12}},
  "severity": "warning", "code": "name-clash",
  "message": "event \"Swap\" makes WViewClass.m3 declare \"Swap\" twice in one scope, where the output event Swap on line 2 makes it too: rename one of them",
  "related": [{"file": "W.evt",
               "range": {"start": {"line": 2, "column": 8}, "end": {"line": 2, "column": 12}},
               "message": "the output event Swap makes \"Swap\" too"}],
  "fixes": []})");

// Column 0 at both ends stands for the whole line. The edit's empty range at column 11 sits just
// before the semicolon of "IMPORT Fmt;", so the insertion gives "IMPORT Fmt, ParloFmt;".
const json kMissingImport = json::parse(R"({
  "file": "W.evt",
  "range": {"start": {"line": 3, "column": 0}, "end": {"line": 3, "column": 0}},
  "severity": "warning", "code": "missing-import",
  "message": "argument \"ok\" of Swap is printed with ParloFmt.Bool, but WTranscriptView.m3 does not import ParloFmt: add IMPORT ParloFmt",
  "related": [],
  "fixes": [{"title": "add IMPORT ParloFmt",
             "edits": [{"range": {"start": {"line": 1, "column": 11}, "end": {"line": 1, "column": 11}},
                        "text": ", ParloFmt"}]}]})");

struct JsonRun {
  int status = 0;
  FakeFileSystem fs;

  // setUp is a plain function pointer, so a lambda given for it cannot capture and works on the fs
  // it is passed.
  explicit JsonRun(std::vector<std::string> args, void (*setUp)(FakeFileSystem&) = nullptr) {
    fs.files["W.evt"] = kWarned;
    fs.files["Bad.evt"] = "OUTPUT A; // x\n";
    // Comes after the two default files, so that it can replace them, and before the run, so that
    // its faults take effect.
    if (setUp) setUp(fs);
    status = tessel::Run(args, fs, TemplateBundle::Get());
  }
};

// Each line of the text as JSON; every one must parse and hold exactly the
// fields of a diagnostic.
std::vector<json> Objects(const std::string& text) {
  const std::set<std::string> fields = {"file",    "range",   "severity", "code",
                                        "message", "related", "fixes"};
  std::vector<json> objects;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    // This check does not stop the function: for an unended last line, substr cuts the length off
    // at the end of the text, the rest is still parsed, and the loop then ends.
    EXPECT_NE(end, std::string::npos) << "an unended line: " << text.substr(start);
    // Text that is no JSON makes parse throw, which fails the test.
    json object = json::parse(text.substr(start, end - start));
    std::set<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.insert(key);
    EXPECT_EQ(keys, fields) << object;
    objects.push_back(std::move(object));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return objects;
}

TEST(JsonSink, EachDiagnosticIsAnObjectOnALineOfItsOwn) {
  JsonRun run({"--check", "--diagnostics-format=json", "W"});
  // Warnings alone leave the status at 0.
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(Objects(run.fs.out), testing::ElementsAre(kClash, kMissingImport));
  EXPECT_EQ(run.fs.err, "");
}

// The error and its hint are data, on the stream of the data.
TEST(JsonSink, ASyntaxErrorAndItsHintAreDataAndTheRunFails) {
  JsonRun run({"--diagnostics-format", "json", "Bad"});
  EXPECT_EQ(run.status, 1);
  // Column 11 is the first slash in "OUTPUT A; // x", and the range covers that one character.
  json error = json::parse(R"({
    "file": "Bad.evt",
    "range": {"start": {"line": 1, "column": 11}, "end": {"line": 1, "column": 12}},
    "severity": "error", "code": "illegal-character", "message": "illegal character: 8_57",
    "related": [], "fixes": []})");
  // The hint differs from the error in severity and message alone; file, range and code are the
  // same.
  json hint = error;
  hint["severity"] = "hint";
  hint["message"] = "\"//\" begins no comment in an event file: comments are written (* ... *)";
  EXPECT_THAT(Objects(run.fs.out), testing::ElementsAre(error, hint));
  EXPECT_EQ(run.fs.err, "");
}

// The lines that point into no file stay text, on standard error, even those
// that a run without data prints on standard output.
TEST(JsonSink, TheLinesOfTextGoToStandardError) {
  struct Case {
    std::vector<std::string> args;
    std::vector<json> data;
    std::string err;
  };
  // Where data is empty, standard output must hold nothing at all, since Objects gives an empty
  // list only for empty text. With -Werror the objects still say "warning"; the failure shows in
  // the status and on standard error.
  const Case cases[] = {
      {{"--diagnostics-format=json", "-Werror", "W"},
       {kClash, kMissingImport},
       "tessel: warnings treated as errors (-Werror); nothing written for W.evt\n"},
      {{"--diagnostics-format=json", "None"}, {}, "tessel: unable to open input file: None.evt\n"},
      {{"--diagnostics-format=json", "-Parlo"}, {}, "tessel: missing file after \"-Parlo\"\n"},
      {{"--diagnostics-format=json", "-parlo", "x.prl"},
       {},
       "tessel: unable to open input file: -parlo.evt\n"
       "tessel: hint: \"-parlo\" is not an option; tessel --help lists them\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    JsonRun run(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Objects(run.fs.out), c.data);
    EXPECT_EQ(run.fs.err, c.err);
  }
}

TEST(JsonSink, IntoAFileThatEachRunMakesAfresh) {
  JsonRun warned({"--check", "--diagnostics-format=json", "--diagnostics-file", "d/w.json", "W"});
  EXPECT_EQ(warned.status, 0);
  EXPECT_THAT(Objects(warned.fs.files["d/w.json"]), testing::ElementsAre(kClash, kMissingImport));
  EXPECT_EQ(warned.fs.console, "");
  // The old content is planted to show that it is replaced: a run without diagnostics must leave
  // the file empty. Standard output then begins with the list of outputs, with no data before it.
  JsonRun clean({"--diagnostics-format=json", "--diagnostics-file=w.json", "--list-outputs", "W"},
                [](FakeFileSystem& fs) { fs.files["w.json"] = "{}\n"; });
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.fs.files["w.json"], "");
  EXPECT_THAT(clean.fs.out, testing::StartsWith("WAlgClass.i3\n"));
}

// Refused before anything is read or written, so that the file of the data
// is none that the run reads or writes.
TEST(JsonSink, TheFileIsNoneThatTheRunUses) {
  struct Case {
    std::vector<std::string> args;
    std::string path, other;
  };
  // In turn, the diagnostics file is the input, an output, that output under the -o directory, the
  // dependency file and a template.
  const Case cases[] = {
      {{"W"}, "W.evt", "W.evt"},
      {{"--list-outputs", "W"}, "WIE.m3", "WIE.m3"},
      {{"-o", "gen", "W"}, "gen/WIE.m3", "gen/WIE.m3"},
      {{"--depfile=W.d", "W"}, "W.d", "W.d"},
      {{"-templates", "t", "W"}, "t/IE.i3", "t/IE.i3"},
  };
  for (const Case& c : cases) {
    // Asking for sarif here shows that the refusal is not particular to the JSON format.
    std::vector<std::string> args = {"--diagnostics-format=sarif", "--diagnostics-file", c.path};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(testing::PrintToString(args));
    JsonRun run(args, [](FakeFileSystem& fs) {
      fs.directories.insert("gen");
      // Known contents in both files reveal any overwriting in the checks below.
      fs.files["gen/WIE.m3"] = fs.files["t/IE.i3"] = "kept";
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.fs.err, "tessel: diagnostics file " + c.path +
                              " is also a file that the run reads or writes (" + c.other +
                              "); name another file for the diagnostics\n");
    EXPECT_EQ(run.fs.out, "");
    EXPECT_EQ(run.fs.files["W.evt"], kWarned);
    EXPECT_EQ(run.fs.files["gen/WIE.m3"], "kept");
    EXPECT_EQ(run.fs.files["t/IE.i3"], "kept");
    // The log covers writes to paths whose contents are not compared above.
    EXPECT_THAT(run.fs.log, testing::Not(testing::Contains(testing::StartsWith("write"))));
  }
}

// Like any other output: the message, and the system's reason where it gave
// one. A run that went well fails all the same.
TEST(JsonSink, AFileThatCannotBeWrittenFailsTheRun) {
  using Fault = FakeFileSystem::Fault;
  struct Case {
    const char* label;
    void (*setUp)(FakeFileSystem&);
    std::string err;
  };
  // A reason from the system adds a note line after the message. Where the fault carries none, as
  // in the last three cases, the message stands alone.
  const Case cases[] = {
      {"open", [](FakeFileSystem& fs) { fs.unopenable.insert("w.json"); },
       "tessel: unable to open output file: w.json\ntessel: note: w.json: Permission denied\n"},
      {"write",
       [](FakeFileSystem& fs) {
         fs.writeFaults["w.json"] = Fault{IoStatus::Failed, {"No space left on device"}, 100};
       },
       "tessel: unable to write file w.json\ntessel: note: w.json: No space left on device\n"},
      {"write-interrupted",
       [](FakeFileSystem& fs) {
         fs.writeFaults["w.json"] = Fault{IoStatus::Interrupted, {}, 0};
       },
       "tessel: interrupted while writing w.json\n"},
      {"close",
       [](FakeFileSystem& fs) {
         fs.closeFaults["w.json"] = Fault{IoStatus::Failed, {}, 0};
       },
       "tessel: unable to close output file: w.json\n"},
      {"close-interrupted",
       [](FakeFileSystem& fs) {
         fs.closeFaults["w.json"] = Fault{IoStatus::Interrupted, {}, 0};
       },
       "tessel: interrupted while closing output: w.json\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    JsonRun run({"--check", "--diagnostics-format=json", "--diagnostics-file=w.json", "W"},
                c.setUp);
    // The same options give 0 when the file can be written, so the 1 comes from the planted fault
    // and not from the warnings.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.fs.err, c.err);
    // The diagnostics do not fall back to standard output when their file fails.
    EXPECT_EQ(run.fs.out, "");
  }
}

}  // namespace
}  // namespace tessel
