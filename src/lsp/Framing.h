// The framing of the language server's messages: a block of header lines,
// each ended by "\r\n", an empty line, and a body of as many bytes as the
// Content-Length header says.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {
class Reader;
}

namespace tessel::lsp {

class MessageReader {
 public:
  explicit MessageReader(Reader& in) : in_(in) {}

  enum class Outcome {
    Message,    // body holds one
    End,        // the input ended between messages
    BadHeader,  // a header block without a usable Content-Length, skipped
    Failed,     // the input failed or ended inside a message
  };

  Outcome Next(std::string& body);

  // The largest body taken; a larger one is a bad header, so that a client
  // cannot make the server hold more than this.
  static constexpr std::size_t kMaxBody = 64 * 1024 * 1024;
  // The longest header block.
  static constexpr std::size_t kMaxHeader = 8 * 1024;

 private:
  // Reads until bytes_ holds at least count bytes; false at the end or a failure.
  bool Fill(std::size_t count);

  Reader& in_;
  std::vector<char> bytes_;  // read ahead, from start_ on
  std::size_t start_ = 0;
};

// body with its header.
std::string Framed(std::string_view body);

}  // namespace tessel::lsp
