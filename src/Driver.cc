#include "Driver.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "CommandLine.h"
#include "DataOutput.h"
#include "DepfileOutput.h"
#include "DiagnosticSink.h"
#include "EventFile.h"
#include "EventFileAdvice.h"
#include "FileLayer.h"
#include "JsonSink.h"
#include "LayoutChecker.h"
#include "ModelCheck.h"
#include "Modula3Checker.h"
#include "Paths.h"
#include "SarifSink.h"
#include "SourceLines.h"
#include "StagedOutputs.h"
#include "Template.h"
#include "TemplateBundle.h"
#include "TemplateCheck.h"
#include "TextEdits.h"
#include "WorkList.h"
#include "lsp/Server.h"

namespace tessel {
namespace {

// Why a run ended early: the text that follows "tessel: " on its line, whether
// the line belongs on standard error, and advice for the line after it. The
// note is the system's reason, where it helps. An error in a file is a
// diagnostic instead, with its hint, and the line it points into.
struct Fatal {
  Fatal() = default;
  Fatal(std::string message_, bool toStderr_, std::string hint_, std::string note_)
      : message(std::move(message_)),
        toStderr(toStderr_),
        hint(std::move(hint_)),
        note(std::move(note_)) {}

  std::string message;
  bool toStderr = false;
  std::string hint;
  std::string note;
  std::vector<Diagnostic> located;
  std::string sourceLine;  // the line that the first located diagnostic starts on
};

// Throws away what it is given: a run that writes nothing still expands
// every template, for the faults that expanding finds.
class Discarding final : public Writer {
 public:
  IoStatus Write(std::string_view) override { return IoStatus::Ok; }
  IoStatus Close() override { return IoStatus::Ok; }
};

// Each name once, in the order first given, in time linear in their number.
class UniqueNames {
 public:
  void Add(const std::string& name) {
    if (seen_.insert(name).second) names_.push_back(name);
  }
  const std::vector<std::string>& names() const { return names_; }

 private:
  std::vector<std::string> names_;
  std::unordered_set<std::string> seen_;
};

// A writer that keeps a copy of what passes through it, for --verify.
class Copying final : public Writer {
 public:
  explicit Copying(std::unique_ptr<Writer> out) : out_(std::move(out)) {}

  IoStatus Write(std::string_view text) override {
    text_.append(text);
    return out_->Write(text);
  }
  IoStatus Close() override { return out_->Close(); }

  const std::string& text() const { return text_; }

 private:
  std::unique_ptr<Writer> out_;
  std::string text_;
};

// A writer that passes everything to one that another owns.
class Borrowed final : public Writer {
 public:
  explicit Borrowed(Writer& out) : out_(out) {}
  IoStatus Write(std::string_view text) override { return out_.Write(text); }
  IoStatus Close() override { return out_.Close(); }

 private:
  Writer& out_;
};

struct WorkItem {
  std::string templateName;
  std::string outputSuffix;  // complete: the view name is already in front
};

class Driver {
 public:
  Driver(FileSystem& fs, NamedTexts& builtins)
      : fs_(fs), builtins_(builtins), sink_(std::make_unique<TextSink>(fs, false)) {}

  // The exit status, when no fatal error ended the run.
  int Run(std::span<const std::string> args) {
    CommandLine line;
    std::optional<UsageError> error = ParseCommandLine(args, line);
    // Where standard output carries data, it carries nothing else; where the
    // diagnostics are data, the lines of text stay apart from them.
    textOnStderr_ =
        line.listOutputs || line.dumpDir || line.diagnosticsFormat != DiagnosticsFormat::Text;
    if (error) throw Fatal{std::move(error->message), error->toStderr, "", ""};
    if (line.help) {
      fs_.Print(Stream::Out, kUsage);
      return 0;
    }
    if (line.version) {
      fs_.Print(Stream::Out, "tessel " TESSEL_VERSION "\n");
      return 0;
    }
    sink_ = SinkFor(line);
    if (line.languageServer) {
      if (!line.inputFiles.empty()) {
        DieOnStderr("--lsp takes its documents from the editor: name no event file");
      }
      std::unique_ptr<Reader> in = fs_.OpenStandardInput();
      return lsp::Serve(*in, fs_, builtins_);
    }
    if (line.dumpDir) {
      DumpTemplates(*line.dumpDir);
      if (line.inputFiles.empty()) return 0;
    }
    templateDir_ = line.templateDir;
    outputDir_ = line.outputDir.value_or("");
    warningsAreErrors_ = line.warningsAreErrors;
    verify_ = line.verify;
    checkOnly_ = line.checkOnly;
    writeIfChanged_ = line.writeIfChanged;
    fix_ = line.fix;
    SelectUnits(line);
    if (line.inputFiles.empty()) Die("no input files specified");
    if (line.diagnosticsFile) CheckDiagnosticsFile(*line.diagnosticsFile, line);
    if (line.listOutputs) {
      ListOutputs(line.inputFiles);
      return 0;
    }
    if (line.outputDir) CheckOutputDir(*line.outputDir);
    if (line.depfile && !checkOnly_) CheckDepfile(*line.depfile, line.inputFiles);
    for (std::size_t i = 0; i < line.inputFiles.size(); ++i) {
      // After "--" an argument is a file by the author's own word.
      ProcessFile(line.inputFiles[i], i < line.firstAfterEndOfOptions);
    }
    if (unitsFailed_) return 1;  // a failed run writes no depfile
    if (line.depfile && !checkOnly_) {
      // Written once the run has succeeded, so that a build never reads the
      // depfile of a failed or unfinished run.
      if (std::optional<std::string> failure =
              WriteDepfile(fs_, *line.depfile, targets_.names(), prerequisites_.names())) {
        DieOnStderr(std::move(*failure));
      }
    }
    return 0;
  }

  bool textOnStderr() const { return textOnStderr_; }

  DiagnosticSink& sink() { return *sink_; }

 private:
  std::unique_ptr<DiagnosticSink> SinkFor(const CommandLine& line) {
    DataOutput out(fs_, line.diagnosticsFile);
    switch (line.diagnosticsFormat) {
      case DiagnosticsFormat::Text:
        return std::make_unique<TextSink>(fs_, line.carets.value_or(fs_.IsTerminal(Stream::Err)));
      case DiagnosticsFormat::Json: return std::make_unique<JsonSink>(std::move(out));
      case DiagnosticsFormat::Sarif: return std::make_unique<SarifSink>(std::move(out));
    }
    return nullptr;
  }

  [[noreturn]] static void Die(std::string message) {
    throw Fatal{std::move(message), false, "", ""};
  }
  // With the system's reason for a failure on path as a note.
  [[noreturn]] void DieWithReason(std::string message, const std::string& path) {
    throw Fatal{std::move(message), false, "", ReasonFor(path)};
  }

  std::string ReasonFor(const std::string& path) {
    std::string reason = fs_.LastFailure();
    return reason.empty() ? "" : path + ": " + reason;
  }

  // An input that is simply missing needs no note: the message says as much.
  [[noreturn]] void DieOnInput(std::string message, const std::string& path) {
    throw Fatal{std::move(message), false, "", fs_.Exists(path) ? ReasonFor(path) : ""};
  }
  // For the messages that came with the options for builds.
  [[noreturn]] static void DieOnStderr(std::string message) {
    throw Fatal{std::move(message), true, "", ""};
  }

  // Names come from the command line alone, so nothing is opened.
  void ListOutputs(const std::vector<std::string>& inputFiles) {
    UniqueNames outputs;
    for (const std::string& given : inputFiles) {
      std::string algName(BaseName(CompletedPath(given)));
      for (const WorkItem& item : workList_) outputs.Add(OutputPath(algName, item));
    }
    std::string listing;
    for (const std::string& output : outputs.names()) listing += output + "\n";
    fs_.Print(Stream::Out, listing);
  }

  // Checked before anything is read, so that a wrong directory writes nothing.
  void CheckOutputDir(const std::string& dir) {
    switch (fs_.KindOf(dir.empty() ? "." : dir)) {
      case PathKind::Directory: return;
      case PathKind::Missing: DieOnStderr("output directory does not exist: " + dir);
      case PathKind::Regular:
      case PathKind::Other: DieOnStderr("output directory is not a directory: " + dir);
    }
  }

  // Before anything is read, the depfile's name is refused when renaming a
  // file over it would replace what is no depfile, or when the rule could not
  // name a file of the run.
  void CheckDepfile(const std::string& path, const std::vector<std::string>& inputFiles) {
    if (std::optional<std::string> refusal = DepfileRefusal(fs_, path, UsedFiles(inputFiles))) {
      DieOnStderr(std::move(*refusal));
    }
  }

  // The event files, the outputs and the templates of -templates.
  std::vector<std::string> UsedFiles(const std::vector<std::string>& inputFiles) const {
    std::vector<std::string> used;
    for (const std::string& given : inputFiles) {
      std::string input = CompletedPath(given);
      std::string algName(BaseName(input));
      used.push_back(input);
      for (const WorkItem& item : workList_) used.push_back(OutputPath(algName, item));
    }
    if (templateDir_) {
      for (const WorkItem& item : workList_) {
        used.push_back(JoinPath(*templateDir_, item.templateName));
      }
    }
    return used;
  }

  // Before anything is read, so that the data never take the place of a file
  // of the run, the depfile among them.
  void CheckDiagnosticsFile(const std::string& path, const CommandLine& line) {
    std::vector<std::string> used = UsedFiles(line.inputFiles);
    if (line.depfile) used.push_back(*line.depfile);
    for (const std::string& other : used) {
      if (SameFile(fs_, path, other)) {
        sink_ = std::make_unique<TextSink>(fs_, false);  // which writes no data
        DieOnStderr("diagnostics file " + path + " is also a file that the run reads or writes (" +
                    other + "); name another file for the diagnostics");
      }
    }
  }

  std::string OutputPath(const std::string& algName, const WorkItem& item) const {
    return JoinPath(outputDir_, algName + item.outputSuffix);
  }

  // The path of an event file as given, with ".evt" added when it has no
  // extension.
  static std::string CompletedPath(const std::string& given) {
    std::string_view extension = Extension(given);
    if (extension != "evt" && !extension.empty()) {
      Die("input file has unrecognized extension: " + given);
    }
    return extension.empty() ? given + ".evt" : given;
  }

  // Writes the built-in templates as files that -templates reads, and lists
  // them. An author's edited copy is never overwritten: when one of the files
  // exists, none is written.
  void DumpTemplates(const std::string& dir) {
    try {
      WriteTemplates(dir);
    } catch (Fatal& fatal) {
      fatal.toStderr = true;  // standard output lists the files written
      throw;
    }
  }

  void WriteTemplates(const std::string& dir) {
    std::vector<std::pair<std::string, std::string_view>> files;
    for (std::string_view name : AllTemplateNames()) {
      std::optional<std::string_view> text = builtins_.LookUp(name);
      if (!text) Die("unable to find template " + std::string(name));
      files.emplace_back(JoinPath(dir, name), *text);
    }
    for (const auto& [path, text] : files) {
      if (fs_.Exists(path)) {
        throw Fatal{path +
                        " already exists; --dump-templates overwrites no template, so it "
                        "wrote nothing: name a directory without them",
                    true, "", ""};
      }
    }
    if (!dir.empty() && !fs_.MakeDirectory(dir)) {
      throw Fatal{"unable to create directory " + dir, true, "", ""};
    }
    for (const auto& [path, text] : files) {
      std::unique_ptr<Writer> writer = OpenOutput(path);
      WriteOutput(*writer, text, path);
      CloseOutput(*writer, path);
      fs_.Print(Stream::Out, path + "\n");
    }
  }

  void SelectUnits(const CommandLine& line) {
    if (IsViewSet(line.units)) viewName_ = std::string(BaseName(line.viewFile));
    workList_.clear();
    for (const WorkListEntry& entry : WorkListOf(line.units)) {
      workList_.push_back(
          {std::string(entry.templateName), entry.OutputName(viewName_.value_or(""))});
    }
  }

  void ProcessFile(const std::string& given, bool mayBeOption) {
    std::string path = CompletedPath(given);
    std::string algName(BaseName(path));

    EventFile file;
    std::unique_ptr<Reader> reader = fs_.OpenRead(path);
    if (!reader) {
      Fatal fatal{"unable to open input file: " + path, false, "",
                  fs_.Exists(path) ? ReasonFor(path) : ""};
      // A mistyped option is taken for an event file; say so.
      if (mayBeOption && given.starts_with("-")) {
        fatal.hint = "\"" + given + "\" is not an option; tessel --help lists them";
      }
      throw fatal;
    }
    if (std::optional<std::size_t> size = reader->SizeHint()) fs_.WillHold(*size);
    Parse(*reader, path, file);
    CloseInput(*reader, path);
    prerequisites_.Add(path);

    std::vector<FetchedTemplate> templates = FetchTemplates();
    bool warned = CheckTemplates(templates);
    std::vector<Diagnostic> warnings = CheckFile(file, algName, templates);
    if (fix_) Fix(path, algName, templates, file, warnings);
    warned = warned || !warnings.empty();
    Warn(path, std::move(warnings), file.Text());
    if (file.ignoredTail) {
      Warn(path, {IgnoredTailWarning(file)}, file.Text());
      warned = true;
    }
    if (warned && warningsAreErrors_) {
      throw Fatal{"warnings treated as errors (-Werror); nothing written for " + path, true, "",
                  ""};
    }
    // The outputs take their names together once every one is complete; until
    // then, and after any failure, the files of those names stay as they were.
    StagedOutputs outputs(fs_, writeIfChanged_);
    for (std::size_t i = 0; i < workList_.size(); ++i) {
      std::string outputName = OutputPath(algName, workList_[i]);
      std::unique_ptr<Writer> writer = OpenOutput(outputs, outputName);
      if (templates[i].failure) throw *templates[i].failure;
      targets_.Add(outputName);
      if (!verify_) {
        Generate(file, algName, templates[i], *writer, outputName, nullptr);
        CloseOutput(*writer, outputName);
        continue;
      }
      Copying copying(std::move(writer));
      Template::LineOrigins origins;
      Generate(file, algName, templates[i], copying, outputName, &origins);
      CloseOutput(copying, outputName);
      VerifyUnit(outputName, copying.text(), templates[i], origins);
    }
    if (std::optional<StagedOutputs::RenameFailure> failure = outputs.Commit()) {
      DieWithReason("unable to rename " + failure->temporary + " to " + failure->target,
                    failure->target);
    }
  }

  // Reads the event file named path into file; an error in it ends the run,
  // with advice where it helps.
  static void Parse(Reader& reader, const std::string& path, EventFile& file) {
    EventFile::ErrorContext context;
    std::optional<Diagnostic> error = EventFile::Parse(reader, file, &context);
    if (!error) return;
    error->file = path;
    Fatal fatal;
    fatal.located.push_back(*error);
    if (std::optional<Diagnostic> hint = ParseErrorHint(*error, context)) {
      fatal.located.push_back(std::move(*hint));
    }
    fatal.sourceLine = std::move(context.line);
    throw fatal;
  }

  // A work item's template, fetched before any output of the file is created
  // so that everything the run will expand can be looked at first. A failure
  // is reported once the template's output exists, as if fetched there.
  struct FetchedTemplate {
    std::string_view text;
    Template::StoredSteps steps;  // a built-in's, when the build cut it
    std::string storage;          // a directory template's text
    std::string where;            // its path, or "built-in NAME"
    // A built-in's, when the build compiled it.
    const Template::CompiledTemplate* compiled = nullptr;
    std::optional<Fatal> failure;
  };

  std::vector<FetchedTemplate> FetchTemplates() {
    std::vector<FetchedTemplate> templates(workList_.size());  // never resized: views stay
    for (std::size_t i = 0; i < workList_.size(); ++i) {
      try {
        const std::string& name = workList_[i].templateName;
        templates[i].where = templateDir_ ? JoinPath(*templateDir_, name) : "built-in " + name;
        templates[i].text = FindTemplate(name, templates[i].storage);
        if (!templateDir_) {
          templates[i].steps = builtins_.StepsOf(name);
          templates[i].compiled = builtins_.CompiledOf(name);
        }
      } catch (Fatal& fatal) {
        templates[i].failure = std::move(fatal);
      }
    }
    return templates;
  }

  // Makes the fixes of the warnings in the event file, which then takes the
  // fixed text's place at once, and checks the fixed text again, from
  // memory: file and warnings become the fixed file's. A file whose fixes
  // overlap, or whose input a NUL ended, is left as it was, with a note.
  void Fix(const std::string& path, const std::string& algName,
           const std::vector<FetchedTemplate>& templates, EventFile& file,
           std::vector<Diagnostic>& warnings) {
    auto fixable = [](const Diagnostic& d) { return !d.fixes.empty(); };
    if (std::none_of(warnings.begin(), warnings.end(), fixable)) return;
    std::string_view text = file.Text();
    if (file.endedAtNul) {
      // Writing the text read would lose the NUL and the bytes after it.
      std::int64_t line = 1 + std::count(text.begin(), text.end(), '\n');
      Note(path + ": the input ends at a NUL byte on line " + std::to_string(line) +
           ", and the bytes from there on were never read, so no fix was applied");
      return;
    }
    FixedText fixed = ApplyFixes(text, warnings);
    if (fixed.overlap) {
      Note(path + ": fixes overlap at line " + std::to_string(fixed.overlap->line) + ", column " +
           std::to_string(fixed.overlap->column) + "; none was applied");
      return;
    }
    try {
      ReplaceEventFile(path, fixed.text);
    } catch (Fatal& fatal) {
      fatal.toStderr = true;  // as the messages of the newer options go
      throw;
    }
    Note(path + ": applied " + std::to_string(fixed.fixes) +
         (fixed.fixes == 1 ? " fix" : " fixes"));
    std::unique_ptr<Reader> again = MemoryReader(std::move(fixed.text));
    Parse(*again, path, file);
    warnings = CheckFile(file, algName, templates);
  }

  // Puts text in the place of the event file, as an output takes its name:
  // a failure leaves the file as it was.
  void ReplaceEventFile(const std::string& path, std::string_view text) {
    StagedOutputs replacement(fs_, false);
    Writer* writer = replacement.Open(path);
    if (!writer) DieWithReason("unable to open output file: " + path, path);
    WriteOutput(*writer, text, path);
    CloseOutput(*writer, path);
    if (std::optional<StagedOutputs::RenameFailure> failure = replacement.Commit()) {
      DieWithReason("unable to rename " + failure->temporary + " to " + failure->target,
                    failure->target);
    }
  }

  void Note(const std::string& text) { fs_.Print(Stream::Err, "tessel: note: " + text + "\n"); }

  // Warns about the mistakes of each directory template, once in the run;
  // true when there was any. The built-in templates have none, as their
  // tests show.
  bool CheckTemplates(const std::vector<FetchedTemplate>& templates) {
    if (!templateDir_) return false;
    bool warned = false;
    for (const FetchedTemplate& fetched : templates) {
      if (fetched.failure || !checked_.insert(fetched.where).second) continue;
      std::vector<Diagnostic> warnings = Template::Check(fetched.text, viewName_.has_value());
      warned = warned || !warnings.empty();
      Warn(fetched.where, std::move(warnings), fetched.text);
    }
    return warned;
  }

  // A unit that the checkers find fault with is reported as an error at its
  // line and at the template line that wrote it; the run goes on, so that
  // every broken unit is reported, and ends with status 1.
  void VerifyUnit(const std::string& name, const std::string& text, const FetchedTemplate& fetched,
                  const Template::LineOrigins& origins) {
    bool layout = name.ends_with(".lay");
    std::optional<UnitFault> fault = layout ? CheckLayout(text) : m3::CheckModula3(text);
    if (!fault) return;
    unitsFailed_ = true;
    auto line = static_cast<std::size_t>(fault->line);
    std::size_t from = origins[std::clamp<std::size_t>(line, 1, origins.size()) - 1];
    Diagnostic d{name,
                 WholeLine(fault->line),
                 Severity::Error,
                 layout ? Code::LayoutFault : Code::Modula3Fault,
                 fault->text,
                 {},
                 {}};
    d.related.push_back({fetched.where, WholeLine(static_cast<std::int64_t>(from)),
                         "the template line that wrote it"});
    SourceLines lines(text);
    sink().Report(d, Stream::Err, lines);
  }

  // The warnings about the event file, before any of its outputs exists.
  std::vector<Diagnostic> CheckFile(const EventFile& file, const std::string& algName,
                                    const std::vector<FetchedTemplate>& templates) {
    std::vector<UnitTemplate> units;
    for (std::size_t i = 0; i < workList_.size(); ++i) {
      if (!templates[i].failure) {
        units.push_back(
            {algName + workList_[i].outputSuffix, templates[i].text, workList_[i].templateName});
      }
    }
    return CheckModel(file, algName, viewName_, units);
  }

  static Range WholeLine(std::int64_t line) { return {{line, 0}, {line, 0}}; }

  // The warnings about the file named path, whose text is text, in order, on
  // standard error.
  void Warn(const std::string& path, std::vector<Diagnostic> warnings, std::string_view text) {
    SourceLines lines(text);
    for (Diagnostic& warning : warnings) {
      warning.file = path;
      for (RelatedPlace& place : warning.related) place.file = path;
      sink().Report(warning, Stream::Err, lines);
    }
  }

  void Generate(const EventFile& file, const std::string& algName, const FetchedTemplate& fetched,
                Writer& writer, const std::string& outputName, Template::LineOrigins* origins) {
    Template::Fault fault;
    // A built-in template that the build compiled is expanded by its function,
    // unless the lines' origins are wanted; one that the build cut into steps
    // is expanded from them.
    Template::Result result =
        fetched.compiled && !origins
            ? Template::Generate(file, algName, viewName_, *fetched.compiled, fetched.text, writer,
                                 &fault)
            : Template::Generate(file, algName, viewName_, {fetched.text, fetched.steps}, writer,
                                 &fault, origins);
    switch (result) {
      case Template::Result::Done: return;
      case Template::Result::WriteFailed:
        DieWithReason("unable to write file " + outputName, outputName);
      case Template::Result::WriteInterrupted: Die("interrupted while writing " + outputName);
      case Template::Result::BadTemplate:
        StopOnTemplateFault(writer, fetched, Code::BadTemplate, fault);
      case Template::Result::ImportNameTooLong:
        StopOnTemplateFault(writer, fetched, Code::ImportNameTooLong, fault);
    }
  }

  // Like every failure, the fault leaves the files of the event file as they
  // were; the message says where expansion stopped.
  [[noreturn]] static void StopOnTemplateFault(Writer& writer, const FetchedTemplate& fetched,
                                               Code code, const Template::Fault& fault) {
    writer.Close();
    auto line = static_cast<std::int64_t>(fault.line);
    Fatal fatal;
    fatal.toStderr = true;
    fatal.located.push_back(
        {fetched.where, WholeLine(line), Severity::Error, code, fault.reason, {}, {}});
    fatal.sourceLine = SourceLines(fetched.text).Line(line);
    throw fatal;
  }

  // The template text; a directory template is read into storage.
  std::string_view FindTemplate(const std::string& name, std::string& storage) {
    if (!templateDir_) {
      std::optional<std::string_view> text = builtins_.LookUp(name);
      if (!text) Die("unable to find template " + name);
      return *text;
    }
    std::string path = JoinPath(*templateDir_, name);
    std::unique_ptr<Reader> reader = OpenInput(path);
    switch (reader->ReadAll(kMaxTemplateSize, storage)) {
      case IoStatus::Ok:
      case IoStatus::End: break;
      case IoStatus::Failed: Die("unable to read " + path);
      case IoStatus::Interrupted: Die("interrupted while reading " + path);
    }
    CloseInput(*reader, path);
    prerequisites_.Add(path);
    return storage;
  }

  std::unique_ptr<Reader> OpenInput(const std::string& path) {
    std::unique_ptr<Reader> reader = fs_.OpenRead(path);
    if (!reader) DieOnInput("unable to open input file: " + path, path);
    return reader;
  }

  static void CloseInput(Reader& reader, const std::string& path) {
    switch (reader.Close()) {
      case IoStatus::Failed: Die("unable to close input file: " + path);
      case IoStatus::Interrupted: Die("interrupted while closing input: " + path);
      default: return;
    }
  }

  std::unique_ptr<Writer> OpenOutput(const std::string& path) {
    std::unique_ptr<Writer> writer = fs_.OpenWrite(path);
    if (!writer) DieWithReason("unable to open output file: " + path, path);
    return writer;
  }

  // An output of an event file: staged, or, when the run writes nothing,
  // thrown away.
  std::unique_ptr<Writer> OpenOutput(StagedOutputs& outputs, const std::string& path) {
    if (checkOnly_) return std::make_unique<Discarding>();
    Writer* writer = outputs.Open(path);
    if (!writer) DieWithReason("unable to open output file: " + path, path);
    return std::make_unique<Borrowed>(*writer);
  }

  void WriteOutput(Writer& writer, std::string_view text, const std::string& path) {
    switch (writer.Write(text)) {
      case IoStatus::Ok:
      case IoStatus::End: return;
      case IoStatus::Failed: DieWithReason("unable to write file " + path, path);
      case IoStatus::Interrupted: Die("interrupted while writing " + path);
    }
  }

  void CloseOutput(Writer& writer, const std::string& path) {
    switch (writer.Close()) {
      case IoStatus::Failed: DieWithReason("unable to close output file: " + path, path);
      case IoStatus::Interrupted: Die("interrupted while closing output: " + path);
      default: return;
    }
  }

  static constexpr std::size_t kMaxTemplateSize = 2147483647;

  FileSystem& fs_;
  NamedTexts& builtins_;
  std::optional<std::string> templateDir_;
  std::string outputDir_;  // empty: the current directory
  // What the depfile lists: the files written, and the files they were made from.
  UniqueNames targets_;
  UniqueNames prerequisites_;
  bool warningsAreErrors_ = false;
  bool verify_ = false;
  bool checkOnly_ = false;
  bool writeIfChanged_ = false;
  bool textOnStderr_ = false;
  bool fix_ = false;
  bool unitsFailed_ = false;       // --verify found fault with a unit
  std::set<std::string> checked_;  // the templates already warned about
  std::vector<WorkItem> workList_;
  std::optional<std::string> viewName_;
  std::unique_ptr<DiagnosticSink> sink_;
};

void PrintFatal(FileSystem& fs, DiagnosticSink& sink, const Fatal& fatal) {
  Stream stream = fatal.toStderr ? Stream::Err : Stream::Out;
  std::int64_t first = fatal.located.empty() ? 1 : fatal.located[0].range.start.line;
  SourceLines source(fatal.sourceLine, first);
  for (const Diagnostic& d : fatal.located) {
    sink.Report(d, d.severity == Severity::Error ? stream : Stream::Err, source);
  }
  if (fatal.located.empty()) fs.Print(stream, "tessel: " + fatal.message + "\n");
  if (!fatal.note.empty()) fs.Print(Stream::Err, "tessel: note: " + fatal.note + "\n");
  if (!fatal.hint.empty()) fs.Print(Stream::Err, "tessel: hint: " + fatal.hint + "\n");
}

// The run's status, once its fatal error, if any, is printed.
int RunToTheEnd(Driver& driver, std::span<const std::string> args, FileSystem& fs) {
  try {
    return driver.Run(args);
  } catch (Fatal& fatal) {
    if (driver.textOnStderr()) fatal.toStderr = true;
    PrintFatal(fs, driver.sink(), fatal);
    return 1;
  }
}

}  // namespace

int Run(std::span<const std::string> args, FileSystem& fs, NamedTexts& builtins) {
  Driver driver(fs, builtins);
  int status = RunToTheEnd(driver, args, fs);
  // The data that the sink held back tell how the run ended.
  int ended = fs.StandardOutputFailure() ? 1 : status;
  if (std::optional<SinkFailure> failure = driver.sink().Finish(ended)) {
    PrintFatal(fs, driver.sink(), Fatal{failure->message, true, "", failure->note});
    status = 1;
  }
  // Output that a caller never got is a failed run, whatever else went well.
  if (std::optional<std::string> failure = fs.StandardOutputFailure()) {
    fs.Print(Stream::Err, "tessel: write error: " + *failure + "\n");
    return 1;
  }
  return status;
}

}  // namespace tessel
