// The program's start: the one place that turns a fatal error into output and
// an exit status.
#include <cstdio>
#include <string>
#include <vector>

#include "FileLayer.h"
#include "Main.h"
#include "TemplateBundle.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::optional<tessel::Fatal> fatal =
      tessel::DoIt(args, tessel::PosixFileSystem(), tessel::TemplateBundle::Get());
  if (!fatal) return 0;
  std::string line = "tessel: " + fatal->message + "\n";
  std::FILE* stream = fatal->toStderr ? stderr : stdout;
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
  return 1;
}
