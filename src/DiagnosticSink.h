// Where a run's diagnostics go: as lines of text on the standard streams,
// or as data for tools.
#pragma once

#include <string_view>

#include "Diagnostic.h"
#include "FileLayer.h"

namespace tessel {

class DiagnosticSink {
 public:
  virtual ~DiagnosticSink() = default;

  // stream is where the line of text belongs; sourceLine is the line that
  // the range starts on, where it is at hand and ShowsSource.
  virtual void Report(const Diagnostic& diagnostic, Stream stream, std::string_view sourceLine) = 0;

  // Whether Report shows the source line, which is only looked up then.
  virtual bool ShowsSource() const = 0;
};

// The lines of text, each printed at once; with carets, the source line and
// a caret under the range follow each error and warning.
class TextSink final : public DiagnosticSink {
 public:
  TextSink(FileSystem& fs, bool carets) : fs_(fs), carets_(carets) {}

  void Report(const Diagnostic& diagnostic, Stream stream, std::string_view sourceLine) override;
  bool ShowsSource() const override { return carets_; }

 private:
  FileSystem& fs_;
  bool carets_;
};

}  // namespace tessel
