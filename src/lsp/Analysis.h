// What the server knows about one document: which kind of file it is, and
// every diagnostic that a run would give about it, without writing anything.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Diagnostic.h"
#include "WorkList.h"

namespace tessel {
class FileSystem;
class NamedTexts;
}  // namespace tessel

namespace tessel::lsp {

enum class DocumentKind { EventFile, Template, Other };

// An event file by its extension; a template by its name, one of the
// templates of some work list, and by holding a directive.
DocumentKind KindOf(std::string_view path, std::string_view text);

// The options of the run that makes a document's units, as the build gives
// them or by default.
struct RunOptions {
  UnitSet units = UnitSet::Default;
  std::optional<std::string> viewName;
  std::optional<std::string> templateDir;
};

// The whole text of the file at path; nothing where it cannot be read.
std::optional<std::string> ReadText(FileSystem& fs, const std::string& path);

// The text of a template of the options' run: the file of their directory,
// or else the built-in one.
std::optional<std::string> TemplateText(const std::string& name, const RunOptions& options,
                                        FileSystem& fs, NamedTexts& builtins);

// The diagnostics of the document at path, as a run with the options would
// give them: for an event file its syntax error and hint, or the check's
// warnings; for a template its warnings and a located stop. Templates come
// from the options' directory through fs, or from builtins.
std::vector<Diagnostic> DiagnosticsOf(std::string_view path, std::string_view text,
                                      const RunOptions& options, FileSystem& fs,
                                      NamedTexts& builtins);

}  // namespace tessel::lsp
