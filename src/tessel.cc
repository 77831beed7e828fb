// The program's start.
#include <string>
#include <vector>

#include "Driver.h"
#include "FileLayer.h"
#include "TemplateBundle.h"

int main(int argc, char** argv) {
  // The program name is left out; what Run returns becomes the program's exit status.
  std::vector<std::string> args(argv + 1, argv + argc);
  return tessel::Run(args, tessel::PosixFileSystem(), tessel::TemplateBundle::Get());
}
