// Writes a generated event file for the whole-process benchmark, after
// checking that the reader accepts it.
//
// Usage: tessel_genevents [-events N] [-seed S] [-short] OUTPUT.evt
// -short writes short events (see EventShape::Short).
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "EventFile.h"
#include "EventGen.h"
#include "InMemory.h"

namespace {

struct Options {
  int events = 10000;
  std::uint64_t seed = 1;
  tessel::bench::EventShape shape = tessel::bench::EventShape::Varied;
  std::string output;
};

[[noreturn]] void Usage() {
  std::fputs("usage: tessel_genevents [-events N] [-seed S] [-short] OUTPUT.evt\n", stderr);
  std::exit(2);
}

// A flag whose value is missing falls through to Usage: with -events as the last argument,
// hasValue is false, and the branch for the output refuses a name that starts with a dash. A
// second output name ends there too, since output is already set.
Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "-events" && hasValue) {
      options.events = std::atoi(argv[++i]);
    } else if (arg == "-seed" && hasValue) {
      options.seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "-short") {
      options.shape = tessel::bench::EventShape::Short;
    } else if (options.output.empty() && !arg.starts_with("-")) {
      options.output = arg;
    } else {
      Usage();
    }
  }
  // Zero events are allowed. A negative count stops here, so that the cast to std::size_t in
  // CheckParses cannot turn it into a huge number.
  if (options.output.empty() || options.events < 0) Usage();
  return options;
}

// The message of the reader's first complaint, or a wrong event count.
std::optional<std::string> CheckParses(const std::string& text, int events) {
  tessel::bench::TextReader reader(text);
  tessel::EventFile file;
  if (std::optional<tessel::Diagnostic> error = tessel::EventFile::Parse(reader, file)) {
    return tessel::Shown(*error);
  }
  if (file.events.size() != static_cast<std::size_t>(events)) {
    return "parsed " + std::to_string(file.events.size()) + " events, generated " +
           std::to_string(events);
  }
  return std::nullopt;
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose comes first in the condition so that the file is closed even after a short write; it
  // also flushes the buffer, so its failure counts as a failed write.
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);
  std::string text = tessel::bench::GenerateEventFile(options.events, options.seed, options.shape);
  // The check runs before the output is opened, so a rejected text leaves an existing file at that
  // path untouched.
  if (std::optional<std::string> problem = CheckParses(text, options.events)) {
    std::fprintf(stderr, "tessel_genevents: generated file does not parse: %s\n", problem->c_str());
    return 1;
  }
  if (!WriteFile(options.output, text)) {
    std::fprintf(stderr, "tessel_genevents: cannot write %s\n", options.output.c_str());
    return 1;
  }
  return 0;
}
