/*
 * Reads the build's record of its tessel runs and answers which commands concern a given file.
 * ForEventFile, ForTemplate and MakerOf all go through CommandsNearTo, which finds the JSON file
 * with NearestTo, parses it with ParseBuildCommands and keeps the result. Paths are compared as
 * text, so both sides pass through NormalPath first. Two caches carry the state, one from a
 * directory to the JSON file found for it and one from that file to its text and commands; each
 * entry ages on its own.
 */
#include "lsp/BuildCommands.h"

#include <algorithm>
#include <span>

#include "CommandLine.h"
#include "FileLayer.h"
#include "Paths.h"
#include "lsp/Protocol.h"

namespace tessel::lsp {
namespace {

constexpr std::string_view kFileName = "tessel_commands.json";

// The directory that holds the file or directory at a normal path.
std::string ParentOf(const std::string& path) {
  // "/a/b" gives "/a", "/a" gives "/", and "a" gives ".". The root is its own parent, so a walk
  // upwards has to stop there by itself.
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A member that is a list of strings; nothing where it is something else.
std::optional<std::vector<std::string>> StringsMember(const Json& json, std::string_view key) {
  // One item that is not a string spoils the whole list. An empty list is returned as such, so a
  // caller that needs an item checks for that too.
  const Json* member = Member(json, key);
  if (!member || !member->is_array()) return std::nullopt;
  std::vector<std::string> strings;
  for (const Json& item : *member) {
    if (!item.is_string()) return std::nullopt;
    strings.push_back(item.get<std::string>());
  }
  return strings;
}

// The command, or why it cannot be used.
struct Parsed {
  // Where this is empty, problem holds the reason.
  std::optional<BuildCommand> command;
  std::string problem;
};

// The directory is settled first, because the later paths are made absolute from it; the first
// fault met is the one reported.
Parsed ParseCommand(const Json& entry, const std::string& jsonDirectory) {
  std::string directory = jsonDirectory;
  if (const Json* given = Member(entry, "directory")) {
    if (!given->is_string()) return {std::nullopt, "\"directory\" is not a string"};
    directory = NormalPath(given->get<std::string>(), jsonDirectory);
  }
  std::optional<std::string> file = StringMember(entry, "file");
  if (!file) return {std::nullopt, "no \"file\" string"};
  std::optional<std::vector<std::string>> arguments = StringsMember(entry, "arguments");
  if (!arguments || arguments->empty()) {
    return {std::nullopt, "no \"arguments\" list of strings"};
  }
  // Leaving out "outputs" is allowed and means that the names are worked out; having it in another
  // form is an error.
  std::optional<std::vector<std::string>> listed;
  if (Member(entry, "outputs")) {
    listed = StringsMember(entry, "outputs");
    if (!listed) return {std::nullopt, "\"outputs\" is not a list of strings"};
  }
  CommandLine line;
  // The first argument is the program's name and is skipped; the check above ensures that there is
  // one.
  if (std::optional<UsageError> error =
          ParseCommandLine(std::span<const std::string>(*arguments).subspan(1), line)) {
    return {std::nullopt, error->message};
  }
  BuildCommand command;
  command.directory = directory;
  command.file = NormalPath(*file, directory);
  command.options.units = line.units;
  if (IsViewSet(line.units)) command.options.viewName = std::string(BaseName(line.viewFile));
  if (line.templateDir) command.options.templateDir = NormalPath(*line.templateDir, directory);
  // Without an output directory the empty path normalizes to the command's own directory.
  std::string outputDir = NormalPath(line.outputDir.value_or(""), directory);
  // Output names come from the "file" member, not from an event file named among the arguments.
  std::string algName(BaseName(command.file));
  for (const WorkListEntry& work : WorkListOf(line.units)) {
    std::string name = algName + work.OutputName(command.options.viewName.value_or(""));
    if (!listed) {
      command.outputs.push_back(JoinPath(outputDir, name));
      continue;
    }
    // Outputs are matched by their last component alone, and the last match wins. An entry without
    // a match still gets an empty string, so that outputs[i] stays the output of the i-th work
    // list entry.
    std::string output;
    for (const std::string& path : *listed) {
      if (LastComponent(path) == name) output = NormalPath(path, directory);
    }
    command.outputs.push_back(output);
  }
  return {std::move(command), ""};
}

}  // namespace

// Works on the text alone, without asking the file system. "../../x" in "d" becomes "d/../../x":
// the first ".." removes "d", the second has nothing to remove and is kept, which gives "../x".
std::string NormalPath(std::string_view path, std::string_view directory) {
  std::string whole = path.starts_with('/') ? std::string(path) : JoinPath(directory, path);
  bool absolute = whole.starts_with('/');
  std::vector<std::string_view> kept;
  std::string_view rest = whole;
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    std::string_view component = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (component.empty() || component == ".") continue;
    if (component == ".." && !kept.empty() && kept.back() != "..") {
      kept.pop_back();
    } else if (component != ".." || !absolute) {
      kept.push_back(component);  // ".." above the root is the root
    }
  }
  std::string normal = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) normal += '/';
    normal += kept[i];
  }
  return normal.empty() ? "." : normal;
}

std::vector<BuildCommand> ParseBuildCommands(std::string_view text, const std::string& path,
                                             std::vector<std::string>& problems) {
  // With exceptions turned off, text that is not JSON yields a discarded value, which is no array
  // either, so both cases meet the same message.
  Json json = Json::parse(text, nullptr, false);
  if (!json.is_array()) {
    problems.push_back("not a JSON array of commands; the default options apply");
    return {};
  }
  std::string directory = ParentOf(NormalPath(path));
  std::vector<BuildCommand> commands;
  for (std::size_t i = 0; i < json.size(); ++i) {
    Parsed parsed = ParseCommand(json[i], directory);
    if (parsed.command) {
      commands.push_back(std::move(*parsed.command));
    } else {
      problems.push_back("command " + std::to_string(i + 1) + " skipped: " + parsed.problem);
    }
  }
  return commands;
}

std::optional<std::string> BuildCommands::NearestTo(const std::string& path) {
  // A document that is no file, as an editor's unsaved buffer, is in no directory.
  if (!path.starts_with('/')) return std::nullopt;
  std::string start = ParentOf(NormalPath(path));
  // The key is the directory, so files side by side share one search. A search that found nothing
  // is kept as well.
  auto cached = nearest_.find(start);
  if (cached != nearest_.end() && !Stale(cached->second.at)) return cached->second.path;
  std::optional<std::string> found;
  for (std::string dir = start; !found; dir = ParentOf(dir)) {
    for (std::string candidate :
         {JoinPath(dir, kFileName), JoinPath(JoinPath(dir, "build"), kFileName)}) {
      if (fs_.KindOf(candidate) == PathKind::Regular) {
        found = candidate;
        break;
      }
    }
    // The root has been searched by now; going on would search it again without end.
    if (dir == "/") break;
  }
  nearest_[start] = {clock_(), found};
  return found;
}

const std::vector<BuildCommand>& BuildCommands::CommandsNearTo(const std::string& path) {
  static const std::vector<BuildCommand> kNone;
  std::optional<std::string> json = NearestTo(path);
  if (!json) return kNone;
  auto cached = read_.find(*json);
  // Settled before read_[*json] below creates the entry. An unreadable file reads as "", just like
  // the text of a new entry, and without this flag its first problem would go unreported.
  bool known = cached != read_.end();
  if (known && !Stale(cached->second.at)) return cached->second.commands;
  std::string text = ReadText(fs_, *json).value_or("");
  Read& read = read_[*json];
  // Set even if the text proves unchanged, which puts off the next read by another kFresh.
  read.at = clock_();
  // A file read again as it was is not parsed, nor reported, again.
  if (known && text == read.text) return read.commands;
  std::vector<std::string> problems;
  read.commands = ParseBuildCommands(text, *json, problems);
  read.text = std::move(text);
  for (const std::string& problem : problems) {
    fs_.Print(Stream::Err, "tessel: note: " + *json + ": " + problem + "\n");
  }
  return read.commands;
}

// The commands are copied, so the result outlives a later read or Forget. Several may match, as
// when one event file is run for different sets of units.
std::vector<BuildCommand> BuildCommands::ForEventFile(const std::string& path) {
  std::string file = NormalPath(path);
  std::vector<BuildCommand> found;
  for (const BuildCommand& command : CommandsNearTo(path)) {
    if (command.file == file) found.push_back(command);
  }
  return found;
}

std::vector<BuildCommand> BuildCommands::ForTemplate(const std::string& path) {
  std::string file = NormalPath(path);
  std::string_view name = LastComponent(file);
  std::vector<BuildCommand> found;
  for (const BuildCommand& command : CommandsNearTo(path)) {
    const std::optional<std::string>& dir = command.options.templateDir;
    // The template must lie directly in the command's directory; a command that uses the built-in
    // templates never matches.
    if (!dir || JoinPath(*dir, name) != file) continue;
    std::span<const WorkListEntry> work = WorkListOf(command.options.units);
    if (std::any_of(work.begin(), work.end(),
                    [&](const WorkListEntry& entry) { return entry.templateName == name; })) {
      found.push_back(command);
    }
  }
  return found;
}

std::optional<BuildCommands::Maker> BuildCommands::MakerOf(const std::string& path) {
  std::string file = NormalPath(path);
  for (const BuildCommand& command : CommandsNearTo(path)) {
    for (std::size_t i = 0; i < command.outputs.size(); ++i) {
      // The first command that lists the file wins. An empty output cannot match, since a normal
      // path is never empty.
      if (command.outputs[i] == file) return Maker{command, i};
    }
  }
  return std::nullopt;
}

// The next question searches, reads and parses afresh, and a problem that is still in the file is
// printed again.
void BuildCommands::Forget() {
  nearest_.clear();
  read_.clear();
}

}  // namespace tessel::lsp
