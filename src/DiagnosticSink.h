// Where a run's diagnostics go: as lines of text on the standard streams,
// or as data for tools.
#pragma once

#include <optional>
#include <string>

#include "Diagnostic.h"
#include "FileLayer.h"
#include "SourceLines.h"

namespace tessel {

// Why the data could not be written: the text that follows "tessel: ", and
// the system's reason as a note, or nothing.
struct SinkFailure {
  std::string message;
  std::string note;
  friend bool operator==(const SinkFailure&, const SinkFailure&) = default;
};

class DiagnosticSink {
 public:
  virtual ~DiagnosticSink() = default;

  // stream is where the line of text belongs; source holds the lines of the
  // diagnostic's file that the run has at hand, looked up only where used.
  virtual void Report(const Diagnostic& diagnostic, Stream stream, SourceLines& source) = 0;

  // Once the run is over, with its exit status: writes out what was held
  // back, and tells why that failed.
  virtual std::optional<SinkFailure> Finish(int status) = 0;
};

// The lines of text, each printed at once; with carets, the source line and
// a caret under the range follow each error and warning.
class TextSink final : public DiagnosticSink {
 public:
  TextSink(FileSystem& fs, bool carets) : fs_(fs), carets_(carets) {}

  void Report(const Diagnostic& diagnostic, Stream stream, SourceLines& source) override;
  std::optional<SinkFailure> Finish(int) override { return std::nullopt; }

 private:
  FileSystem& fs_;
  bool carets_;
};

}  // namespace tessel
