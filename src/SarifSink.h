// The diagnostics as one SARIF 2.1.0 log, written once the run is over, as
// code-scanning services and other CI tools read them. Its columns count
// characters, as SARIF's do by default, where the records count bytes.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <vector>

#include "DataOutput.h"
#include "DiagnosticSink.h"

namespace tessel {

class SarifSink final : public DiagnosticSink {
 public:
  explicit SarifSink(DataOutput out);
  ~SarifSink() override;

  void Report(const Diagnostic& diagnostic, Stream, SourceLines& source) override;
  // Also for a run that failed: the log says how it ended.
  std::optional<SinkFailure> Finish(int status) override;

 private:
  DataOutput out_;
  std::vector<nlohmann::ordered_json> results_;
};

}  // namespace tessel
