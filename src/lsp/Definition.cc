#include "lsp/Definition.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "EventFile.h"
#include "FileLayer.h"
#include "Paths.h"
#include "Template.h"
#include "lsp/Uri.h"

namespace tessel::lsp {
namespace {

// The lines of a text without their line feeds, as many as LineOrigins
// counts: the last is what follows the last line feed.
std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  for (;;) {
    std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsIdentifierChar(char c) {
  return IsLetter(c) || (c >= '0' && c <= '9');
}

// The identifier that starts at from; empty where none does.
std::string_view IdentifierAt(std::string_view line, std::size_t from) {
  std::size_t end = from;
  if (end < line.size() && IsLetter(line[end])) {
    while (end < line.size() && IsIdentifierChar(line[end])) ++end;
  }
  return line.substr(from, end - from);
}

// The name that a generated line declares, as a view into the line: a
// procedure's ("PROCEDURE Name"), or a method's ("Name (" at the line's
// start, as an object type's methods stand).
std::optional<std::string_view> DeclaredName(std::string_view line) {
  std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view first = IdentifierAt(line, at);
  if (first.empty()) return std::nullopt;
  std::size_t next = line.find_first_not_of(" \t", at + first.size());
  if (next == std::string_view::npos) return std::nullopt;
  if (first == "PROCEDURE") {
    std::string_view name = IdentifierAt(line, next);
    if (next == at + first.size() || name.empty()) return std::nullopt;
    return name;
  }
  if (line[next] != '(') return std::nullopt;
  return first;
}

// Of the lines, the n-th (from 0) that declares name: the name in it.
std::optional<std::string_view> NthDeclaration(const std::vector<std::string_view>& lines,
                                               std::string_view name, std::size_t n) {
  for (std::string_view line : lines) {
    std::optional<std::string_view> declared = DeclaredName(line);
    if (declared == name && n-- == 0) return declared;
  }
  return std::nullopt;
}

// The place of the bytes from `from` to `to` in the text of the file at path.
Json LocationJson(const std::string& path, const LineMap& lines, std::size_t from, std::size_t to) {
  return {{"uri", UriOf(path)},
          {"range",
           {{"start", ToJson(lines.PositionAt(from))}, {"end", ToJson(lines.PositionAt(to))}}}};
}

// Where a view into a text starts in it.
std::size_t OffsetIn(std::string_view text, std::string_view part) {
  return static_cast<std::size_t>(part.data() - text.data());
}

struct Expansion {
  std::string text;
  Template::LineOrigins origins;
  Template::LineEvents events;
};

// The unit that the template makes of the event file in the run; nothing
// where the expansion stops.
std::optional<Expansion> Expanded(const EventFile& model, const BuildCommand& run,
                                  std::string_view templateText) {
  std::optional<std::string_view> view;
  if (run.options.viewName) view = *run.options.viewName;
  MemoryWriter out;
  Expansion expansion;
  if (Template::Generate(model, BaseName(run.file), view, templateText, out, nullptr,
                         expansion.origins, expansion.events) != Template::Result::Done) {
    return std::nullopt;
  }
  expansion.text = out.text();
  return expansion;
}

// A run of the event file without a build: its units in its own directory.
BuildCommand RunBeside(const std::string& file, UnitSet units, std::optional<std::string> view) {
  BuildCommand run;
  run.directory = DirectoryOf(file);
  run.file = file;
  run.options.units = units;
  run.options.viewName = view;
  for (const WorkListEntry& entry : WorkListOf(units)) {
    run.outputs.push_back(
        JoinPath(run.directory, std::string(BaseName(file)) + entry.OutputName(view.value_or(""))));
  }
  return run;
}

// The build's runs of the event file, or the default run beside it.
std::vector<BuildCommand> RunsOf(Session& session, const std::string& path) {
  std::vector<BuildCommand> runs = session.builds().ForEventFile(path);
  if (runs.empty()) runs.push_back(RunBeside(path, UnitSet::Default, std::nullopt));
  return runs;
}

// The run that makes the unit at path: the build's, or else that of an event
// file beside the unit whose name and a work list's output name make the
// unit's, in the order of the sets and their lists.
std::optional<BuildCommands::Maker> MakerOf(Session& session, const std::string& path) {
  if (std::optional<BuildCommands::Maker> maker = session.builds().MakerOf(path)) return maker;
  std::string_view name = LastComponent(path);
  for (UnitSet units : kUnitSets) {
    std::span<const WorkListEntry> work = WorkListOf(units);
    for (std::size_t i = 0; i < work.size(); ++i) {
      std::string suffix = work[i].OutputName("");
      if (!name.ends_with(suffix)) continue;
      std::string_view stem = name.substr(0, name.size() - suffix.size());
      // A view's units have the view's name between the algorithm's and the suffix.
      for (std::size_t k = 1; k <= stem.size(); ++k) {
        if (IsViewSet(units) == (k == stem.size())) continue;
        std::string file = JoinPath(DirectoryOf(path), std::string(stem.substr(0, k)) + ".evt");
        if (session.fs().KindOf(file) != PathKind::Regular) continue;
        std::optional<std::string> view;
        if (IsViewSet(units)) view = std::string(stem.substr(k));
        return BuildCommands::Maker{RunBeside(file, units, view), i};
      }
    }
  }
  return std::nullopt;
}

// The text of a file as the editor has it open, or else on disk.
std::optional<std::string> TextOf(Session& session, const std::string& path) {
  if (const Document* open = session.documents().Find(UriOf(path))) return open->text;
  return ReadText(session.fs(), path);
}

// The event whose name or argument's name the offset is in or just after.
std::optional<std::uint32_t> EventAt(const EventFile& model, std::size_t offset) {
  auto covers = [&](EventFile::TextRef name) {
    return name.at() <= offset && offset <= name.at() + name.size();
  };
  for (std::uint32_t i = 0; i < model.events.size(); ++i) {
    const EventFile::Event& event = model.events[i];
    if (covers(event.name)) return i;
    for (const EventFile::EventArg& arg : model.ArgsOf(event)) {
      if (covers(arg.name)) return i;
    }
  }
  return std::nullopt;
}

// The names that the event's passes declare in the unit, found in the file
// on disk: the n-th line that declares a name in the unit is the n-th that
// declares it there, so that a unit made from an older text still leads to
// its declaration, and one that lacks it leads nowhere.
void AddDeclarations(const Expansion& unit, const EventFile& model, std::uint32_t event,
                     const std::string& path, std::string_view disk, Json& locations) {
  std::string_view eventName = model.View(model.events[event].name);
  std::vector<std::string_view> made = LinesOf(unit.text);
  std::vector<std::string_view> found;
  LineMap lines(disk);
  for (std::size_t k = 0; k < made.size(); ++k) {
    if (unit.events[k] != event) continue;
    std::optional<std::string_view> declared = DeclaredName(made[k]);
    if (!declared || declared->find(eventName) == std::string_view::npos) continue;
    std::size_t before = 0;
    for (std::size_t j = 0; j < k; ++j) before += DeclaredName(made[j]) == declared;
    if (found.empty()) found = LinesOf(disk);
    std::optional<std::string_view> there = NthDeclaration(found, *declared, before);
    if (!there) continue;
    std::size_t from = OffsetIn(disk, *there);
    Json location = LocationJson(path, lines, from, from + there->size());
    if (std::find(locations.begin(), locations.end(), location) == locations.end()) {
      locations.push_back(std::move(location));
    }
  }
}

Json FromEvent(Session& session, const std::string& path, const EventFile& model,
               std::uint32_t event) {
  Json locations = Json::array();
  for (const BuildCommand& run : RunsOf(session, path)) {
    std::span<const WorkListEntry> work = WorkListOf(run.options.units);
    for (std::size_t i = 0; i < work.size(); ++i) {
      const std::string& output = run.outputs[i];
      if (output.empty()) continue;
      std::optional<std::string> disk = ReadText(session.fs(), output);
      if (!disk) continue;
      std::optional<std::string> templateText = TemplateText(
          std::string(work[i].templateName), run.options, session.fs(), session.builtins());
      if (!templateText) continue;
      if (std::optional<Expansion> unit = Expanded(model, run, *templateText)) {
        AddDeclarations(*unit, model, event, output, *disk, locations);
      }
    }
  }
  return locations;
}

// The line of the unit that the editor shows at line `at`: the same line,
// or where the unit on disk is not what the event file makes now, the
// nearest line of the same text.
std::optional<std::size_t> MatchingLine(const std::vector<std::string_view>& made,
                                        std::string_view shown, std::size_t at) {
  if (at < made.size() && made[at] == shown) return at;
  for (std::size_t d = 1; d <= std::max(at, made.size()); ++d) {
    if (at >= d && at - d < made.size() && made[at - d] == shown) return at - d;
    if (at + d < made.size() && made[at + d] == shown) return at + d;
  }
  return std::nullopt;
}

Json FromUnit(Session& session, const Session::OpenDocument& open, Utf16Position position) {
  Json locations = Json::array();
  std::optional<BuildCommands::Maker> maker = MakerOf(session, open.path);
  if (!maker) return locations;
  const BuildCommand& run = maker->command;
  const WorkListEntry& entry = WorkListOf(run.options.units)[maker->entry];
  std::optional<std::string> eventText = TextOf(session, run.file);
  std::optional<std::string> templateText =
      TemplateText(std::string(entry.templateName), run.options, session.fs(), session.builtins());
  EventFile model;
  if (!eventText || !templateText || EventFile::Parse(*MemoryReader(*eventText), model)) {
    return locations;
  }
  std::optional<Expansion> unit = Expanded(model, run, *templateText);
  std::vector<std::string_view> shown = LinesOf(open.document.text);
  if (!unit || position.line < 0 || static_cast<std::size_t>(position.line) >= shown.size()) {
    return locations;
  }
  auto at = static_cast<std::size_t>(position.line);
  std::optional<std::size_t> line = MatchingLine(LinesOf(unit->text), shown[at], at);
  if (!line) return locations;
  // A built-in template has no file to show.
  if (run.options.templateDir) {
    std::vector<std::string_view> templateLines = LinesOf(*templateText);
    std::string_view origin =
        templateLines[std::min(unit->origins[*line], templateLines.size()) - 1];
    std::size_t from = OffsetIn(*templateText, origin);
    locations.push_back(LocationJson(JoinPath(*run.options.templateDir, entry.templateName),
                                     LineMap(*templateText), from, from + origin.size()));
  }
  LineMap eventLines(model.Text());
  std::uint32_t event = unit->events[*line];
  if (event == Template::kNoEvent) {
    locations.push_back(LocationJson(run.file, eventLines, 0, 0));
  } else {
    EventFile::TextRef name = model.events[event].name;
    locations.push_back(LocationJson(run.file, eventLines, name.at(), name.at() + name.size()));
  }
  return locations;
}

}  // namespace

Json Definition(Session& session, const Json& params) {
  Session::OpenDocument open = session.DocumentOf(params);
  Utf16Position position = Session::PositionOf(params);
  if (KindOf(open.path, open.document.text) != DocumentKind::EventFile) {
    return FromUnit(session, open, position);
  }
  EventFile model;
  if (EventFile::Parse(*MemoryReader(open.document.text), model)) return Json::array();
  std::optional<std::uint32_t> event =
      EventAt(model, LineMap(open.document.text).OffsetOf(position));
  return event ? FromEvent(session, open.path, model, *event) : Json::array();
}

}  // namespace tessel::lsp
