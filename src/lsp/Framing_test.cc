#include "lsp/Framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeFileLayer.h"

namespace tessel::lsp {
namespace {

struct Read {
  MessageReader::Outcome outcome;
  std::string body;
  bool operator==(const Read&) const = default;
};

std::vector<Read> ReadAll(std::string input, std::size_t chunk) {
  FakeFileSystem fs;
  fs.files["in"] = std::move(input);
  fs.readChunk = chunk;
  std::unique_ptr<Reader> reader = fs.OpenRead("in");
  MessageReader messages(*reader);
  std::vector<Read> reads;
  for (int i = 0; i < 10; ++i) {
    std::string body;
    MessageReader::Outcome outcome = messages.Next(body);
    reads.push_back({outcome, outcome == MessageReader::Outcome::Message ? body : ""});
    if (outcome == MessageReader::Outcome::End || outcome == MessageReader::Outcome::Failed) break;
  }
  return reads;
}

using O = MessageReader::Outcome;

// However the input arrives, one byte at a time or all at once.
TEST(MessageReader, ReadsFramesInAnyPieces) {
  struct Case {
    std::string name;
    std::string input;
    std::vector<Read> reads;
  };
  const Case cases[] = {
      {"two messages",
       "Content-Length: 2\r\n\r\n{}Content-Length: 3\r\n\r\n[1]",
       {{O::Message, "{}"}, {O::Message, "[1]"}, {O::End, ""}}},
      {"other headers, any letter case, blanks",
       "Content-Type: x\r\ncontent-length:  4 \r\n\r\nnull",
       {{O::Message, "null"}, {O::End, ""}}},
      {"an empty body", "Content-Length: 0\r\n\r\n", {{O::Message, ""}, {O::End, ""}}},
      {"no Content-Length, then a good frame",
       "Content-Type: x\r\n\r\nContent-Length: 2\r\n\r\n{}",
       {{O::BadHeader, ""}, {O::Message, "{}"}, {O::End, ""}}},
      {"a length that is no number",
       "Content-Length: 1x\r\n\r\n",
       {{O::BadHeader, ""}, {O::End, ""}}},
      {"two lengths",
       "Content-Length: 1\r\nContent-Length: 1\r\n\r\nx",
       {{O::BadHeader, ""}, {O::Failed, ""}}},
      {"a length beyond the limit",
       "Content-Length: 99999999999\r\n\r\n",
       {{O::BadHeader, ""}, {O::End, ""}}},
      {"the input ends inside a body", "Content-Length: 10\r\n\r\nabc", {{O::Failed, ""}}},
      {"the input ends inside the headers", "Content-Len", {{O::Failed, ""}}},
      {"nothing", "", {{O::End, ""}}},
  };
  for (const Case& c : cases) {
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
      SCOPED_TRACE(c.name + ", pieces of " + std::to_string(chunk));
      EXPECT_EQ(ReadAll(c.input, chunk), c.reads);
    }
  }
}

// A header block that never ends is dropped once it is longer than any
// header could be, rather than held without bound.
TEST(MessageReader, AHeaderWithoutEndIsDroppedAtItsLimit) {
  std::string endless(MessageReader::kMaxHeader * 4, 'x');
  std::vector<Read> reads = ReadAll(endless + "\r\n\r\nContent-Length: 2\r\n\r\n{}", 4096);
  ASSERT_FALSE(reads.empty());
  EXPECT_EQ(reads.front().outcome, O::BadHeader);
  EXPECT_EQ(reads.back().outcome, O::End);
}

TEST(MessageReader, FramedCountsBytes) {
  EXPECT_EQ(Framed("\"\xC3\xA9\""), "Content-Length: 4\r\n\r\n\"\xC3\xA9\"");
}

}  // namespace
}  // namespace tessel::lsp
