/*
 * Prints a diagnostic and its caret lines in one call, asking for the source line only when carets
 * are on and severity calls for them.
 */
#include "DiagnosticSink.h"

#include "DiagnosticText.h"

namespace tessel {

void TextSink::Report(const Diagnostic& diagnostic, Stream stream, SourceLines& source) {
  std::string text = TextLine(diagnostic);
  bool shown = diagnostic.severity == Severity::Error || diagnostic.severity == Severity::Warning;
  if (carets_ && shown) text += CaretLines(diagnostic, source.Line(diagnostic.range.start.line));
  fs_.Print(stream, text);
}

}  // namespace tessel
