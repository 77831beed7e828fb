// What the fuzz targets share: a reader over the input bytes that can fail on
// demand, a writer that records every piece it is given, and the way a target
// stops when an invariant does not hold.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FileLayer.h"
#include "Template.h"

namespace tessel::fuzz {

// Prints what failed to stderr and traps, so that libFuzzer and the replay
// driver both see a crash with the reason next to it.
[[noreturn]] void Fail(std::string_view what, std::string_view detail = {});

inline void Require(bool holds, std::string_view what) {
  if (!holds) Fail(what);
}

// The same with a detail, a callable that makes the text only on failure.
template <typename Detail>
void Require(bool holds, std::string_view what, const Detail& detail) {
  if (!holds) Fail(what, detail());
}

// The input bytes as text.
inline std::string_view BytesOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A cheap, stable hash of the input, for choosing fault positions and sizes
// that vary with the input but repeat on every run of it.
std::uint64_t HashOf(std::string_view bytes);

// Hands out the bytes in chunks of the given size; when a fault is set, the
// read of the byte at its offset returns the fault's status instead.
class BytesReader final : public Reader {
 public:
  struct Fault {
    std::size_t at = 0;
    IoStatus status = IoStatus::Failed;
    std::vector<std::string> errors;
  };

  BytesReader(std::string_view bytes, std::size_t chunk, std::optional<Fault> fault = {})
      : bytes_(bytes), chunk_(chunk), fault_(std::move(fault)) {}

  IoStatus Close() override { return IoStatus::Ok; }

 protected:
  IoStatus Fill(char* buf, std::size_t capacity, std::size_t& got) override;

 private:
  std::string_view bytes_;
  std::size_t chunk_;
  std::optional<Fault> fault_;
  std::size_t offset_ = 0;
};

// Keeps every piece written; the write with index failAt (counted from 0)
// returns the failure status, after being recorded.
class RecordingWriter final : public Writer {
 public:
  explicit RecordingWriter(std::optional<std::size_t> failAt = std::nullopt,
                           IoStatus failure = IoStatus::Failed)
      : failAt_(failAt), failure_(failure) {}

  IoStatus Write(std::string_view text) override;
  IoStatus Close() override { return IoStatus::Ok; }

  const std::vector<std::string>& pieces() const { return pieces_; }

 private:
  std::optional<std::size_t> failAt_;
  IoStatus failure_ = IoStatus::Failed;
  std::vector<std::string> pieces_;
};

std::string Joined(const std::vector<std::string>& pieces);

// The longest piece the generated-text writer may hand to its output.
inline constexpr std::size_t kMaxPiece = Template::kMaxWrite;

// Every piece is non-empty and at most kMaxPiece characters long.
void RequirePiecesBounded(const std::vector<std::string>& pieces);

// A short, printable excerpt of a text for failure messages.
std::string Excerpt(std::string_view text, std::size_t from = 0, std::size_t length = 160);

// Runs work on a thread with a stack of the given bytes, so that a descent
// that a limit does not bound overflows it long before the usual 8 MiB.
template <typename Work>
void OnSmallStack(std::size_t bytes, Work work) {
  pthread_attr_t attributes;
  Require(pthread_attr_init(&attributes) == 0 && pthread_attr_setstacksize(&attributes, bytes) == 0,
          "a thread's stack can be set");
  auto run = [](void* w) -> void* {
    (*static_cast<Work*>(w))();
    return nullptr;
  };
  pthread_t thread;
  Require(pthread_create(&thread, &attributes, run, &work) == 0, "a thread can be started");
  Require(pthread_join(thread, nullptr) == 0, "the thread ends");
  pthread_attr_destroy(&attributes);
}

}  // namespace tessel::fuzz
