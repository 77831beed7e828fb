/*
 * Turns the argument list into a CommandLine, or into a UsageError that says why it cannot.
 * ParseCommandLine walks the arguments once: it looks each one up in kOptions, settles its value,
 * and has Apply store the result in the field for that option. Arguments that are not options
 * collect as input files. Conflict then looks at the finished result for combinations that cannot
 * run together. The first error ends the parse, so at most one is reported. The help text at the
 * end is a separate literal, not built from the tables.
 */
#include "CommandLine.h"

#include <utility>

#include "Quoting.h"

namespace tessel {
namespace {

// Ties a row of kOptions to its case in Apply, so a new option needs an enumerator, a row and a
// case. Spellings that mean the same share one enumerator, as -h and --help do.
enum class Option {
  Templates,
  ThreeD,
  Parlo,
  Parlo3D,
  Lineo,
  Werror,
  OutputDir,
  Depfile,
  ListOutputs,
  DumpTemplates,
  Verify,
  Check,
  WriteIfChanged,
  LanguageServer,
  DiagnosticsFormat,
  DiagnosticsFile,
  Caret,
  NoCaret,
  Fix,
  Help,
  Version
};

struct OptionRow {
  // Includes the dashes and is compared whole and with case, so no abbreviation matches.
  std::string_view spelling;
  Option option;
  std::string_view value;  // what the missing-value message calls it; empty: takes none
  bool original;           // one of the first five, whose messages go to standard output
};

// The single-dash options are matched as whole arguments only, as they always
// were; the "--" ones also take their value as "--name=VALUE".
constexpr OptionRow kOptions[] = {
    {"-templates", Option::Templates, "directory", true},
    {"-3D", Option::ThreeD, "", true},
    {"-Parlo", Option::Parlo, "file", true},
    {"-Parlo3D", Option::Parlo3D, "file", true},
    {"-Lineo", Option::Lineo, "file", true},
    {"-Werror", Option::Werror, "", false},
    {"--dump-templates", Option::DumpTemplates, "directory", false},
    {"--verify", Option::Verify, "", false},
    {"--check", Option::Check, "", false},
    {"--write-if-changed", Option::WriteIfChanged, "", false},
    {"--lsp", Option::LanguageServer, "", false},
    {"--fix", Option::Fix, "", false},
    {"-h", Option::Help, "", false},
    {"--help", Option::Help, "", false},
    {"--version", Option::Version, "", false},
    {"-o", Option::OutputDir, "directory", false},
    {"--output-dir", Option::OutputDir, "directory", false},
    {"--depfile", Option::Depfile, "file", false},
    {"--list-outputs", Option::ListOutputs, "", false},
    {"--diagnostics-format", Option::DiagnosticsFormat, "format", false},
    {"--diagnostics-file", Option::DiagnosticsFile, "file", false},
    {"--caret", Option::Caret, "", false},
    {"--no-caret", Option::NoCaret, "", false},
};

struct FormatRow {
  std::string_view name;
  DiagnosticsFormat format;
};

// Read in both directions: FormatNamed goes from name to format and NameOf back again. The error
// texts and kUsage spell these names out themselves and must be changed along with the table.
constexpr FormatRow kFormats[] = {
    {"text", DiagnosticsFormat::Text},
    {"json", DiagnosticsFormat::Json},
    {"sarif", DiagnosticsFormat::Sarif},
};

// Returns a pointer into the constant table, valid for the whole run, or null when no row has this
// spelling. The caller decides whether null means an error or an input file.
const OptionRow* FindOption(std::string_view spelling) {
  for (const OptionRow& row : kOptions) {
    if (row.spelling == spelling) return &row;
  }
  return nullptr;
}

std::optional<DiagnosticsFormat> FormatNamed(std::string_view name) {
  for (const FormatRow& row : kFormats) {
    if (row.name == name) return row.format;
  }
  return std::nullopt;
}

std::string_view NameOf(DiagnosticsFormat format) {
  for (const FormatRow& row : kFormats) {
    if (row.format == format) return row.name;
  }
  return "";
}

// Stores one option that ParseCommandLine has already checked; nothing here can report an error.
// Cases that return are finished, while the three that break share the last statement, which keeps
// their FILE in viewFile. An enumerator without a case would also drop out of the switch and
// overwrite viewFile. A repeated option simply overwrites what the earlier one stored.
void Apply(Option option, std::string value, CommandLine& line) {
  switch (option) {
    case Option::Templates: line.templateDir = std::move(value); return;
    case Option::ThreeD: line.units = UnitSet::ThreeD; return;
    case Option::Parlo: line.units = UnitSet::Parlo; break;
    case Option::Parlo3D: line.units = UnitSet::Parlo3D; break;
    case Option::Lineo: line.units = UnitSet::Lineo; break;
    case Option::Werror: line.warningsAreErrors = true; return;
    case Option::DumpTemplates: line.dumpDir = std::move(value); return;
    case Option::Verify: line.verify = true; return;
    case Option::Check: line.checkOnly = true; return;
    case Option::WriteIfChanged: line.writeIfChanged = true; return;
    case Option::LanguageServer: line.languageServer = true; return;
    case Option::Fix: line.fix = true; return;
    case Option::Help: line.help = true; return;
    case Option::Version: line.version = true; return;
    case Option::OutputDir: line.outputDir = std::move(value); return;
    case Option::Depfile: line.depfile = std::move(value); return;
    case Option::ListOutputs: line.listOutputs = true; return;
    case Option::DiagnosticsFormat:
      // ParseCommandLine refuses unknown names before it calls Apply, so the fallback to Text is
      // not reached from there.
      line.diagnosticsFormat = FormatNamed(value).value_or(DiagnosticsFormat::Text);
      return;
    case Option::DiagnosticsFile: line.diagnosticsFile = std::move(value); return;
    case Option::Caret: line.carets = true; return;
    case Option::NoCaret: line.carets = false; return;
  }
  line.viewFile = std::move(value);
}

// The true is the flag that the missing-value error sets from !row->original, so these errors are
// marked like those of the options that are not among the first five.
UsageError NewError(std::string message) {
  return {std::move(message), true};
}

// What the options ask for together that no run can do.
std::optional<UsageError> Conflict(const CommandLine& line) {
  std::string format = "--diagnostics-format=" + std::string(NameOf(line.diagnosticsFormat));
  if (line.diagnosticsFormat == DiagnosticsFormat::Text) {
    if (!line.diagnosticsFile) return std::nullopt;
    return NewError(
        "--diagnostics-file takes the data of --diagnostics-format=json or sarif; add one of "
        "them");
  }
  // With a file to take the json or sarif, standard output stays free for the lists below.
  if (line.diagnosticsFile) return std::nullopt;
  // has_value() makes both pairs the same type, a bool and a C string, which the braced list needs
  // to be deduced. If both options were given, the message names --list-outputs.
  for (auto [wanted, option] : {std::pair{line.listOutputs, "--list-outputs"},
                                std::pair{line.dumpDir.has_value(), "--dump-templates"}}) {
    if (wanted) {
      return NewError(format + " and " + option +
                      " both write to standard output; send the diagnostics to a file with "
                      "--diagnostics-file FILE");
    }
  }
  return std::nullopt;
}

}  // namespace

// Every element of args is read as an argument, the first included, so the program's name must not
// be among them. An empty result means success. After an error, line still holds whatever the
// arguments before it had set.
std::optional<UsageError> ParseCommandLine(std::span<const std::string> args, CommandLine& line) {
  line = CommandLine{};
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded) {
      line.inputFiles.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      // The index in inputFiles of the first name after "--": for "a.evt -- -b" it is 1, the place
      // of "-b". A second "--" is itself an input file, because optionsEnded is tested first.
      line.firstAfterEndOfOptions = line.inputFiles.size();
      continue;
    }
    bool isLong = arg.starts_with("--");
    // Only a "--" argument is split, at its first "=": "--depfile=a=b" gives the name "--depfile"
    // and the value "a=b". Otherwise equals stays npos, and substr then takes the whole argument
    // as the name.
    std::size_t equals = isLong ? arg.find('=') : std::string::npos;
    std::string_view name = std::string_view(arg).substr(0, equals);
    const OptionRow* row = FindOption(name);
    if (!row) {
      if (isLong) {
        return NewError("unknown option \"" + std::string(name) +
                        "\"; tessel --help lists the options");
      }
      // An unknown argument with a single dash or none is an input file, not an error, so "-o=out"
      // lands here too.
      line.inputFiles.push_back(arg);
      continue;
    }
    std::string value;
    if (equals != std::string::npos) {
      // Tests for the "=", not for text after it, so "--check=" is refused as well.
      if (row->value.empty())
        return NewError("option \"" + std::string(name) + "\" takes no value");
      value = arg.substr(equals + 1);
    } else if (!row->value.empty()) {
      if (i + 1 == args.size()) {
        std::string message = "missing " + std::string(row->value) + " after \"" + arg + "\"";
        return UsageError{std::move(message), !row->original};
      }
      // The next argument is taken whatever it looks like: "--depfile --verify" names a file
      // "--verify". The increment keeps the loop from reading it again; arg still refers to the
      // option itself.
      value = args[++i];
    }
    // An empty name would be found only once everything else was written.
    if (value.empty() && (row->option == Option::Depfile || row->option == Option::DumpTemplates ||
                          row->option == Option::DiagnosticsFile)) {
      return NewError("empty " + std::string(row->value) + " name after \"" + std::string(name) +
                      "\"");
    }
    // An empty format name, as in "--diagnostics-format=", matches no row and is refused here too.
    if (row->option == Option::DiagnosticsFormat && !FormatNamed(value)) {
      return NewError("unknown diagnostics format " + QuotedForMessage(value) +
                      "; the formats are text, json and sarif");
    }
    Apply(row->option, std::move(value), line);
  }
  // Checked only after the last argument, so the order of the options does not matter and only the
  // final value of a repeated one counts.
  return Conflict(line);
}

// Written by hand, so a new row in kOptions needs its lines here as well. The unknown-option error
// sends the user to this text.
const std::string_view kUsage =
    "Usage: tessel [OPTION]... EVENT-FILE...\n"
    "  or:  tessel --dump-templates DIR\n"
    "Writes the Modula-3 units and form layouts of an animated algorithm from each\n"
    "event definition file (EVENT-FILE, or EVENT-FILE.evt when it has no extension).\n"
    "\n"
    "Units (the last of these options given applies):\n"
    "  -3D              the 3-D set: 3-D interesting events and the 3-D view class\n"
    "  -Parlo FILE      only a view scripted in Parlo, named after FILE\n"
    "  -Parlo3D FILE    only a 3-D view scripted in Parlo, named after FILE\n"
    "  -Lineo FILE      only a view drawn by the Lineo editor, named after FILE\n"
    "\n"
    "Options:\n"
    "  -templates DIR   read every template from DIR instead of the built-in ones\n"
    "  -Werror          treat warnings as errors: stop before writing any file\n"
    "  --dump-templates DIR\n"
    "                   write the 22 built-in templates into DIR, made if missing,\n"
    "                   and list them; nothing is written if any of them exists\n"
    "  --verify         check each unit written for Modula-3 or layout syntax, and\n"
    "                   report each fault with the template line it came from\n"
    "  --check          read, check and warn, and write nothing; with --verify, the\n"
    "                   units are made in memory and checked\n"
    "  --lsp            serve editors as a language server, over standard input\n"
    "                   and output, until the editor says exit\n"
    "  --fix            make in each event file the fixes that its warnings propose,\n"
    "                   then check it again and run as usual; with --check, only\n"
    "                   the event files are written\n"
    "  -h, --help       print this summary and exit\n"
    "  --version        print the version and exit\n"
    "  --               end the options: every later argument is an event file\n"
    "\n"
    "For builds:\n"
    "  -o, --output-dir DIR\n"
    "                   write the output files into DIR, which must exist\n"
    "  --depfile FILE   after a successful run, write FILE: a make rule whose\n"
    "                   targets are the outputs and whose prerequisites are the\n"
    "                   event files and the templates read from -templates DIR\n"
    "  --write-if-changed\n"
    "                   leave an output alone, time stamp and all, when its new\n"
    "                   text is the same as the file's\n"
    "  --list-outputs   print the output files' names, one a line, and write\n"
    "                   nothing (no depfile either); no event file is read\n"
    "\n"
    "Diagnostics (errors, warnings and hints that point into a file):\n"
    "  --diagnostics-format FORMAT\n"
    "                   write them as text (the default), as json, one object a\n"
    "                   line, or as sarif, one SARIF 2.1.0 log at the end; with\n"
    "                   json or sarif, every other message goes to standard error\n"
    "  --diagnostics-file FILE\n"
    "                   write the json or sarif into FILE, not to standard output\n"
    "  --caret          show the source line with a caret under the place of each\n"
    "                   error and warning, as where standard error is a terminal\n"
    "  --no-caret       show no caret, also on a terminal\n"
    "\n"
    "Exit status: 0 when every output was written and closed, 1 otherwise.\n";

}  // namespace tessel
