/*
 * Checks the SARIF log by parsing it back, so member order and layout do not count, while names,
 * values and array order do. Most tests hand diagnostics straight to a sink over a fake file
 * system: LogOf reports them, finishes the sink and parses what reached standard output, and
 * ResultOf narrows that to the one result of one diagnostic. The last two tests go through
 * tessel::Run instead, to see the log beside the text on standard error and the status of the
 * whole run.
 */
#include "SarifSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Driver.h"
#include "FakeFileLayer.h"
#include "TemplateBundle.h"

namespace tessel {
namespace {

using nlohmann::json;

// The log of a run that reported these diagnostics, each in the text given
// beside it, and ended with status.
json LogOf(const std::vector<std::pair<Diagnostic, std::string>>& reported, int status = 0) {
  FakeFileSystem fs;
  SarifSink sink(DataOutput(fs, std::nullopt));
  for (const auto& [diagnostic, text] : reported) {
    // Built for this one Report call, so the sink has to turn byte columns into character columns
    // there and then; Finish sees no source.
    SourceLines source(text);
    sink.Report(diagnostic, Stream::Err, source);
  }
  // Finish writes the log, so it has to come before fs.out is parsed. The empty fs.err shows that
  // Report ignores the Stream::Err it was handed.
  EXPECT_EQ(sink.Finish(status), std::nullopt);
  EXPECT_EQ(fs.err, "");
  return json::parse(fs.out);
}

// With the default empty text a column lies past the line's end and comes through unchanged, one
// per byte.
json ResultOf(const Diagnostic& diagnostic, const std::string& text = "") {
  json results = LogOf({{diagnostic, text}})["runs"][0]["results"];
  EXPECT_EQ(results.size(), 1u);
  return results[0];
}

Diagnostic At(std::string file, Range range) {
  return {std::move(file), range, Severity::Warning, Code::NameClash, "clash", {}, {}};
}

TEST(SarifSink, OneRunWithEveryCodeAsARuleAndHowTheRunEnded) {
  for (int status : {0, 1}) {
    json log = LogOf({}, status);
    EXPECT_EQ(log["version"], "2.1.0");
    EXPECT_THAT(log["$schema"].get<std::string>(), testing::EndsWith("sarif-schema-2.1.0.json"));
    ASSERT_EQ(log["runs"].size(), 1u);
    json run = log["runs"][0];
    EXPECT_EQ(run["tool"]["driver"]["name"], "tessel");
    EXPECT_EQ(run["tool"]["driver"]["version"], TESSEL_VERSION);
    std::vector<std::string> ids, names;
    for (const json& rule : run["tool"]["driver"]["rules"]) ids.push_back(rule["id"]);
    for (const CodeRow& row : kCodes) names.emplace_back(row.name);
    // Compared in order, since Report writes the numeric value of a code as ruleIndex, which has
    // to be the place of that code's rule in this list.
    EXPECT_EQ(ids, names);
    EXPECT_EQ(run["invocations"],
              json::parse(status == 0 ? R"([{"executionSuccessful": true, "exitCode": 0}])"
                                      : R"([{"executionSuccessful": false, "exitCode": 1}])"));
    EXPECT_EQ(run["columnKind"], "unicodeCodePoints");
    // A run without reports still gives an empty array, not a missing or null member.
    EXPECT_EQ(run["results"], json::array());
  }
}

TEST(SarifSink, EachSeverityHasALevelAndEachCodeItsRule) {
  const std::pair<Severity, const char*> cases[] = {{Severity::Error, "error"},
                                                    {Severity::Warning, "warning"},
                                                    {Severity::Note, "note"},
                                                    {Severity::Hint, "note"}};
  for (const auto& [severity, level] : cases) {
    Diagnostic d{"Sort.evt", {}, severity, Code::MissingImport, "add IMPORT Fmt", {}, {}};
    json result = ResultOf(d);
    EXPECT_EQ(result["level"], level);
    EXPECT_EQ(result["ruleId"], "missing-import");
    // This is the numeric value of Code::MissingImport, so it moves with that value.
    EXPECT_EQ(result["ruleIndex"], 20);
    EXPECT_EQ(result["message"], json::parse(R"({"text": "add IMPORT Fmt"})"));
  }
}

// Byte columns become columns of characters, counted in the line itself.
TEST(SarifSink, RegionsCountCharactersAndTheFileAsAWholeHasNone) {
  struct Case {
    const char* label;
    Range range;
    std::string text;
    std::optional<std::string> region;  // nothing: no region
  };
  const Case cases[] = {
      {"the file as a whole", {}, "OUTPUT Swap;\n", std::nullopt},
      {"a whole line", {{3, 0}, {3, 0}}, "", R"({"startLine": 3})"},
      {"a token",
       {{1, 8}, {1, 12}},
       "OUTPUT Swap;\n",
       R"({"startLine": 1, "startColumn": 8, "endColumn": 12})"},
      {"after a character of two bytes",
       {{2, 13}, {2, 17}},
       "\n(* caf\xC3\xA9 *) Swap;\n",
       R"({"startLine": 2, "startColumn": 12, "endColumn": 16})"},
      {"a character of three bytes in the range",
       {{1, 1}, {1, 6}},
       "a\xE2\x82\xAC"
       "b;\n",
       R"({"startLine": 1, "startColumn": 1, "endColumn": 4})"},
      {"after a tab, one character",
       {{1, 2}, {1, 6}},
       "\tSwap;\n",
       R"({"startLine": 1, "startColumn": 2, "endColumn": 6})"},
      {"over lines",
       {{1, 3}, {2, 3}},
       "\xC3\xA9x\n\xC3\xA9y\n",
       R"({"startLine": 1, "startColumn": 2, "endLine": 2, "endColumn": 2})"},
      {"past the line's end, a byte each",
       {{1, 4}, {1, 6}},
       "\xC3\xA9\n",
       R"({"startLine": 1, "startColumn": 3, "endColumn": 5})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    json location = ResultOf(At("Sort.evt", c.range), c.text)["locations"][0]["physicalLocation"];
    EXPECT_EQ(location["artifactLocation"], json::parse(R"({"uri": "Sort.evt"})"));
    if (c.region) {
      EXPECT_EQ(location["region"], json::parse(*c.region));
    } else {
      EXPECT_FALSE(location.contains("region")) << location;
    }
  }
}

TEST(SarifSink, PathsAreUriReferences) {
  const std::pair<const char*, const char*> cases[] = {
      {"Sort.evt", "Sort.evt"},
      {"../in/Sort.evt", "../in/Sort.evt"},
      {"My Sort.evt", "My%20Sort.evt"},
      {"a:b/c#d%e?.evt", "a%3Ab/c%23d%25e%3F.evt"},
      {"caf\xC3\xA9.evt", "caf%C3%A9.evt"},
      {"/tmp/x y.evt", "file:///tmp/x%20y.evt"},
  };
  for (const auto& [path, uri] : cases) {
    json location = ResultOf(At(path, {{1, 0}, {1, 0}}))["locations"][0]["physicalLocation"];
    EXPECT_EQ(location["artifactLocation"]["uri"], uri) << path;
  }
}

// The places in the diagnostic's own file count characters in its lines;
// one in another file keeps its line.
TEST(SarifSink, RelatedPlacesAndFixes) {
  Diagnostic d = At("W.evt", {{2, 8}, {2, 12}});
  d.related = {{"W.evt", {{1, 17}, {1, 21}}, "the first"},
               {"mine/IE.m3", {{4, 0}, {4, 0}}, "the template line"}};
  d.fixes = {{"rename it", {{{{2, 8}, {2, 12}}, "Swop"}, {{{1, 21}, {1, 21}}, ", Fmt"}}}};
  json result = ResultOf(d, "(* \xC3\xA9 *) OUTPUT Swap;\nUPDATE Swap;\n");
  EXPECT_EQ(result["relatedLocations"], json::parse(R"([
    {"id": 0,
     "physicalLocation": {"artifactLocation": {"uri": "W.evt"},
                          "region": {"startLine": 1, "startColumn": 16, "endColumn": 20}},
     "message": {"text": "the first"}},
    {"id": 1,
     "physicalLocation": {"artifactLocation": {"uri": "mine/IE.m3"}, "region": {"startLine": 4}},
     "message": {"text": "the template line"}}])"));
  EXPECT_EQ(result["fixes"], json::parse(R"([
    {"description": {"text": "rename it"},
     "artifactChanges": [{
       "artifactLocation": {"uri": "W.evt"},
       "replacements": [
         {"deletedRegion": {"startLine": 2, "startColumn": 8, "endColumn": 12},
          "insertedContent": {"text": "Swop"}},
         {"deletedRegion": {"startLine": 1, "startColumn": 20, "endColumn": 20},
          "insertedContent": {"text": ", Fmt"}}]}]}])"));
  // Without places or fixes the members are left out, not written as empty arrays.
  EXPECT_FALSE(ResultOf(At("W.evt", {})).contains("relatedLocations"));
  EXPECT_FALSE(ResultOf(At("W.evt", {})).contains("fixes"));
}

// The log comes once the run is over, also when it failed, and the lines
// of text go to standard error.
TEST(SarifSink, AFailedRunWritesItsLogAtTheEnd) {
  FakeFileSystem fs;
  fs.files["W.evt"] = "OUTPUT Swap;\nUPDATE Swap;\n";
  EXPECT_EQ(tessel::Run(std::vector<std::string>{"--diagnostics-format=sarif", "-Werror", "W"}, fs,
                        TemplateBundle::Get()),
            1);
  json log = json::parse(fs.out);
  json run = log["runs"][0];
  EXPECT_EQ(run["invocations"][0]["executionSuccessful"], false);
  ASSERT_EQ(run["results"].size(), 1u);
  EXPECT_EQ(run["results"][0]["ruleId"], "name-clash");
  EXPECT_EQ(fs.err, "tessel: warnings treated as errors (-Werror); nothing written for W.evt\n");
  EXPECT_EQ(fs.console, fs.err + fs.out) << "the log after the text";
}

TEST(SarifSink, IntoAFileWhoseFailureFailsTheRun) {
  for (bool failing : {false, true}) {
    FakeFileSystem fs;
    fs.files["W.evt"] = "OUTPUT Swap;\n";
    // The fault comes at the close, so it is the return value of Finish that has to carry it to
    // the run's status.
    if (failing) fs.closeFaults["w.sarif"] = {IoStatus::Failed, {"Input/output error"}, 0};
    int status =
        tessel::Run(std::vector<std::string>{"--diagnostics-format=sarif", "--diagnostics-file",
                                             "w.sarif", "--check", "W"},
                    fs, TemplateBundle::Get());
    EXPECT_EQ(status, failing ? 1 : 0);
    EXPECT_EQ(fs.out, "");
    EXPECT_EQ(fs.err, failing ? "tessel: unable to close output file: w.sarif\n"
                                "tessel: note: w.sarif: Input/output error\n"
                              : "");
    // The log holds 0 even when the run returns 1: Finish puts the status into the text before it
    // closes the file.
    EXPECT_EQ(json::parse(fs.files["w.sarif"])["runs"][0]["invocations"][0]["exitCode"], 0);
  }
}

}  // namespace
}  // namespace tessel
