#include "EventGen.h"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace tessel::bench {
namespace {

// splitmix64: small, fast, and the same sequence on every platform, which
// the standard distributions do not promise.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
  }

  // A number in [0, n).
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }

  bool Percent(std::size_t chance) { return Below(100) < chance; }

  template <typename T, std::size_t N>
  const T& Pick(const std::array<T, N>& items) {
    return items[Below(N)];
  }

 private:
  std::uint64_t state_;
};

// A type and what follows it in a group: nothing (the type has a default
// print procedure), or brackets around a print procedure, possibly none.
struct TypeChoice {
  std::string_view type;
  std::string_view suffix;
};

constexpr std::array<TypeChoice, 8> kDefaultTypes = {{
    {"INTEGER", ""},
    {"CARDINAL", ""},
    {"BOOLEAN", ""},
    {"REAL", ""},
    {"LONGREAL", ""},
    {"EXTENDED", ""},
    {"TEXT", ""},
    {"Text.T", ""},
}};

constexpr std::array<TypeChoice, 6> kExplicitTypes = {{
    {"Point.T", " [Point.ToText]"},
    {"Rect.T", " [Rect.ToText]"},
    {"RefList.T", " [RefList.Fmt]"},
    {"INTEGER", " [Fmt.Pad]"},
    {"Graph.Node", "[Graph.NodeName]"},
    {"Sort.Key", " [ Sort.KeyText ]"},
}};

constexpr std::array<TypeChoice, 3> kEmptyProcTypes = {{
    {"Path.T", " [ ]"},
    {"REFANY", " []"},
    {"Region.T", " [ ]"},
}};

constexpr std::array<std::string_view, 24> kArgNames = {
    "i",    "j",    "k",    "n",    "x",      "y",     "lo",    "hi",
    "key",  "val",  "from", "to",   "label",  "frame", "depth", "count",
    "node", "edge", "pos",  "size", "weight", "color", "index", "parent",
};

constexpr std::array<std::string_view, 12> kVerbs = {
    "Move",  "Swap",  "Mark",  "Compare", "Insert", "Delete",
    "Split", "Merge", "Visit", "Pick",    "Update", "Reset",
};

constexpr std::array<std::string_view, 10> kNouns = {
    "Key", "Node", "Edge", "Range", "Pivot", "Bucket", "Cell", "Path", "Run", "Item",
};

// Every interface that the types and print procedures above name, so that a
// generated file draws no warning: a benchmark measures the run of a clean file.
constexpr std::array<std::string_view, 11> kInterfaces = {
    "Rect", "Point",    "Sort",   "RefList", "Fmt",   "TextConv",
    "Text", "ParloFmt", "Region", "Path",    "Graph",
};

constexpr std::array<std::string_view, 4> kStyles = {"OUTPUT", "PROCEDURE", "UPDATE", "FEEDBACK"};
// Percent of events of each style, in the order of kStyles.
constexpr std::array<std::size_t, 4> kStyleShare = {40, 10, 30, 20};

class Generator {
 public:
  Generator(int events, std::uint64_t seed, EventShape shape)
      : events_(events), seed_(seed), shape_(shape), random_(seed) {}

  std::string Run() {
    WriteHeader();
    WriteImports();
    WriteAlgData();
    for (int i = 0; i < events_; ++i) {
      switch (shape_) {
        case EventShape::Varied: WriteEvent(i); break;
        case EventShape::Short: WriteShortEvent(i); break;
      }
    }
    return std::move(text_);
  }

 private:
  void Put(std::string_view s) { text_ += s; }

  void WriteHeader() {
    Put("(* Benchmark event file: " + std::to_string(events_) + " events, seed " +
        std::to_string(seed_) + ".\n   (* Comments nest; this one spans lines. *) *)\n\n");
  }

  // Three clauses that share out all the interfaces, each clause also
  // repeating a name at random, sometimes with a trailing comma; one more
  // clause is empty.
  void WriteImports() {
    std::size_t next = 0;
    for (std::size_t clause = 0; clause < 3; ++clause) {
      Put("IMPORT ");
      std::size_t end = clause == 2 ? kInterfaces.size() : next + 1 + random_.Below(4);
      for (std::size_t i = next; i < end; ++i) {
        if (i > next) Put(", ");
        Put(kInterfaces[i]);
      }
      next = end;
      if (random_.Percent(50)) {
        Put(", ");
        Put(random_.Pick(kInterfaces));
      }
      Put(random_.Percent(30) ? ",;\n" : ";\n");
    }
    Put("IMPORT ;\n\n");
  }

  // Field declarations copied verbatim into the algorithm class; "(*" here is
  // raw text, not a comment. A blank line ends the section.
  void WriteAlgData() {
    Put("ALGDATA\n");
    std::size_t fields = 3 + random_.Below(6);
    for (std::size_t i = 0; i < fields; ++i) {
      Put("  field" + std::to_string(i) + ": " + std::string(random_.Pick(kDefaultTypes).type) +
          ";\n");
    }
    Put("  keys: REF ARRAY OF INTEGER := NIL; (* raw text *)\n\n");
  }

  void WriteEvent(int index) {
    WriteCommentMaybe(index);
    Put(PickStyle());
    Put(" ");
    if (random_.Percent(30)) {
      std::string digit(1, static_cast<char>('0' + random_.Below(10)));
      Put(random_.Percent(50) ? "[" + digit + "] " : "[ " + digit + " ] ");
    }
    Put(random_.Pick(kVerbs));
    Put(random_.Pick(kNouns));
    Put(std::to_string(index));
    WriteArgs();
    Put(";\n");
  }

  // No comment and no priority; 1 to 3 arguments in groups of one or two
  // names, each of a type with a default print procedure.
  void WriteShortEvent(int index) {
    Put(PickStyle());
    Put(" ");
    Put(random_.Pick(kVerbs));
    Put(random_.Pick(kNouns));
    Put(std::to_string(index));
    std::size_t count = 1 + random_.Below(3);
    std::vector<std::string_view> names = DistinctNames(count);
    Put("(");
    for (std::size_t used = 0; used < count;) {
      if (used > 0) Put("; ");
      std::size_t size = std::min(count - used, 1 + random_.Below(2));
      WriteGroup(names, used, size);
      used += size;
    }
    Put(");\n");
  }

  void WriteCommentMaybe(int index) {
    if (!random_.Percent(10)) return;
    switch (random_.Below(3)) {
      case 0: return Put("\n(* Phase " + std::to_string(index) + " *)\n");
      case 1: return Put("(* step (* nested *) " + std::to_string(index) + " *)\n");
      default: return Put("(* A longer remark\n   over two lines. *)\n");
    }
  }

  std::string_view PickStyle() {
    std::size_t roll = random_.Below(100);
    for (std::size_t i = 0; i < kStyles.size(); ++i) {
      if (roll < kStyleShare[i]) return kStyles[i];
      roll -= kStyleShare[i];
    }
    return kStyles.back();
  }

  // No arguments is written as nothing or as "()"; otherwise one to six names
  // in groups of one to three, with distinct names within the event.
  void WriteArgs() {
    std::size_t count = random_.Percent(15) ? 0 : 1 + random_.Below(6);
    if (count == 0) {
      if (random_.Percent(33)) Put(" ()");
      return;
    }
    std::vector<std::string_view> names = DistinctNames(count);
    Put(random_.Percent(50) ? " (" : "(");
    std::size_t groups = 0;
    for (std::size_t used = 0; used < count; ++groups) {
      std::size_t size = std::min(count - used, 1 + random_.Below(3));
      if (groups > 0) Put(groups % 3 == 0 ? ";\n    " : "; ");
      WriteGroup(names, used, size);
      used += size;
    }
    if (random_.Percent(5)) Put(";");
    Put(")");
  }

  std::vector<std::string_view> DistinctNames(std::size_t count) {
    std::array<std::string_view, kArgNames.size()> pool = kArgNames;
    for (std::size_t i = 0; i < count; ++i) {
      std::swap(pool[i], pool[i + random_.Below(pool.size() - i)]);
    }
    return {pool.begin(), pool.begin() + static_cast<std::ptrdiff_t>(count)};
  }

  void WriteGroup(const std::vector<std::string_view>& names, std::size_t first, std::size_t size) {
    std::size_t mode = random_.Below(10);
    if (mode < 2) Put("VALUE ");
    if (mode >= 8) Put("READONLY ");
    for (std::size_t i = first; i < first + size; ++i) {
      if (i > first) Put(", ");
      Put(names[i]);
    }
    if (random_.Percent(5)) Put(",");
    TypeChoice type = PickType();
    Put(": ");
    Put(type.type);
    Put(type.suffix);
  }

  TypeChoice PickType() {
    switch (shape_) {
      case EventShape::Varied: break;
      case EventShape::Short: return random_.Pick(kDefaultTypes);
    }
    std::size_t roll = random_.Below(10);
    if (roll < 6) return random_.Pick(kDefaultTypes);
    if (roll < 9) return random_.Pick(kExplicitTypes);
    return random_.Pick(kEmptyProcTypes);
  }

  int events_;
  std::uint64_t seed_;
  EventShape shape_;
  Random random_;
  std::string text_;
};

}  // namespace

std::string GenerateEventFile(int events, std::uint64_t seed, EventShape shape) {
  return Generator(events, seed, shape).Run();
}

}  // namespace tessel::bench
