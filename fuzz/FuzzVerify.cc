// The checkers of --verify on arbitrary bytes, as a Modula-3 unit and as a
// layout. Each finds the text well-formed or reports one fault on one line,
// "line N: ..." with N a line of the text, and neither may crash however
// deep the text nests. The bytes after a NUL are also taken as the interface
// that the unit exports; a fault of the interface says so.
// The scan that the event-file check makes of a unit succeeds wherever the
// full check finds no fault.
//
// An input of five parts apart by \x01 bytes, HEAD OPEN CORE CLOSE TAIL, is
// checked as HEAD, OPEN n times, CORE, CLOSE n times and TAIL, with n up to
// 10,000: whatever construct OPEN and CLOSE hold is nested far past the
// limit. The checks run on a thread with a quarter of the usual stack, so
// that a descent that the limit does not bound overflows it the sooner; the
// deepest texts accepted take under half of it, about 1 MiB at most, with
// AddressSanitizer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "LayoutChecker.h"
#include "Modula3Checker.h"

namespace tessel::fuzz {
namespace {

constexpr std::size_t kStack = 2 * 1024 * 1024;
constexpr std::size_t kMaxRepeats = 10000;
constexpr std::size_t kMaxNested = 100000;  // bytes of OPEN and CLOSE, repeated

// The input as the checkers see it: nested when it has the five parts.
std::string Text(std::string_view input) {
  std::string_view parts[5];
  std::size_t from = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    std::size_t mark = input.find('\x01', from);
    if (mark == std::string_view::npos) return std::string(input);
    parts[i] = input.substr(from, mark - from);
    from = mark + 1;
  }
  parts[4] = input.substr(from);
  std::size_t pair = std::max<std::size_t>(parts[1].size() + parts[3].size(), 1);
  std::size_t repeats = std::min(kMaxRepeats, kMaxNested / pair);
  std::string text(parts[0]);
  for (std::size_t i = 0; i < repeats; ++i) text += parts[1];
  text += parts[2];
  for (std::size_t i = 0; i < repeats; ++i) text += parts[3];
  text += parts[4];
  return text;
}

std::size_t LinesOf(std::string_view text) {
  return 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A fault at a line of the text, from 1, saying on one line what is wrong.
void RequireFault(const UnitFault& fault, std::string_view text, std::string_view checker) {
  auto detail = [&] { return std::string(checker) + ": " + Excerpt(Shown(fault)); };
  Require(fault.line >= 1 && static_cast<std::size_t>(fault.line) <= LinesOf(text),
          "a fault names a line of the text", detail);
  Require(!fault.text.empty(), "a fault says what is wrong", detail);
  Require(fault.text.find('\n') == std::string::npos, "a fault is one line", detail);
}

void CheckAll(const std::string& text) {
  std::string_view unit = text;
  std::string_view interface;
  if (std::size_t nul = unit.find('\0'); nul != std::string_view::npos) {
    interface = unit.substr(nul + 1);
    unit = unit.substr(0, nul);
  }
  std::optional<UnitFault> fault = m3::CheckModula3(unit);
  if (fault) {
    Require(!fault->inInterface, "a unit checked alone has its faults in itself",
            [&] { return Excerpt(Shown(*fault)); });
    RequireFault(*fault, unit, "CheckModula3");
  }
  Require(fault || m3::ScopesOf(unit).has_value(), "a unit without a fault has its scopes");
  if (std::optional<UnitFault> layoutFault = CheckLayout(unit)) {
    RequireFault(*layoutFault, unit, "CheckLayout");
  }
  if (interface.empty()) return;
  if (std::optional<UnitFault> exported = m3::CheckModula3(unit, interface)) {
    if (exported->inInterface) {
      RequireFault(*exported, interface, "CheckModula3 of the interface");
    } else {
      RequireFault(*exported, unit, "CheckModula3 with an interface");
    }
  }
}

}  // namespace
}  // namespace tessel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessel::fuzz;
  OnSmallStack(kStack, [text = Text(BytesOf(data, size))] { CheckAll(text); });
  return 0;
}
