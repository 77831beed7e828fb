/*
 * Turns the text of one document into diagnostics by running the parser, the checks and the
 * expansion on it in memory. DiagnosticsOf classifies the document with KindOf and hands it to one
 * of two helpers. The helper for event files parses the text and checks the model against the
 * templates of the options' work list, which TemplateText fetches; the one for templates checks
 * the text and then expands it over a small sample. No state is kept between calls, so template
 * files are read again each time an event file is checked.
 */
#include "lsp/Analysis.h"

#include <algorithm>
#include <memory>

#include "EventFile.h"
#include "EventFileAdvice.h"
#include "FileLayer.h"
#include "ModelCheck.h"
#include "Paths.h"
#include "Template.h"
#include "TemplateBundle.h"
#include "TemplateCheck.h"

namespace tessel::lsp {
namespace {

// Throws away what expansion writes: only its faults matter here.
class Discarding final : public Writer {
 public:
  // Both calls report Ok so that expansion never stops on account of its output, only on account
  // of the template.
  IoStatus Write(std::string_view) override { return IoStatus::Ok; }
  IoStatus Close() override { return IoStatus::Ok; }
};

// A small event file with an event of each style and arguments, over which
// a template is expanded to find where it stops.
constexpr std::string_view kSample =
    "IMPORT Rect;\nOUTPUT Out (a: INTEGER);\nUPDATE Up (READONLY b, c: INTEGER);\n"
    "FEEDBACK Fb (d: BOOLEAN);\n";

// "#(_" and "$" count anywhere in the text, but "#{" only at the start of a line, the first line
// included.
bool HoldsDirective(std::string_view text) {
  return text.find("#(_") != std::string_view::npos ||
         text.find("\n#{") != std::string_view::npos || text.starts_with("#{") ||
         text.find('$') != std::string_view::npos;
}

std::vector<Diagnostic> EventFileDiagnostics(std::string_view path, std::string_view text,
                                             const RunOptions& options, FileSystem& fs,
                                             NamedTexts& builtins) {
  std::string file(path);
  EventFile model;
  EventFile::ErrorContext context;
  std::vector<Diagnostic> found;
  // A syntax error ends the work here, since the checks below need a whole model.
  if (std::optional<Diagnostic> error =
          EventFile::Parse(*MemoryReader(std::string(text)), model, &context)) {
    error->file = file;
    // The hint is worked out before the error is moved from, and the error is then put in front of
    // it.
    if (std::optional<Diagnostic> hint = ParseErrorHint(*error, context)) found.push_back(*hint);
    found.insert(found.begin(), std::move(*error));
    return found;
  }
  std::string algName(BaseName(path));
  std::string view = options.viewName.value_or("");
  // The texts outlive the units, which view them.
  std::vector<std::string> texts;
  std::vector<WorkListEntry> entries;
  for (const WorkListEntry& entry : WorkListOf(options.units)) {
    std::optional<std::string> templateText =
        TemplateText(std::string(entry.templateName), options, fs, builtins);
    // A template that cannot be had is left out of both lists, so that texts[i] stays the text of
    // entries[i]; the other units are still checked.
    if (!templateText) continue;
    texts.push_back(std::move(*templateText));
    entries.push_back(entry);
  }
  std::vector<UnitTemplate> units;
  // Built only once texts is complete: a growing vector moves its strings, which could leave the
  // views in earlier units dangling.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    units.push_back({algName + entries[i].OutputName(view), texts[i], entries[i].templateName});
  }
  std::optional<std::string_view> viewName;
  if (options.viewName) viewName = *options.viewName;
  found = CheckModel(model, algName, viewName, units);
  if (model.ignoredTail) found.push_back(IgnoredTailWarning(model));
  // The places are filled in last, so that the check's findings and the tail warning both name the
  // document, in their related places too.
  for (Diagnostic& d : found) {
    d.file = file;
    for (RelatedPlace& place : d.related) place.file = file;
  }
  return found;
}

std::vector<Diagnostic> TemplateDiagnostics(std::string_view path, std::string_view text,
                                            const RunOptions& options) {
  std::string file(path);
  std::vector<Diagnostic> found = Template::Check(text, options.viewName.has_value());
  EventFile sample;
  EventFile::Parse(*MemoryReader(std::string(kSample)), sample);
  Discarding discarding;
  Template::Fault fault;
  std::optional<std::string_view> viewName;
  if (options.viewName) viewName = *options.viewName;
  Template::Result result =
      Template::Generate(sample, "Sample", viewName, text, discarding, &fault);
  // Only these two results carry a fault to show at a line of the template; other results add
  // nothing to what Check found.
  if (result == Template::Result::BadTemplate || result == Template::Result::ImportNameTooLong) {
    auto line = static_cast<std::int64_t>(fault.line);
    Code code =
        result == Template::Result::BadTemplate ? Code::BadTemplate : Code::ImportNameTooLong;
    found.push_back({file, {{line, 0}, {line, 0}}, Severity::Error, code, fault.reason, {}, {}});
  }
  for (Diagnostic& d : found) d.file = file;
  return found;
}

}  // namespace

std::optional<std::string> ReadText(FileSystem& fs, const std::string& path) {
  std::unique_ptr<Reader> reader = fs.OpenRead(path);
  if (!reader) return std::nullopt;
  std::string text;
  // SIZE_MAX sets no practical limit on the size. End counts as success beside Ok; after another
  // status the text read so far is dropped.
  IoStatus status = reader->ReadAll(SIZE_MAX, text);
  reader->Close();
  if (status != IoStatus::Ok && status != IoStatus::End) return std::nullopt;
  return text;
}

std::optional<std::string> TemplateText(const std::string& name, const RunOptions& options,
                                        FileSystem& fs, NamedTexts& builtins) {
  // A template directory replaces the built-in templates entirely: a name that is missing there
  // gives nothing, rather than falling back to the built-in text.
  if (!options.templateDir) {
    std::optional<std::string_view> text = builtins.LookUp(name);
    return text ? std::optional<std::string>(*text) : std::nullopt;
  }
  return ReadText(fs, JoinPath(*options.templateDir, name));
}

DocumentKind KindOf(std::string_view path, std::string_view text) {
  if (Extension(path) == "evt") return DocumentKind::EventFile;
  std::vector<std::string_view> names = AllTemplateNames();
  // The name alone does not make a template: a file that shares a template's name but holds no
  // directive is Other.
  bool named = std::find(names.begin(), names.end(), LastComponent(path)) != names.end();
  return named && HoldsDirective(text) ? DocumentKind::Template : DocumentKind::Other;
}

std::vector<Diagnostic> DiagnosticsOf(std::string_view path, std::string_view text,
                                      const RunOptions& options, FileSystem& fs,
                                      NamedTexts& builtins) {
  switch (KindOf(path, text)) {
    case DocumentKind::EventFile: return EventFileDiagnostics(path, text, options, fs, builtins);
    case DocumentKind::Template: return TemplateDiagnostics(path, text, options);
    case DocumentKind::Other: return {};
  }
  return {};
}

}  // namespace tessel::lsp
