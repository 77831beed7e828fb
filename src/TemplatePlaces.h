// What each placeholder writes, and how the events of a loop are found: the
// part of the template language that both of its back ends carry out the same
// way, the interpreter (Template.cc) and the code that the build compiles from
// the built-in templates (CompiledTemplate.h). The back ends differ only in
// how they walk the loops and find the room for what they write.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "Directives.h"
#include "EventFile.h"
#include "TemplateOutput.h"

namespace tessel::Template {

using Event = EventFile::Event;
using EventArg = EventFile::EventArg;

// What the placeholders read besides the current event and argument: the
// same for a whole expansion.
struct Inputs {
  const EventFile& file;
  std::string_view algName;
  std::optional<std::string_view> viewName;
  // The algorithm name may hold anything, but seldom a line feed: without
  // one it takes the short way, found out once.
  bool algNameOneLine = algName.find('\n') == std::string_view::npos;
  // Nor does it start with a "$": then it may stand in a reserved room.
  bool algNamePlain = algNameOneLine && !algName.starts_with('$');
};

// The style whose events an opener's loop visits; none for "#{", which
// visits every event.
constexpr std::optional<EventStyle> FilterOf(Kind opener) {
  if (opener == Kind::OpenOutput) return EventStyle::OutputEvent;
  if (opener == Kind::OpenUpdate) return EventStyle::UpdateEvent;
  if (opener == Kind::OpenFeedback) return EventStyle::FeedbackEvent;
  return std::nullopt;
}

// The indexes of the events of each style, each list found once per
// expansion, when a loop over that style first starts, and without a branch
// per event: a search for the next one at each pass would end with a wrong
// guess nearly every time, the styles being mixed.
class EventsByStyle {
 public:
  explicit EventsByStyle(const std::vector<Event>& events) : events_(events) {}

  std::span<const std::uint32_t> Of(EventStyle style) {
    std::optional<std::vector<std::uint32_t>>& picked = lists_[StyleOf(style)];
    if (picked) return *picked;
    std::size_t count = static_cast<std::size_t>(std::count_if(
        events_.begin(), events_.end(), [style](const Event& e) { return e.style == style; }));
    picked.emplace(count + 1);  // the last index stored may be one of no match
    std::size_t n = 0;
    for (std::size_t i = 0; i < events_.size(); ++i) {
      (*picked)[n] = static_cast<std::uint32_t>(i);
      n += events_[i].style == style ? 1 : 0;
    }
    picked->pop_back();
    return *picked;
  }

 private:
  const std::vector<Event>& events_;
  std::optional<std::vector<std::uint32_t>> lists_[kStyles];
};

namespace places {

using Pen = Output::Pen;

// A name of the event file's records: read ahead of when the reader took
// it from the file's bytes, as it nearly always did, and always in a
// reserved room.
template <Room room>
[[gnu::always_inline]] inline void PutFileName(Pen& pen, const EventFile& file,
                                               EventFile::TextRef text) {
  std::string_view name = file.View(text);
  if (room == Room::Reserved ||
      (name.size() <= EventFile::kReadAhead && file.CanRead(name.data(), EventFile::kReadAhead))) {
    return pen.PutReadAhead<room>(name);
  }
  pen.PutName<room>(name);
}

template <Room room>
[[gnu::always_inline]] inline void PutAlgName(Pen& pen, const Inputs& in) {
  if (room == Room::Checked && !in.algNameOneLine) return pen.PutText(in.algName);
  pen.PutWord<room>(in.algName);
}

[[gnu::always_inline]] inline void GenImports(Pen& pen, const EventFile& file) {
  for (const EventFile::Import& import : file.imports) {
    pen.PutChar('$');
    pen.PutWord(import.name);
    pen.PutChar('\n');
  }
  pen.PutChar('!');
}

// " lo, hi: INTEGER; READONLY tag: TEXT": one mode and one type per group.
// Consecutive arguments belong to one group when the reader put them in one;
// equal spellings in separate groups do not count.
template <Room room>
[[gnu::always_inline]] inline void GenArgs(Pen& pen, const EventFile& file,
                                           std::span<const EventArg> args) {
  pen.PutName<room>(" ");
  for (std::size_t i = 0; i < args.size();) {
    const EventArg& first = args[i];
    const EventFile::ArgGroup& group = file.GroupOf(first);
    pen.PutMode<room>(group.mode);
    PutFileName<room>(pen, file, first.name);
    for (++i; i < args.size() && args[i].group == first.group; ++i) {
      pen.PutName<room>(", ");
      PutFileName<room>(pen, file, args[i].name);
    }
    pen.PutName<room>(": ");
    PutFileName<room>(pen, file, group.type);
    if (i < args.size()) pen.PutName<room>("; ");
  }
}

inline constexpr std::string_view kNoArgs = "dummy : INTEGER";

template <Room room>
[[gnu::always_inline]] inline void GenNonNullArgs(Pen& pen, const EventFile& file,
                                                  std::span<const EventArg> args) {
  if (args.empty()) return pen.PutName<room>(kNoArgs);
  GenArgs<room>(pen, file, args);
}

// The argument string between before and after; nothing without arguments.
template <Room room>
[[gnu::always_inline]] inline void GenFramedArgs(Pen& pen, const EventFile& file,
                                                 std::span<const EventArg> args,
                                                 std::string_view before, std::string_view after) {
  if (args.empty()) return;
  pen.PutName<room>(before);
  GenArgs<room>(pen, file, args);
  pen.PutName<room>(after);
}

// One name per argument, its own or its type's, joined by separator; nothing
// without arguments.
template <Room room, bool types>
[[gnu::always_inline]] inline void GenEach(Pen& pen, const EventFile& file,
                                           std::span<const EventArg> args, std::string_view before,
                                           std::string_view separator) {
  if (args.empty()) return;
  pen.PutName<room>(before);
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) pen.PutName<room>(separator);
    PutFileName<room>(pen, file, types ? file.GroupOf(args[i]).type : args[i].name);
  }
}

template <Kind>
inline constexpr bool kNoPlaceholder = false;

}  // namespace places

// Writes what the placeholder of that kind stands for: event is the current
// event and arg the current argument, there wherever the placeholder needs
// them (NeedsOf).
template <Kind kind, Room room>
[[gnu::always_inline]] inline void Place(Output::Pen& pen, const Inputs& in, const Event* event,
                                         const EventArg* arg) {
  using namespace places;
  const EventFile& file = in.file;
  if constexpr (kind == Kind::AlgName) {
    PutAlgName<room>(pen, in);
  } else if constexpr (kind == Kind::ViewName) {
    pen.PutText(in.viewName.value_or(""));
  } else if constexpr (kind == Kind::Imports) {
    GenImports(pen, file);
  } else if constexpr (kind == Kind::Event) {
    PutFileName<room>(pen, file, event->name);
  } else if constexpr (kind == Kind::EventStyle) {
    pen.PutName<room>(StyleName(event->style));
  } else if constexpr (kind == Kind::ArgStr) {
    GenArgs<room>(pen, file, file.ArgsOf(*event));
  } else if constexpr (kind == Kind::NonNullArgStr) {
    GenNonNullArgs<room>(pen, file, file.ArgsOf(*event));
  } else if constexpr (kind == Kind::SemiArgStr) {
    GenFramedArgs<room>(pen, file, file.ArgsOf(*event), "; ", "");
  } else if constexpr (kind == Kind::ArgStrSemi) {
    GenFramedArgs<room>(pen, file, file.ArgsOf(*event), "", "; ");
  } else if constexpr (kind == Kind::ArgTypes) {
    GenEach<room, true>(pen, file, file.ArgsOf(*event), "", ", ");
  } else if constexpr (kind == Kind::CommaArgTypes) {
    GenEach<room, true>(pen, file, file.ArgsOf(*event), ", ", ", ");
  } else if constexpr (kind == Kind::SpacedArgTypes) {
    GenEach<room, true>(pen, file, file.ArgsOf(*event), "", " ");
  } else if constexpr (kind == Kind::ArgNames) {
    GenEach<room, false>(pen, file, file.ArgsOf(*event), "", ", ");
  } else if constexpr (kind == Kind::CommaArgNames) {
    GenEach<room, false>(pen, file, file.ArgsOf(*event), ", ", ", ");
  } else if constexpr (kind == Kind::ArgName) {
    PutFileName<room>(pen, file, arg->name);
  } else if constexpr (kind == Kind::ArgType) {
    PutFileName<room>(pen, file, file.GroupOf(*arg).type);
  } else if constexpr (kind == Kind::ArgFmt) {
    // A print procedure may start with a "$" in a record that the reader did
    // not make; one that it made fits the read-ahead in a reserved room.
    if constexpr (room == Room::Reserved) {
      PutFileName<room>(pen, file, file.GroupOf(*arg).printProc);
    } else {
      pen.PutWord(file.View(file.GroupOf(*arg).printProc));
    }
  } else if constexpr (kind == Kind::EventPrio) {
    pen.PutChar<room>(event->priority);
  } else if constexpr (kind == Kind::AlgData) {
    pen.PutText(file.algData ? file.algData->text : "");
  } else if constexpr (kind == Kind::ArgMode) {
    pen.PutMode<room>(file.GroupOf(*arg).mode);
  } else {
    static_assert(kNoPlaceholder<kind>, "a loop's directive is no placeholder");
  }
}

// The most that a placeholder writes in a reserved room, as Place writes it:
// once, and perArg more for each argument of the event; algNames times the
// algorithm name besides. None where what it writes is not bounded that way:
// a pass that holds it checks its room piece by piece.
struct Most {
  std::size_t once = 0;
  std::size_t perArg = 0;
  std::size_t algNames = 0;
};

constexpr std::optional<Most> MostWritten(Kind kind) {
  constexpr std::size_t kName = EventFile::kReadAhead;
  constexpr std::size_t kMode = std::string_view("READONLY ").size();
  // An argument in a group of its own writes the most: "READONLY name: type; ".
  constexpr std::size_t kArgStr = kMode + kName + 2 + kName + 2;
  constexpr std::size_t kStyle =
      std::max_element(std::begin(kEventStyles), std::end(kEventStyles),
                       [](const StyleSpelling& a, const StyleSpelling& b) {
                         return a.name.size() < b.name.size();
                       })
          ->name.size();
  switch (kind) {
    case Kind::OpenOutput:
    case Kind::OpenUpdate:
    case Kind::OpenFeedback:
    case Kind::Open:
    case Kind::Close:
    case Kind::Separator:
    case Kind::ViewName:
    case Kind::Imports:
    case Kind::AlgData: return std::nullopt;
    case Kind::AlgName: return Most{0, 0, 1};
    case Kind::Event:
    case Kind::ArgName:
    case Kind::ArgType:
    case Kind::ArgFmt: return Most{kName};
    case Kind::EventStyle: return Most{kStyle};
    case Kind::ArgStr: return Most{1, kArgStr};
    case Kind::NonNullArgStr:
      return Most{std::max<std::size_t>(places::kNoArgs.size(), 1), kArgStr};
    case Kind::SemiArgStr:
    case Kind::ArgStrSemi: return Most{2 + 1, kArgStr};
    case Kind::ArgTypes:
    case Kind::ArgNames: return Most{0, 2 + kName};
    case Kind::CommaArgTypes:
    case Kind::CommaArgNames: return Most{2, 2 + kName};
    case Kind::SpacedArgTypes: return Most{0, 1 + kName};
    case Kind::EventPrio: return Most{1};
    case Kind::ArgMode: return Most{kMode};
  }
  return std::nullopt;
}

}  // namespace tessel::Template
