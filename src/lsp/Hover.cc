#include "lsp/Hover.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "Directives.h"
#include "EventFile.h"
#include "FileLayer.h"
#include "Paths.h"
#include "Template.h"
#include "lsp/DirectiveHelp.h"
#include "lsp/Parsed.h"

namespace tessel::lsp {
namespace {

// The most lines shown of what one unit writes for an event.
constexpr std::size_t kLinesPerUnit = 4;

struct Hovered {
  std::size_t from, to;  // the token's bytes
  std::string markdown;
};

bool Covers(std::size_t from, std::size_t size, std::size_t cursor) {
  return from <= cursor && cursor < from + size;
}

// The file with its imports and ALGDATA section, and the one event or none;
// the imports and the section are views into the file's, which must outlive
// it, the event's texts copies.
EventFile Alone(const EventFile& file, const EventFile::Event* event) {
  EventFile alone;
  alone.imports = file.imports;
  alone.algData = file.algData;
  if (!event) return alone;
  auto keep = [&](EventFile::TextRef text) { return alone.Keep(file.View(text)); };
  std::span<const EventFile::EventArg> args = file.ArgsOf(*event);
  EventFile::Event copy = *event;
  copy.name = keep(event->name);
  copy.firstArg = 0;
  alone.events.push_back(copy);
  if (args.empty()) return alone;
  std::uint32_t first = args.front().group;
  for (const EventFile::EventArg& arg : args)
    alone.args.push_back({keep(arg.name), arg.group - first, arg.line});
  for (std::uint32_t g = first; g <= args.back().group; ++g) {
    const EventFile::ArgGroup& group = file.groups[g];
    alone.groups.push_back({group.mode, keep(group.type), keep(group.printProc)});
  }
  return alone;
}

struct Expansion {
  std::string text;
  Template::LineOrigins origins;
};

std::optional<Expansion> Expand(const EventFile& file, std::string_view algName,
                                const RunOptions& options, std::string_view templateText) {
  MemoryWriter out;
  Expansion expansion;
  std::optional<std::string_view> viewName;
  if (options.viewName) viewName = *options.viewName;
  if (Template::Generate(file, algName, viewName, templateText, out, nullptr, &expansion.origins) !=
      Template::Result::Done) {
    return std::nullopt;
  }
  expansion.text = out.text();
  return expansion;
}

// What the event's passes of the template's loops write that names it: the
// lines of the expansion over the event alone from template lines that the
// expansion over no event never reaches, and that hold the event's name.
// They keep their indentation less what they all have.
std::vector<std::string_view> LinesFor(std::string_view event, const Expansion& withEvent,
                                       const Expansion& without) {
  std::set<std::size_t> reached(without.origins.begin(), without.origins.end());
  std::vector<std::string_view> lines;
  std::string_view text = withEvent.text;
  for (std::size_t i = 0, at = 0; at < text.size(); ++i) {
    std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!reached.count(withEvent.origins[i]) && line.find(event) != line.npos)
      lines.push_back(line);
  }
  std::size_t indent = std::string_view::npos;
  for (std::string_view line : lines) indent = std::min(indent, line.find_first_not_of(' '));
  for (std::string_view& line : lines) line.remove_prefix(std::min(indent, line.size()));
  return lines;
}

std::string EventMarkdown(Session& session, const Session::OpenDocument& open,
                          const EventFile& file, const EventFile::Event& event) {
  std::string markdown = std::string(kEventStyles[StyleOf(event.style)].word) + " event `" +
                         std::string(file.View(event.name)) + "`, priority " + event.priority +
                         "\n";
  RunOptions options = session.OptionsFor(open.path);
  std::string algName(BaseName(open.path));
  EventFile alone = Alone(file, &event), none = Alone(file, nullptr);
  for (const WorkListEntry& entry : WorkListOf(options.units)) {
    std::optional<std::string> text =
        TemplateText(std::string(entry.templateName), options, session.fs(), session.builtins());
    if (!text) continue;
    std::optional<Expansion> withEvent = Expand(alone, algName, options, *text);
    std::optional<Expansion> without = Expand(none, algName, options, *text);
    if (!withEvent || !without) continue;
    std::vector<std::string_view> lines = LinesFor(file.View(event.name), *withEvent, *without);
    if (lines.empty()) continue;
    markdown += "\n`" + algName + entry.OutputName(options.viewName.value_or("")) + "`\n```\n";
    for (std::size_t i = 0; i < std::min(lines.size(), kLinesPerUnit); ++i) {
      (markdown += lines[i]) += '\n';
    }
    if (lines.size() > kLinesPerUnit) markdown += "...\n";
    markdown += "```\n";
  }
  return markdown;
}

std::string ArgumentMarkdown(const EventFile& file, const EventFile::Event& event,
                             const EventFile::EventArg& arg) {
  const EventFile::ArgGroup& group = file.GroupOf(arg);
  std::string markdown = "`";
  if (group.mode == ArgMode::Readonly) markdown += "READONLY ";
  markdown += std::string(file.View(arg.name)) + ": " + std::string(file.View(group.type)) +
              "`, an argument of `" + std::string(file.View(event.name)) + "`\n\n";
  if (group.printProc.size() == 0) {
    return markdown + "printed as it is: `[ ]` names no print procedure\n";
  }
  markdown += "printed with `" + std::string(file.View(group.printProc)) + "`";
  if (TakesDefault(file, group)) {
    markdown += ", the default print procedure of `" + std::string(file.View(group.type)) + "`";
  }
  return markdown + "\n";
}

std::optional<Hovered> OnEventFile(Session& session, const Session::OpenDocument& open,
                                   std::size_t cursor) {
  std::optional<EventFile> file = Parsed(open.document.text);
  if (!file) return std::nullopt;
  for (const EventFile::Event& event : file->events) {
    if (Covers(event.name.at(), event.name.size(), cursor)) {
      return Hovered{event.name.at(), event.name.at() + event.name.size(),
                     EventMarkdown(session, open, *file, event)};
    }
    for (const EventFile::EventArg& arg : file->ArgsOf(event)) {
      if (Covers(arg.name.at(), arg.name.size(), cursor)) {
        return Hovered{arg.name.at(), arg.name.at() + arg.name.size(),
                       ArgumentMarkdown(*file, event, arg)};
      }
    }
  }
  return std::nullopt;
}

Hovered DirectiveHover(std::size_t at, const Template::Directive& d) {
  std::string markdown = "`";
  markdown.append(d.marker).append("`, a ");
  markdown.append(d.atLineStart ? "line directive" : "placeholder").append("\n\n");
  markdown.append(HelpOf(d.kind)).append("\n");
  return {at, at + d.marker.size(), std::move(markdown)};
}

// A line that begins with a line directive is that directive, the rest of it
// a comment; elsewhere a placeholder stands wherever its marker does. The
// directives are tried in their order, as the expander tries them.
std::optional<Hovered> OnTemplate(std::string_view text, std::size_t cursor) {
  std::size_t lineStart = cursor == 0 ? 0 : text.rfind('\n', cursor - 1) + 1;
  std::string_view line = text.substr(lineStart, text.find('\n', lineStart) - lineStart);
  for (const Template::Directive& d : Template::kDirectives) {
    if (!d.atLineStart || !line.starts_with(d.marker)) continue;
    if (!Covers(lineStart, d.marker.size(), cursor)) return std::nullopt;
    return DirectiveHover(lineStart, d);
  }
  for (std::size_t hash = line.find('#'); hash != line.npos; hash = line.find('#', hash + 1)) {
    for (const Template::Directive& d : Template::kDirectives) {
      if (d.atLineStart || !line.substr(hash).starts_with(d.marker)) continue;
      if (Covers(lineStart + hash, d.marker.size(), cursor))
        return DirectiveHover(lineStart + hash, d);
    }
  }
  return std::nullopt;
}

}  // namespace

Json Hover(Session& session, const Json& params) {
  Session::Cursor at = session.CursorOf(params);
  const std::string& text = at.open.document.text;
  std::optional<Hovered> hovered;
  switch (KindOf(at.open.path, text)) {
    case DocumentKind::EventFile: hovered = OnEventFile(session, at.open, at.offset); break;
    case DocumentKind::Template: hovered = OnTemplate(text, at.offset); break;
    case DocumentKind::Other: break;
  }
  if (!hovered) return nullptr;
  return {{"contents", {{"kind", "markdown"}, {"value", hovered->markdown}}},
          {"range",
           {{"start", ToJson(at.lines.PositionAt(hovered->from))},
            {"end", ToJson(at.lines.PositionAt(hovered->to))}}}};
}

}  // namespace tessel::lsp
