/*
 * Hands argument lists, without the program name, to ParseCommandLine and compares what it fills
 * in or returns. Lists that must be accepted go through Parsed, which starts from a fresh
 * CommandLine, so an untouched field shows its default. Lists that must be refused call the parser
 * directly, since the returned UsageError is what they compare. Many lists give an option a value
 * that looks like another option, so that a value read as an option shows up in a second field.
 */
#include "CommandLine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessel {
namespace {

using testing::ElementsAreArray;

// Reports an unexpected error but still returns the record, since a gtest ASSERT cannot stand in a
// function that returns a value.
CommandLine Parsed(const std::vector<std::string>& args) {
  CommandLine line;
  std::optional<UsageError> error = ParseCommandLine(args, line);
  // The message is read only when the expectation fails, and so only when error holds one.
  EXPECT_FALSE(error) << error->message;
  return line;
}

TEST(CommandLine, TheLastUnitOptionWinsAndTakesItsFileWhateverItLooksLike) {
  // "-Parlo" takes "--help" as its file, so help stays false and "A" is the first input. "-3D"
  // takes no file, or it would swallow "-Lineo"; that last unit option then replaces both the
  // units and the file.
  CommandLine line = Parsed({"-Parlo", "--help", "A", "-3D", "-Lineo", "v/Draw.x", "B"});
  EXPECT_EQ(line.units, UnitSet::Lineo);
  EXPECT_EQ(line.viewFile, "v/Draw.x");
  EXPECT_FALSE(line.help);
  EXPECT_THAT(line.inputFiles, ElementsAreArray({"A", "B"}));
}

TEST(CommandLine, NewOptionsAndTheEndOfOptions) {
  // The first "--" is dropped and ends the options, so help can only come from "-h" here, "-3D"
  // picks no units, and the second "--" is itself an input.
  CommandLine line = Parsed({"-Werror", "--version", "-h", "--", "--help", "-3D", "--"});
  EXPECT_TRUE(line.warningsAreErrors);
  EXPECT_TRUE(line.version);
  EXPECT_TRUE(line.help);
  EXPECT_EQ(line.units, UnitSet::Default);
  EXPECT_THAT(line.inputFiles, ElementsAreArray({"--help", "-3D", "--"}));
}

TEST(CommandLine, OptionsForBuildsInEitherSpelling) {
  // "-o" takes the next argument whatever it is, so the first "--depfile" is a directory name and
  // only the joined form at the end sets the depfile.
  CommandLine line = Parsed({"-o", "--depfile", "--list-outputs", "A", "--depfile=-o"});
  EXPECT_EQ(line.outputDir, "--depfile");
  EXPECT_EQ(line.depfile, "-o");
  EXPECT_TRUE(line.listOutputs);
  EXPECT_THAT(line.inputFiles, ElementsAreArray({"A"}));
  // The joined form is cut at its first "=", which leaves "y=z" whole, and the later value
  // replaces "x".
  EXPECT_EQ(Parsed({"--output-dir", "x", "--output-dir=y=z"}).outputDir, "y=z");
  // The short "-o" has no joined form: "-o=y" is taken as an input.
  EXPECT_EQ(Parsed({"-o", "x", "-o=y"}).inputFiles, std::vector<std::string>{"-o=y"});
  EXPECT_FALSE(Parsed({"A"}).outputDir);
}

TEST(CommandLine, DumpTemplatesTakesADirectoryInEitherSpellingAndVerifyNone) {
  // Both orders must give the same record. Were "-3D" read as an option instead of as the
  // directory, units would no longer be Default.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--dump-templates", "-3D", "--verify", "Sort"},
        std::vector<std::string>{"--verify", "--dump-templates=-3D", "Sort"}}) {
    CommandLine line = Parsed(args);
    EXPECT_EQ(line.dumpDir, "-3D");
    EXPECT_TRUE(line.verify);
    EXPECT_EQ(line.units, UnitSet::Default);
    EXPECT_THAT(line.inputFiles, ElementsAreArray({"Sort"}));
  }
  EXPECT_EQ(Parsed({"Sort"}).dumpDir, std::nullopt);
  EXPECT_FALSE(Parsed({"Sort"}).verify);
}

// An empty name would be found only after everything else was written, or, for
// the dump, be the current directory unasked.
TEST(CommandLine, EmptyNamesForTheDepfileAndTheDumpAreRefused) {
  // An empty argument counts as a value that is there, so it gets the "empty" message and not the
  // "missing" one; both spellings share the text.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--depfile", "", "Sort"}, "empty file name after \"--depfile\""},
      {{"Sort", "--depfile="}, "empty file name after \"--depfile\""},
      {{"--dump-templates="}, "empty directory name after \"--dump-templates\""},
      {{"--dump-templates", ""}, "empty directory name after \"--dump-templates\""},
  };
  for (const auto& [args, message] : cases) {
    CommandLine line;
    std::optional<UsageError> error = ParseCommandLine(args, line);
    // Must be an ASSERT, because the lines below dereference error.
    ASSERT_TRUE(error) << message;
    EXPECT_EQ(error->message, message);
    EXPECT_TRUE(error->toStderr);
  }
}

TEST(CommandLine, CheckWriteIfChangedAndFixTakeNoValue) {
  // Had one of these options taken a value, it would have swallowed its neighbour, and a flag or
  // "Sort" would be missing below.
  CommandLine line = Parsed({"--check", "--write-if-changed", "--fix", "Sort"});
  EXPECT_TRUE(line.checkOnly);
  EXPECT_TRUE(line.writeIfChanged);
  EXPECT_TRUE(line.fix);
  EXPECT_THAT(line.inputFiles, ElementsAreArray({"Sort"}));
  EXPECT_FALSE(Parsed({"Sort"}).checkOnly);
  EXPECT_FALSE(Parsed({"Sort"}).writeIfChanged);
  EXPECT_FALSE(Parsed({"Sort"}).fix);
}

// Single-dash arguments that are no option stay event files, as they always
// were; only "--" ones are ours.
TEST(CommandLine, UnknownSingleDashArgumentsAreEventFiles) {
  // Options match in full and by case: "-3d" is not "-3D", "-help" is not "--help", and
  // "-templates" has no joined form.
  CommandLine line = Parsed({"-3d", "-parlo", "-", "-templates=x", "-help"});
  EXPECT_THAT(line.inputFiles, ElementsAreArray({"-3d", "-parlo", "-", "-templates=x", "-help"}));
}

TEST(CommandLine, DiagnosticsOptionsInEitherSpellingTheLastWinning) {
  CommandLine line = Parsed({"--diagnostics-format", "sarif", "--diagnostics-file", "-o", "Sort"});
  EXPECT_EQ(line.diagnosticsFormat, DiagnosticsFormat::Sarif);
  EXPECT_EQ(line.diagnosticsFile, "-o");
  // Left empty, as opposed to false, when neither caret option is given.
  EXPECT_EQ(line.carets, std::nullopt);
  EXPECT_THAT(line.inputFiles, ElementsAreArray({"Sort"}));
  // The last of each pair wins: json over sarif, and "--no-caret" over "--caret".
  line = Parsed({"--diagnostics-format=sarif", "--caret", "--diagnostics-format=json",
                 "--diagnostics-file=a=b", "--no-caret"});
  EXPECT_EQ(line.diagnosticsFormat, DiagnosticsFormat::Json);
  EXPECT_EQ(line.diagnosticsFile, "a=b");
  EXPECT_EQ(line.carets, false);
  EXPECT_EQ(Parsed({"--no-caret", "--caret"}).carets, true);
  EXPECT_EQ(Parsed({"--diagnostics-format=text"}).diagnosticsFormat, DiagnosticsFormat::Text);
  EXPECT_EQ(Parsed({"Sort"}).diagnosticsFormat, DiagnosticsFormat::Text);
  EXPECT_EQ(Parsed({"Sort"}).diagnosticsFile, std::nullopt);
  // Standard output carries no data here, so the names may have it.
  EXPECT_TRUE(
      Parsed({"--diagnostics-format=json", "--diagnostics-file=d", "--list-outputs"}).listOutputs);
}

struct ErrorCase {
  std::vector<std::string> args;
  std::string message;
  // Differs by case: a single-dash option without its value expects false, the other errors true.
  bool toStderr;
};

TEST(CommandLine, ErrorsNameTheArgument) {
  // The clashes between options are judged on the final settings: json followed by text counts as
  // text, so the diagnostics file is refused even though json came before it.
  const ErrorCase cases[] = {
      {{"Sort", "--werror"}, "unknown option \"--werror\"; tessel --help lists the options", true},
      {{"--templates=T"}, "unknown option \"--templates\"; tessel --help lists the options", true},
      {{"--help=yes"}, "option \"--help\" takes no value", true},
      {{"Sort", "-templates"}, "missing directory after \"-templates\"", false},
      {{"-Parlo3D"}, "missing file after \"-Parlo3D\"", false},
      {{"--dump-templates"}, "missing directory after \"--dump-templates\"", true},
      {{"--verify=all"}, "option \"--verify\" takes no value", true},
      {{"--diagnostics-format=xml", "Sort"},
       "unknown diagnostics format \"xml\"; the formats are text, json and sarif",
       true},
      {{"--diagnostics-format", "JSON"},
       "unknown diagnostics format \"JSON\"; the formats are text, json and sarif",
       true},
      {{"--diagnostics-format="},
       "unknown diagnostics format \"\"; the formats are text, json and sarif",
       true},
      {{"--diagnostics-format"}, "missing format after \"--diagnostics-format\"", true},
      {{"--diagnostics-file"}, "missing file after \"--diagnostics-file\"", true},
      {{"--diagnostics-format=json", "--diagnostics-file=", "Sort"},
       "empty file name after \"--diagnostics-file\"",
       true},
      {{"--caret=yes"}, "option \"--caret\" takes no value", true},
      {{"--diagnostics-file", "d.json", "Sort"},
       "--diagnostics-file takes the data of --diagnostics-format=json or sarif; add one of them",
       true},
      {{"--diagnostics-format=json", "--diagnostics-file", "d", "--diagnostics-format=text"},
       "--diagnostics-file takes the data of --diagnostics-format=json or sarif; add one of them",
       true},
      {{"--diagnostics-format=json", "--list-outputs", "Sort"},
       "--diagnostics-format=json and --list-outputs both write to standard output; send the "
       "diagnostics to a file with --diagnostics-file FILE",
       true},
      {{"--dump-templates", "d", "--diagnostics-format=sarif"},
       "--diagnostics-format=sarif and --dump-templates both write to standard output; send the "
       "diagnostics to a file with --diagnostics-file FILE",
       true},
  };
  for (const ErrorCase& c : cases) {
    // Names the failing case, as all of them share the lines below.
    SCOPED_TRACE(c.message);
    CommandLine line;
    std::optional<UsageError> error = ParseCommandLine(c.args, line);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, c.message);
    EXPECT_EQ(error->toStderr, c.toStderr);
  }
}

}  // namespace
}  // namespace tessel
