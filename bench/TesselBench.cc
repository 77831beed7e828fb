// Throughput of the event-file reader and the template expander, in memory.
//
// Inputs: examples/Sort.evt and generated files of 100, 1000 and 10000
// events. Templates: the default work list, read from --templates=DIR, else
// from $TESSEL_BENCH_TEMPLATES, else from src/templates.
//
// Parse and CheckModel count input bytes; the Generate benchmarks count
// output bytes, written to a writer that only counts them. A template that is
// a copy of a built-in one is expanded by the function that the build
// compiled it into, as a run without -templates does; any other is cut in
// every iteration, as a run with -templates does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "EventFile.h"
#include "EventGen.h"
#include "InMemory.h"
#include "ModelCheck.h"
#include "Template.h"
#include "TemplateBundle.h"
#include "WorkList.h"
#include "lsp/Analysis.h"
#include "lsp/Documents.h"
#include "lsp/Protocol.h"

namespace {

namespace fs = std::filesystem;
using tessel::Diagnostic;
using tessel::EventFile;
using tessel::bench::CountingWriter;
using tessel::bench::TextReader;

constexpr int kGeneratedSizes[] = {100, 1000, 10000};
constexpr std::uint64_t kSeed = 1;

struct NamedText {
  std::string name;
  std::string text;
  const tessel::StoredTemplate* builtIn;               // when text is a built-in's
  const tessel::Template::CompiledTemplate* compiled;  // the built-in's

  // Expands it as a run without --verify does: a built-in one by its
  // function, any other cut from its text.
  tessel::Template::Result Generate(const EventFile& file, const std::string& algName,
                                    tessel::Writer& out) const {
    if (compiled) {
      return tessel::Template::Generate(file, algName, std::nullopt, *compiled, builtIn->content,
                                        out);
    }
    return tessel::Template::Generate(file, algName, std::nullopt, text, out);
  }
};

// One event file: its text, and its model for the expander.
struct Input {
  std::string label;
  std::string algName;
  std::string text;
  EventFile file;
};

[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr, "tessel_bench: %s\n", message.c_str());
  std::exit(1);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Die("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Takes --templates=DIR out of argv, so that the library sees only its flags.
fs::path TemplateDir(int& argc, char** argv) {
  constexpr std::string_view kFlag = "--templates=";
  std::optional<fs::path> dir;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.starts_with(kFlag)) {
      dir = fs::path(arg.substr(kFlag.size()));
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  if (dir) return *dir;
  if (const char* env = std::getenv("TESSEL_BENCH_TEMPLATES"); env && *env) return env;
  return fs::path(TESSEL_SOURCE_DIR) / "src" / "templates";
}

std::vector<NamedText> LoadTemplates(const fs::path& dir) {
  std::vector<NamedText> templates;
  for (const tessel::WorkListEntry& entry : tessel::WorkListOf(tessel::UnitSet::Default)) {
    std::string text = ReadFile(dir / entry.templateName);
    const tessel::StoredTemplate* builtIn = tessel::BuiltinCopyOf(entry.templateName, text);
    const tessel::Template::CompiledTemplate* compiled =
        builtIn ? tessel::TemplateBundle::Get().CompiledOf(builtIn->name) : nullptr;
    templates.push_back({std::string(entry.templateName), std::move(text), builtIn, compiled});
  }
  return templates;
}

Input MakeInput(std::string label, std::string algName, std::string text) {
  Input input{std::move(label), std::move(algName), std::move(text), {}};
  TextReader reader(input.text);
  if (std::optional<Diagnostic> error = EventFile::Parse(reader, input.file)) {
    Die(input.label + " does not parse: " + tessel::Shown(*error));
  }
  return input;
}

std::vector<Input> LoadInputs() {
  std::vector<Input> inputs;
  fs::path sort = fs::path(TESSEL_SOURCE_DIR) / "examples" / "Sort.evt";
  inputs.push_back(MakeInput("Sort", "Sort", ReadFile(sort)));
  for (int events : kGeneratedSizes) {
    inputs.push_back(MakeInput("gen" + std::to_string(events), "Large",
                               tessel::bench::GenerateEventFile(events, kSeed)));
  }
  return inputs;
}

void BM_Parse(benchmark::State& state, const Input* input) {
  for (auto _ : state) {
    TextReader reader(input->text);
    EventFile file;
    if (std::optional<Diagnostic> error = EventFile::Parse(reader, file)) {
      state.SkipWithError(tessel::Shown(*error).c_str());
      break;
    }
    benchmark::DoNotOptimize(file.events.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input->text.size()));
}

// The output bytes of expanding every template once, or nothing on a fault.
std::optional<std::size_t> GenerateAll(const EventFile& file, const std::string& algName,
                                       const std::vector<const NamedText*>& templates) {
  std::size_t bytes = 0;
  for (const NamedText* t : templates) {
    CountingWriter out;
    if (t->Generate(file, algName, out) != tessel::Template::Result::Done) {
      return std::nullopt;
    }
    bytes += out.bytes();
  }
  return bytes;
}

void BM_Generate(benchmark::State& state, const Input* input,
                 std::vector<const NamedText*> templates) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::optional<std::size_t> written = GenerateAll(input->file, input->algName, templates);
    if (!written) {
      state.SkipWithError("template expansion failed");
      break;
    }
    bytes += *written;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// What the program does per input file, without the file system.
void BM_ParseAndGenerate(benchmark::State& state, const Input* input,
                         std::vector<const NamedText*> templates) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    TextReader reader(input->text);
    EventFile file;
    std::optional<std::size_t> written;
    if (!EventFile::Parse(reader, file)) written = GenerateAll(file, input->algName, templates);
    if (!written) {
      state.SkipWithError("parse or expansion failed");
      break;
    }
    bytes += *written;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// The units of the work list as a run hands them to the check: a template
// that is a built-in one's copy is checked with the lessons that the build
// stored; any other is learned from in every iteration.
std::vector<tessel::UnitTemplate> CheckUnits(const std::string& algName,
                                             const std::vector<NamedText>& templates) {
  std::vector<tessel::UnitTemplate> units;
  for (const NamedText& t : templates) units.push_back({algName + t.name, t.text, t.name});
  return units;
}

// The event-file check alone, on a parsed file: what a run adds to
// ParseAndGenerateAll.
void BM_CheckModel(benchmark::State& state, const Input* input,
                   std::vector<tessel::UnitTemplate> units) {
  for (auto _ : state) {
    std::vector<tessel::Diagnostic> warnings =
        tessel::CheckModel(input->file, input->algName, std::nullopt, units);
    benchmark::DoNotOptimize(warnings.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input->text.size()));
}

// What the language server does for one change of an open document: the
// change applied, the document checked as a run would check it, and the
// diagnostics made into the message it publishes. One benchmark iteration is
// one keystroke that types a blank at the end and one that deletes it again,
// so that both check the whole file.
void BM_LanguageServerChange(benchmark::State& state, const Input* input) {
  namespace lsp = tessel::lsp;
  lsp::Documents documents;
  documents.Open("file:///bench/Large.evt", input->text, 1);
  std::int64_t version = 1;
  std::size_t published = 0;
  for (auto _ : state) {
    for (std::string_view typed : {" ", ""}) {
      std::string_view text = documents.Find("file:///bench/Large.evt")->text;
      lsp::LineMap before(text);
      lsp::Utf16Position end = before.PositionAt(text.size());
      lsp::Utf16Position at = typed.empty() ? before.PositionAt(text.size() - 1) : end;
      documents.Change("file:///bench/Large.evt", std::pair{at, end}, typed, ++version);
      const lsp::Document* document = documents.Find("file:///bench/Large.evt");
      // A built-in template is never read from the file system.
      std::vector<tessel::Diagnostic> found =
          lsp::DiagnosticsOf("/bench/Large.evt", document->text, {}, tessel::PosixFileSystem(),
                             tessel::TemplateBundle::Get());
      lsp::LineMap lines(document->text);
      lsp::Json diagnostics = lsp::Json::array();
      for (const tessel::Diagnostic& d : found) {
        diagnostics.push_back(lsp::DiagnosticJson(d, lines, "file:///bench/Large.evt"));
      }
      published += diagnostics.dump().size();
    }
  }
  benchmark::DoNotOptimize(published);
  state.SetItemsProcessed(state.iterations() * 2);
}

void Register(const std::vector<Input>& inputs, const std::vector<NamedText>& templates) {
  std::vector<const NamedText*> all;
  for (const NamedText& t : templates) all.push_back(&t);
  for (const Input& input : inputs) {
    benchmark::RegisterBenchmark(("Parse/" + input.label).c_str(), BM_Parse, &input);
  }
  for (const Input& input : inputs) {
    for (const NamedText* t : all) {
      std::string name = "Generate/" + t->name + "/" + input.label;
      benchmark::RegisterBenchmark(name.c_str(), BM_Generate, &input,
                                   std::vector<const NamedText*>{t});
    }
  }
  for (const Input& input : inputs) {
    benchmark::RegisterBenchmark(("GenerateAll/" + input.label).c_str(), BM_Generate, &input, all);
    benchmark::RegisterBenchmark(("ParseAndGenerateAll/" + input.label).c_str(),
                                 BM_ParseAndGenerate, &input, all);
    benchmark::RegisterBenchmark(("CheckModel/" + input.label).c_str(), BM_CheckModel, &input,
                                 CheckUnits(input.algName, templates));
    benchmark::RegisterBenchmark(("LanguageServerChange/" + input.label).c_str(),
                                 BM_LanguageServerChange, &input)
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  fs::path templateDir = TemplateDir(argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  static const std::vector<NamedText> templates = LoadTemplates(templateDir);
  static const std::vector<Input> inputs = LoadInputs();
  benchmark::AddCustomContext("templates", templateDir.string());
  Register(inputs, templates);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
