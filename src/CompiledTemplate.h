// The built-in templates compiled into C++ by the build (TemplateCompiler.h),
// and what their code works with. The compiled code of a template walks its
// loops as C++ loops, copies its runs of text from the template's own stored
// text with lengths known when the program is compiled, and reserves the room
// of a pass of an event once, at its start, where the interpreter checks the
// room of every piece; everything else goes through the interpreter's own
// pieces (Place, Output), so that the two agree byte for byte, writes
// included.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "Directives.h"
#include "EventFile.h"
#include "Template.h"
#include "TemplateOutput.h"
#include "TemplatePlaces.h"

namespace tessel {

class Writer;

namespace Template {

// The most that a pass of an event loop writes in a reserved room: once, and
// perArg more for each argument of its event, with algNames and
// algNamesPerArg times the algorithm name besides. The compiler adds it up
// from MostWritten and the runs' lengths.
struct Bound {
  std::size_t once = 0;
  std::size_t perArg = 0;
  std::size_t algNames = 0;
  std::size_t algNamesPerArg = 0;
};

// The expansion of one compiled template.
class Compiled {
 public:
  using Pen = Output::Pen;

  // Text is the template's text that the code was compiled from.
  Compiled(const Inputs& in, std::string_view text, Writer& writer)
      : out(writer, nullptr), in_(in), t_(text.data()) {}

  Output out;

  // The run of the template's text at offset at, which cannot start a
  // collection.
  template <Room room>
  [[gnu::always_inline]] void Text(Pen& pen, std::size_t at, std::size_t length) {
    pen.PutLiteral<room>(t_ + at, length);
  }

  // A run that may start a collection.
  [[gnu::always_inline]] void SlowText(Pen& pen, std::size_t at, std::size_t length) {
    pen.PutText(std::string_view(t_ + at, length));
  }

  // The placeholder whose "#" stands at offset at. Checked, it may collect
  // a name that grows too long, which is then reported at the placeholder;
  // reserved, it writes no more than MostWritten says, as the assertion
  // checks of each.
  template <Kind kind, Room room>
  [[gnu::always_inline]] void Place(Pen& pen, std::size_t at, const Event* event,
                                    const EventArg* arg) {
    if (room == Room::Checked) directive_ = at;
    [[maybe_unused]] std::size_t space = pen.Space();
    Template::Place<kind, room>(pen, in_, event, arg);
    assert(room == Room::Checked || space - pen.Space() <= MostOf(kind, *event));
  }

  // The events that the loop of opener visits, in file order.
  template <Kind opener>
  auto Events() {
    if constexpr (FilterOf(opener)) {
      return Picked{in_.file.events.data(), ofStyle_.Of(*FilterOf(opener))};
    } else {
      return std::span<const Event>(in_.file.events);
    }
  }

  std::span<const EventArg> ArgsOf(const Event& event) const { return in_.file.ArgsOf(event); }

  // Whether the pass of event, which writes at most bound, may be written in
  // a reserved room: all of its names fit the read-ahead, the algorithm
  // name may stand there, and the buffer has room for it all, which is then
  // reserved.
  [[gnu::always_inline]] bool Fits(Pen& pen, const Event& event, const Bound& bound) const {
    bool algName = bound.algNames + bound.algNamesPerArg == 0 || in_.algNamePlain;
    std::size_t a = in_.algName.size();
    std::size_t most = bound.once + bound.algNames * a +
                       event.argCount * (bound.perArg + bound.algNamesPerArg * a);
    return event.fitsReadAhead && algName && pen.Reserve(most);
  }

  // The most that a placeholder writes for event in a reserved room.
  std::size_t MostOf(Kind kind, const Event& event) const {
    Most most = MostWritten(kind).value();
    return most.once + most.perArg * event.argCount + most.algNames * in_.algName.size();
  }

  // The pass of event with its room checked piece by piece, in a function
  // of its own, with a pen of its own: it is taken seldom, and pen's
  // position stays in a register everywhere else.
  using Pass = void (*)(Compiled&, Pen&, const Event&);
  template <Pass pass>
  [[gnu::always_inline]] void Checked(Pen& pen, const Event& event) {
    pen.Release();
    CheckedPass<pass>(event);
    pen.Hold();
  }

  // The end of the template.
  void End(Pen& pen) {
    pen.Release();
    out.Finish();
  }

  // The offset of the placeholder last carried out with its room checked.
  std::size_t directive() const { return directive_; }

 private:
  template <Pass pass>
  [[gnu::noinline]] void CheckedPass(const Event& event) {
    Pen pen(out);
    pass(*this, pen, event);
    pen.Release();
  }

  // The events of a style, as Events hands them out.
  struct Picked {
    struct Iterator {
      const Event* events;
      const std::uint32_t* at;
      const Event& operator*() const { return events[*at]; }
      Iterator& operator++() {
        ++at;
        return *this;
      }
      bool operator!=(const Iterator& other) const { return at != other.at; }
    };
    Iterator begin() const { return {events, indexes.data()}; }
    Iterator end() const { return {events, indexes.data() + indexes.size()}; }

    const Event* events;
    std::span<const std::uint32_t> indexes;
  };

  Inputs in_;
  const char* t_;
  EventsByStyle ofStyle_{in_.file.events};
  std::size_t directive_ = 0;
};

// A built-in template as the build compiled it.
struct CompiledTemplate {
  std::string_view name;
  std::size_t size;  // of the text it was compiled from
  void (*expand)(Compiled&);
};

// The compiled built-in templates, generated at build time from src/templates/.
std::span<const CompiledTemplate> CompiledTemplates();

// The compiled template of that name, if any.
const CompiledTemplate* CompiledNamed(std::string_view name);

}  // namespace Template
}  // namespace tessel
