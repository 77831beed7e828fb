// The diagnostics as JSON Lines: one object a line, written as each comes,
// for tools that read a run's findings as they appear.
#pragma once

#include <optional>

#include "DataOutput.h"
#include "DiagnosticSink.h"

namespace tessel {

class JsonSink final : public DiagnosticSink {
 public:
  explicit JsonSink(DataOutput out) : out_(std::move(out)) {}

  void Report(const Diagnostic& diagnostic, Stream, SourceLines&) override;
  std::optional<SinkFailure> Finish(int) override { return out_.Close(); }

 private:
  DataOutput out_;
};

}  // namespace tessel
