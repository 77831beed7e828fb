// The language server: messages of the Language Server Protocol read from in
// and answered on standard output through fs, one at a time, until the
// client says exit or the input ends.
#pragma once

namespace tessel {
class FileSystem;
class NamedTexts;
class Reader;
}  // namespace tessel

namespace tessel::lsp {

// The status to exit with: 0 after shutdown and exit, 1 otherwise.
int Serve(Reader& in, FileSystem& fs, NamedTexts& builtins);

}  // namespace tessel::lsp
