#include "Driver.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "CommandLine.h"
#include "EventFile.h"
#include "FileLayer.h"
#include "ModelCheck.h"
#include "Template.h"
#include "TemplateBundle.h"

namespace tessel {
namespace {

// Why a run ended early: the text that follows "tessel: " on its line, whether
// the line belongs on standard error, and advice for the line after it.
struct Fatal {
  std::string message;
  bool toStderr = false;
  std::string hint;
};

// A template and the suffix of its output file; an empty suffix is the
// template's own name.
struct WorkListEntry {
  std::string_view templateName;
  std::string_view suffix;
};

constexpr WorkListEntry kDefaultTable[] = {
    {"AlgClass.i3", ""},
    {"AlgClass.m3", ""},
    {"ViewClass.i3", ""},
    {"ViewClass.m3", ""},
    {"IE.i3", ""},
    {"IE.m3", ""},
    {"DataView.i3", ""},
    {"DataView.m3", ""},
    {"TranscriptView.i3", ""},
    {"TranscriptView.m3", ""},
    {"TranscriptView.lay", ""},
    {"EventData.lay", ""},
};

// The default list with the 3-D interesting-event units under their 2-D names,
// and the 3-D view class added.
constexpr auto k3DTable = [] {
  std::array<WorkListEntry, std::size(kDefaultTable) + 2> table{};
  std::copy(std::begin(kDefaultTable), std::end(kDefaultTable), table.begin());
  for (WorkListEntry& entry : table) {
    if (entry.templateName == "IE.i3") entry = {"IE3D.i3", "IE.i3"};
    if (entry.templateName == "IE.m3") entry = {"IE3D.m3", "IE.m3"};
  }
  table[std::size(kDefaultTable)] = {"ViewClass3D.i3", "3DViewClass.i3"};
  table[std::size(kDefaultTable) + 1] = {"ViewClass3D.m3", "3DViewClass.m3"};
  return table;
}();

constexpr WorkListEntry kParloTable[] = {{"ParloView.i3", ""}, {"ParloView.m3", ""}};
constexpr WorkListEntry kParlo3DTable[] = {{"Parlo3DView.i3", ""}, {"Parlo3DView.m3", ""}};
constexpr WorkListEntry kLineoTable[] = {{"LineoView.i3", ""}, {"LineoView.m3", ""}};

struct WorkItem {
  std::string templateName;
  std::string outputSuffix;  // complete: the view name is already in front
};

// Path names: components are separated by "/". A leading dot does not begin
// an extension, so a completed name never leaves an empty algorithm name.
std::string_view LastComponent(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::size_t ExtensionDot(std::string_view component) {
  std::size_t dot = component.rfind('.');
  return dot == 0 ? std::string_view::npos : dot;
}

std::string_view Extension(std::string_view path) {
  std::string_view component = LastComponent(path);
  std::size_t dot = ExtensionDot(component);
  return dot == std::string_view::npos ? std::string_view() : component.substr(dot + 1);
}

std::string_view BaseName(std::string_view path) {
  std::string_view component = LastComponent(path);
  return component.substr(0, ExtensionDot(component));
}

// An empty directory is the current one; a trailing "/" is not doubled.
std::string JoinPath(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

class Driver {
 public:
  Driver(FileSystem& fs, NamedTexts& builtins) : fs_(fs), builtins_(builtins) {}

  void Run(std::span<const std::string> args) {
    CommandLine line;
    if (std::optional<UsageError> error = ParseCommandLine(args, line)) {
      throw Fatal{std::move(error->message), error->toStderr, ""};
    }
    if (line.help) return fs_.Print(Stream::Out, kUsage);
    if (line.version) return fs_.Print(Stream::Out, "tessel " TESSEL_VERSION "\n");
    templateDir_ = line.templateDir;
    warningsAreErrors_ = line.warningsAreErrors;
    SelectUnits(line);
    if (line.inputFiles.empty()) Die("no input files specified");
    for (std::size_t i = 0; i < line.inputFiles.size(); ++i) {
      // After "--" an argument is a file by the author's own word.
      ProcessFile(line.inputFiles[i], i < line.firstAfterEndOfOptions);
    }
  }

 private:
  [[noreturn]] static void Die(std::string message) { throw Fatal{std::move(message), false, ""}; }

  void SelectUnits(const CommandLine& line) {
    std::string viewName(BaseName(line.viewFile));
    switch (line.units) {
      case UnitSet::Default: return SetWorkList(kDefaultTable, std::nullopt);
      case UnitSet::ThreeD: return SetWorkList(k3DTable, std::nullopt);
      case UnitSet::Parlo: return SetWorkList(kParloTable, viewName);
      case UnitSet::Parlo3D: return SetWorkList(kParlo3DTable, viewName);
      case UnitSet::Lineo: return SetWorkList(kLineoTable, viewName);
    }
  }

  void SetWorkList(std::span<const WorkListEntry> table, std::optional<std::string> viewName) {
    viewName_ = std::move(viewName);
    workList_.clear();
    for (const WorkListEntry& pair : table) {
      std::string_view suffix = pair.suffix.empty() ? pair.templateName : pair.suffix;
      workList_.push_back(
          {std::string(pair.templateName), viewName_.value_or("") + std::string(suffix)});
    }
  }

  void ProcessFile(const std::string& given, bool mayBeOption) {
    std::string_view extension = Extension(given);
    if (extension != "evt" && !extension.empty()) {
      Die("input file has unrecognized extension: " + given);
    }
    std::string path = extension.empty() ? given + ".evt" : given;
    std::string algName(BaseName(path));

    EventFile file;
    std::unique_ptr<Reader> reader = fs_.OpenRead(path);
    if (!reader) {
      Fatal fatal{"unable to open input file: " + path, false, ""};
      // A mistyped option is taken for an event file; say so.
      if (mayBeOption && given.starts_with("-")) {
        fatal.hint = "\"" + given + "\" is not an option; tessel --help lists them";
      }
      throw fatal;
    }
    EventFile::ErrorContext context;
    if (std::optional<std::string> message = EventFile::Parse(*reader, file, &context)) {
      Fatal fatal{"file " + path + ", " + *message, false, ""};
      // Most likely the author meant the text after that line for the section.
      if (context.algDataEnd > 0) {
        fatal.hint = "the blank line " + std::to_string(context.algDataEnd) +
                     " ended the ALGDATA section, so what follows it is read as events; if it "
                     "belongs to the section, remove that blank line";
      }
      throw fatal;
    }
    CloseInput(*reader, path);

    std::vector<FetchedTemplate> templates = FetchTemplates();
    CheckFile(file, path, algName, templates);
    for (std::size_t i = 0; i < workList_.size(); ++i) {
      std::string outputName = algName + workList_[i].outputSuffix;
      std::unique_ptr<Writer> writer = OpenOutput(outputName);
      if (templates[i].failure) throw *templates[i].failure;
      Generate(file, algName, templates[i].text, *writer, outputName);
      CloseOutput(*writer, outputName);
    }
  }

  // A work item's template, fetched before any output of the file is created
  // so that everything the run will expand can be looked at first. A failure
  // is reported once the template's output exists, as if fetched there.
  struct FetchedTemplate {
    std::string_view text;
    std::string storage;  // a directory template's text
    std::optional<Fatal> failure;
  };

  std::vector<FetchedTemplate> FetchTemplates() {
    std::vector<FetchedTemplate> templates(workList_.size());  // never resized: views stay
    for (std::size_t i = 0; i < workList_.size(); ++i) {
      try {
        templates[i].text = FindTemplate(workList_[i].templateName, templates[i].storage);
      } catch (Fatal& fatal) {
        templates[i].failure = std::move(fatal);
      }
    }
    return templates;
  }

  // Warnings about the event file, before any of its outputs exists; with
  // -Werror they end the run.
  void CheckFile(const EventFile& file, const std::string& path, const std::string& algName,
                 const std::vector<FetchedTemplate>& templates) {
    std::vector<UnitTemplate> units;
    for (std::size_t i = 0; i < workList_.size(); ++i) {
      if (!templates[i].failure)
        units.push_back({algName + workList_[i].outputSuffix, templates[i].text});
    }
    std::vector<Warning> warnings = CheckModel(file, algName, viewName_, units);
    for (const Warning& warning : warnings) Warn({path, warning.line}, warning.text);
    if (!warnings.empty() && warningsAreErrors_) {
      throw Fatal{"warnings treated as errors (-Werror); nothing written for " + path, true, ""};
    }
  }

  // Where a warning points: a file, and its line (0 where no line fits).
  struct Location {
    std::string_view path;
    std::int64_t line = 0;
  };

  // "tessel: file Sort.evt, line 3: warning: ..." on standard error.
  void Warn(const Location& where, std::string_view text) {
    std::string lead = "tessel: file " + std::string(where.path);
    if (where.line > 0) lead += ", line " + std::to_string(where.line);
    fs_.Print(Stream::Err, lead + ": warning: " + std::string(text) + "\n");
  }

  void Generate(const EventFile& file, const std::string& algName, std::string_view text,
                Writer& writer, const std::string& outputName) {
    switch (Template::Generate(file, algName, viewName_, text, writer)) {
      case Template::Result::Done: return;
      case Template::Result::WriteFailed: Die("unable to write file " + outputName);
      case Template::Result::WriteInterrupted: Die("interrupted while writing " + outputName);
      case Template::Result::BadTemplate: StopOnTemplateFault(writer, "bad template file");
      case Template::Result::ImportNameTooLong:
        StopOnTemplateFault(writer, "imported interface name too long!");
    }
  }

  // The output keeps what was generated before the fault, so that a template's
  // author can see where expansion stopped.
  [[noreturn]] static void StopOnTemplateFault(Writer& writer, std::string message) {
    writer.Close();
    throw Fatal{std::move(message), true, ""};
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
    return storage;
  }

  std::unique_ptr<Reader> OpenInput(const std::string& path) {
    std::unique_ptr<Reader> reader = fs_.OpenRead(path);
    if (!reader) Die("unable to open input file: " + path);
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
    if (!writer) Die("unable to open output file: " + path);
    return writer;
  }

  static void CloseOutput(Writer& writer, const std::string& path) {
    switch (writer.Close()) {
      case IoStatus::Failed: Die("unable to close output file: " + path);
      case IoStatus::Interrupted: Die("interrupted while closing output: " + path);
      default: return;
    }
  }

  static constexpr std::size_t kMaxTemplateSize = 2147483647;

  FileSystem& fs_;
  NamedTexts& builtins_;
  std::optional<std::string> templateDir_;
  bool warningsAreErrors_ = false;
  std::vector<WorkItem> workList_;
  std::optional<std::string> viewName_;
};

void PrintFatal(FileSystem& fs, const Fatal& fatal) {
  fs.Print(fatal.toStderr ? Stream::Err : Stream::Out, "tessel: " + fatal.message + "\n");
  if (!fatal.hint.empty()) fs.Print(Stream::Err, "tessel: hint: " + fatal.hint + "\n");
}

}  // namespace

int Run(std::span<const std::string> args, FileSystem& fs, NamedTexts& builtins) {
  try {
    Driver(fs, builtins).Run(args);
  } catch (const Fatal& fatal) {
    PrintFatal(fs, fatal);
    return 1;
  }
  return 0;
}

}  // namespace tessel
