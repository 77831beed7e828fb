// Where diagnostics as data go: standard output, or a file through the file
// layer.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "DiagnosticSink.h"
#include "FileLayer.h"

namespace tessel {

class DataOutput {
 public:
  // Standard output where path is nothing. A file is created, or emptied, at
  // the first write, or at Close where nothing was written.
  DataOutput(FileSystem& fs, std::optional<std::string> path) : fs_(fs), path_(std::move(path)) {}

  // After a failure, nothing more is written.
  void Write(std::string_view text);

  // Closes the file; the first failure, in the messages of other outputs.
  std::optional<SinkFailure> Close();

 private:
  bool Open();
  void Fail(IoStatus status, std::string_view failed, std::string_view interrupted);

  FileSystem& fs_;
  std::optional<std::string> path_;
  std::unique_ptr<Writer> writer_;
  std::optional<SinkFailure> failure_;
};

}  // namespace tessel
