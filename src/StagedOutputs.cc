#include "StagedOutputs.h"

#include <algorithm>
#include <utility>

namespace tessel {

// One output: its temporary file and, while what was generated so far equals
// the start of the file that it replaces, that file, read as far as it has
// been compared. Nothing is written to the temporary file until the two
// differ, so an unchanged output costs a read and no write.
class StagedOutputs::Staged final : public Writer {
 public:
  Staged(FileSystem& fs, Replacement replacement, std::unique_ptr<Reader> existing)
      : fs_(fs), replacement_(std::move(replacement)), existing_(std::move(existing)) {}

  IoStatus Write(std::string_view text) override {
    if (existing_) {
      bool same = false;
      if (existing_->Matches(text, same) == IoStatus::Ok && same) {
        compared_ += text.size();
        return IoStatus::Ok;
      }
      if (IoStatus status = StopComparing(); status != IoStatus::Ok) return status;
    }
    return replacement_.writer->Write(text);
  }

  IoStatus Close() override {
    if (existing_) {
      bool atEnd = false;
      if (existing_->AtEnd(atEnd) == IoStatus::Ok && atEnd) {
        existing_->Close();
        existing_.reset();
        unchanged_ = true;
        replacement_.writer->Close();
        Drop();
        return IoStatus::Ok;
      }
      if (IoStatus status = StopComparing(); status != IoStatus::Ok) {
        replacement_.writer->Close();
        return status;
      }
    }
    return replacement_.writer->Close();
  }

  // Puts the output in place; true when it is there, or was there already.
  bool Commit() {
    if (unchanged_) return true;
    if (!fs_.Rename(replacement_.temporary, replacement_.target)) return false;
    pending_ = false;
    return true;
  }

  // Removes the temporary file, unless it was renamed.
  void Drop() {
    if (!pending_) return;
    pending_ = false;
    fs_.Remove(replacement_.temporary);
  }

  const Replacement& replacement() const { return replacement_; }

 private:
  // What was compared equals the start of the file, so it is copied from
  // there, in pieces, into the temporary file; then writing goes on as usual.
  IoStatus StopComparing() {
    existing_->Close();
    existing_.reset();
    std::unique_ptr<Reader> again = fs_.OpenRead(replacement_.target);
    if (!again) return IoStatus::Failed;
    std::string piece;
    for (std::size_t left = compared_; left > 0; left -= piece.size()) {
      piece.clear();
      IoStatus status = again->ReadAll(std::min(left, kPiece), piece);
      if (status != IoStatus::Ok) return status;
      if (piece.empty()) return IoStatus::Failed;  // the file shrank meanwhile
      if (IoStatus written = replacement_.writer->Write(piece); written != IoStatus::Ok) {
        return written;
      }
    }
    again->Close();
    return IoStatus::Ok;
  }

  static constexpr std::size_t kPiece = 256 * 1024;

  FileSystem& fs_;
  Replacement replacement_;
  std::unique_ptr<Reader> existing_;  // while comparing
  std::size_t compared_ = 0;          // bytes found equal
  bool unchanged_ = false;
  bool pending_ = true;  // the temporary file is still there
};

StagedOutputs::StagedOutputs(FileSystem& fs, bool keepUnchanged)
    : fs_(fs), keepUnchanged_(keepUnchanged) {}

StagedOutputs::~StagedOutputs() {
  for (const std::unique_ptr<Staged>& output : outputs_) output->Drop();
}

Writer* StagedOutputs::Open(const std::string& path) {
  std::optional<Replacement> replacement = fs_.OpenReplacement(path, Links::Follow);
  if (!replacement) return nullptr;
  std::unique_ptr<Reader> existing;
  if (keepUnchanged_ && fs_.KindOf(replacement->target) == PathKind::Regular) {
    existing = fs_.OpenRead(replacement->target);
  }
  outputs_.push_back(std::make_unique<Staged>(fs_, std::move(*replacement), std::move(existing)));
  return outputs_.back().get();
}

std::optional<StagedOutputs::RenameFailure> StagedOutputs::Commit() {
  for (const std::unique_ptr<Staged>& output : outputs_) {
    if (!output->Commit()) {
      return RenameFailure{output->replacement().temporary, output->replacement().target};
    }
  }
  return std::nullopt;
}

}  // namespace tessel
