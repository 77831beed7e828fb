// Runs the driver over a fake file system and reads back the line that ended
// the run, for tests written in terms of the run's one fatal message.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Driver.h"
#include "FakeFileLayer.h"
#include "TemplateBundle.h"

namespace tessel {

// The text that followed "tessel: " on the run's last line, and its stream.
struct Fatal {
  std::string message;
  bool toStderr = false;

  friend bool operator==(const Fatal&, const Fatal&) = default;
  friend void PrintTo(const Fatal& fatal, std::ostream* os) {
    *os << (fatal.toStderr ? "stderr: " : "stdout: ") << fatal.message;
  }
};

// Nothing when the run exited 0. A failed run must have printed exactly one
// line, on one of the streams; advice on standard error is left in fs.err.
inline std::optional<Fatal> RunDriver(const std::vector<std::string>& args, FakeFileSystem& fs,
                                      NamedTexts& builtins) {
  fs.out.clear();
  fs.err.clear();
  fs.console.clear();
  int status = Run(args, fs, builtins);
  if (status == 0) return std::nullopt;
  EXPECT_EQ(status, 1);
  bool toStderr = fs.out.empty();
  std::string& stream = toStderr ? fs.err : fs.out;
  std::size_t end = stream.find('\n');
  EXPECT_TRUE(stream.starts_with("tessel: ") && end != std::string::npos) << stream;
  if (end == std::string::npos) return Fatal{stream, toStderr};
  Fatal fatal{stream.substr(8, end - 8), toStderr};
  stream.erase(0, end + 1);
  return fatal;
}

}  // namespace tessel
