// The driver: the command line, the work list, and the run over the input files.
#pragma once

#include <span>
#include <string>

namespace tessel {

class FileSystem;
class NamedTexts;

// The whole run over args, the command line without the program name. Files
// and the standard streams go through fs; templates come from the -templates
// directory or from builtins. Returns the exit status; the first fatal error
// has been printed by then.
int Run(std::span<const std::string> args, FileSystem& fs, NamedTexts& builtins);

}  // namespace tessel
