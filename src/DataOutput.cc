/*
 * Sends text to standard output, or to a file that Write or Close opens through Open on first
 * need. The first failure is kept in failure_, which stops later writes and is what Close returns.
 */
#include "DataOutput.h"

namespace tessel {

bool DataOutput::Open() {
  // A failed opening is not tried again.
  if (writer_ || failure_) return !failure_;
  writer_ = fs_.OpenWrite(*path_);
  // The last text is empty because the status passed is never Interrupted.
  if (!writer_) Fail(IoStatus::Failed, "unable to open output file: ", "");
  return !failure_;
}

void DataOutput::Fail(IoStatus status, std::string_view failed, std::string_view interrupted) {
  if (status == IoStatus::Interrupted) {
    failure_ = SinkFailure{std::string(interrupted) + *path_, ""};
    return;
  }
  std::string reason = fs_.LastFailure();
  failure_ =
      SinkFailure{std::string(failed) + *path_, reason.empty() ? "" : *path_ + ": " + reason};
}

void DataOutput::Write(std::string_view text) {
  if (!path_) {
    fs_.Print(Stream::Out, text);
    return;
  }
  if (!Open()) return;
  IoStatus status = writer_->Write(text);
  if (status == IoStatus::Failed || status == IoStatus::Interrupted) {
    Fail(status, "unable to write file ", "interrupted while writing ");
  }
}

std::optional<SinkFailure> DataOutput::Close() {
  // Opening here creates the file even when nothing was written.
  if (!path_ || !Open()) return failure_;
  IoStatus status = writer_->Close();
  if (status == IoStatus::Failed || status == IoStatus::Interrupted) {
    Fail(status, "unable to close output file: ", "interrupted while closing output: ");
  }
  return failure_;
}

}  // namespace tessel
