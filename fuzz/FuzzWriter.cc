// The generated-text writer alone: a template without any "#" (the input with
// every "#" removed) over an empty event file goes straight through the
// writer, so its output must be what the reference writer makes of the text.
// The same characters are then sent again in three runs of text, the template's
// own, the algorithm name and the ALGDATA text, which meet at points chosen by
// the input; the writer must not see the seams.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "EventFile.h"
#include "FuzzSupport.h"
#include "ReferenceWriter.h"
#include "Template.h"

namespace tessel::fuzz {
namespace {

struct Expansion {
  std::string templateText;
  std::string algName;
  EventFile file;
};

Expansion Straight(std::string_view text) {
  return {std::string(text), "Fuzz", EventFile()};
}

// The text cut into five parts; the second becomes the algorithm name and the
// fourth the ALGDATA text, each replaced in the template by its placeholder.
Expansion Seamed(std::string_view text) {
  std::uint64_t hash = HashOf(text);
  std::size_t cuts[4];
  for (std::size_t& cut : cuts) {
    cut = hash % (text.size() + 1);
    hash = hash / (text.size() + 1) + (hash << 7);
  }
  std::sort(std::begin(cuts), std::end(cuts));
  auto part = [&](std::size_t from, std::size_t to) {
    return std::string(text.substr(from, to - from));
  };
  Expansion e;
  e.templateText = part(0, cuts[0]) + "#(_ALGNAME_)" + part(cuts[1], cuts[2]) + "#(_ALGDATA_)" +
                   part(cuts[3], text.size());
  e.algName = part(cuts[0], cuts[1]);
  e.file.algData = {{text.substr(cuts[2], cuts[3] - cuts[2]), 1}};  // the input outlives e
  return e;
}

// Where two texts first differ, and both around it.
std::string FirstDifference(std::string_view expected, std::string_view actual) {
  std::size_t at =
      std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end()).first -
      expected.begin();
  std::size_t from = at < 40 ? 0 : at - 40;
  return "at offset " + std::to_string(at) + " of " + std::to_string(expected.size()) +
         " expected / " + std::to_string(actual.size()) + " written\nexpected " +
         Excerpt(expected, from, 120) + "\nwritten  " + Excerpt(actual, from, 120);
}

std::string Sizes(const std::vector<std::string>& pieces) {
  std::string text;
  for (const std::string& piece : pieces) text += std::to_string(piece.size()) + " ";
  return text;
}

// Expands e and compares what was written with the model of text, the
// characters that e generates.
// how() says which expansion it was, for the failure message.
void CheckExpansion(const Expansion& e, std::string_view text,
                    const std::function<std::string()>& how) {
  RecordingWriter out;
  Template::Result result =
      Template::Generate(e.file, e.algName, std::nullopt, e.templateText, out);
  std::string written = Joined(out.pieces());

  ReferenceWriter reference([&](const std::set<std::string>& names, std::size_t offset) {
    return OrderInText(names, written, offset);
  });
  bool tooLong = !std::all_of(text.begin(), text.end(), [&](char c) { return reference.Put(c); });
  if (!tooLong) reference.Finish();
  std::string modelled = Joined(reference.pieces());
  auto context = [&] { return how() + "\n"; };

  Template::Result expected =
      tooLong ? Template::Result::ImportNameTooLong : Template::Result::Done;
  if (result != expected) {
    Fail(tooLong ? "a name of 1025 characters ends the expansion with ImportNameTooLong"
                 : "an expansion without a fault is Done",
         context() + FirstDifference(modelled, written));
  }
  if (const std::optional<std::size_t>& at = reference.unorderableAt()) {
    Fail("the IMPORT statements hold the collected names in no order",
         context() + "at offset " + std::to_string(*at) + "\nmodel (names sorted) " +
             Excerpt(modelled, *at) + "\nwritten " + Excerpt(written, *at));
  }
  if (modelled != written) {
    Fail("the output is what the writer model writes",
         context() + FirstDifference(modelled, written));
  }
  if (reference.pieces() != out.pieces()) {
    Fail("the output is written in the modelled pieces",
         context() + "expected " + Sizes(reference.pieces()) + "\nwritten  " + Sizes(out.pieces()));
  }
}

}  // namespace
}  // namespace tessel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessel::fuzz;
  std::string text(BytesOf(data, size));
  text.erase(std::remove(text.begin(), text.end(), '#'), text.end());
  CheckExpansion(Straight(text), text, [] { return std::string("the text as the template"); });
  Expansion seamed = Seamed(text);
  CheckExpansion(seamed, text, [&] {
    return "the text in three runs; template " + Excerpt(seamed.templateText, 0, 80) +
           ", algorithm name " + Excerpt(seamed.algName, 0, 80);
  });
  return 0;
}
