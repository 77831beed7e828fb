#include "TemplateCompiler.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CompiledTemplate.h"
#include "Directives.h"
#include "TemplateCut.h"
#include "TemplateOutput.h"
#include "TemplatePlaces.h"

namespace tessel::Template {
namespace {

// The template as its compiled code walks it, built from the cutter's steps.
struct Node {
  enum class Type { Text, SlowText, Placeholder, EventLoop, ArgLoop, Separator };
  Type type;
  std::size_t at;          // of a run, or of a directive's "#"
  std::size_t length = 0;  // of a run
  Kind kind = Kind::AlgName;
  std::vector<Node> body;  // of a loop
};

using Nodes = std::vector<Node>;

// Where the nodes being read stand.
enum class Level { Top, EventLoop, ArgLoop };

// The nodes of a template. A directive where the interpreter faults on
// reaching it is refused, in the interpreter's words, and so are the two
// things that it expands in ways of its own: a "#|" outside an argument loop
// and a loop that is never closed. The built-in templates have none.
class Reader {
 public:
  Reader(std::string_view name, std::string_view t) : name_(name), t_(t), steps_(Cut(t, true)) {}

  Nodes Read() {
    std::size_t i = 0;
    return Body(i, Level::Top, nullptr);
  }

 private:
  // The nodes from step i to the "#}" that ends the loop of opener, or to the
  // end; i is left at the step of that "#}".
  Nodes Body(std::size_t& i, Level level, const Step* opener) {
    Nodes nodes;
    for (;; ++i) {
      const Step& step = steps_[i];
      std::size_t start = static_cast<std::size_t>(step.run - t_.data());
      if (step.length > 0) {
        Node::Type type = step.fast ? Node::Type::Text : Node::Type::SlowText;
        nodes.push_back({type, start, step.length, Kind::AlgName, {}});
      }
      std::size_t at = start + step.length;
      if (step.ends) {
        if (opener) Refuse(AtOf(*opener), Quoted(MarkerOf(opener->kind)) + " is never closed");
        return nodes;
      }
      if (step.kind == Kind::Close) {
        if (!opener) Refuse(at, NoLoopOpen());
        return nodes;
      }
      if (IsOpener(step.kind)) {
        nodes.push_back(Loop(i, level, opener));
        continue;
      }
      Needs needs = NeedsOf(step.kind);
      if ((needs == Needs::Event && level == Level::Top) ||
          (needs == Needs::Argument && level != Level::ArgLoop)) {
        Refuse(at, Outside(step.kind));
      }
      Node::Type type =
          step.kind == Kind::Separator ? Node::Type::Separator : Node::Type::Placeholder;
      nodes.push_back({type, at, 0, step.kind, {}});
    }
  }

  // The loop whose opener is step i, which stands in the loop of outer.
  Node Loop(std::size_t& i, Level level, const Step* outer) {
    const Step& opener = steps_[i];
    std::size_t at = AtOf(opener);
    if (level == Level::ArgLoop) Refuse(at, InArgumentLoop(opener.kind, LineOf(t_, AtOf(*outer))));
    if (level == Level::EventLoop && opener.kind != Kind::Open) {
      Refuse(at, InEventLoop(opener.kind, LineOf(t_, AtOf(*outer))));
    }
    bool events = level == Level::Top;
    Node loop{events ? Node::Type::EventLoop : Node::Type::ArgLoop, at, 0, opener.kind, {}};
    ++i;
    loop.body = Body(i, events ? Level::EventLoop : Level::ArgLoop, &opener);
    return loop;
  }

  std::size_t AtOf(const Step& step) const {
    return static_cast<std::size_t>(step.run + step.length - t_.data());
  }

  [[noreturn]] void Refuse(std::size_t at, std::string reason) const {
    throw CompileError{std::string(name_), LineOf(t_, at), std::move(reason)};
  }

  std::string_view name_;
  std::string_view t_;
  std::vector<Step> steps_;
};

// Adds what nodes write at most, once per pass of an event or, in an
// argument loop, once per argument, to bound; false where that is not known.
bool AddBound(const Nodes& nodes, bool perArg, Bound& bound) {
  for (const Node& node : nodes) {
    switch (node.type) {
      case Node::Type::Text: (perArg ? bound.perArg : bound.once) += node.length; break;
      case Node::Type::SlowText:
      case Node::Type::EventLoop: return false;
      case Node::Type::Placeholder: {
        std::optional<Most> most = MostWritten(node.kind);
        // One that writes per argument, in an argument loop, would write
        // per argument squared.
        if (!most || (perArg && most->perArg > 0)) return false;
        (perArg ? bound.perArg : bound.once) += most->once;
        (perArg ? bound.algNamesPerArg : bound.algNames) += most->algNames;
        bound.perArg += most->perArg;
        break;
      }
      case Node::Type::ArgLoop:
        if (!AddBound(node.body, true, bound)) return false;
        break;
      case Node::Type::Separator: break;
    }
  }
  return true;
}

std::string Number(std::size_t n) {
  return std::to_string(n);
}

// Writes the C++ of one template: its passes' functions, then its own.
class Emitter {
 public:
  Emitter(std::string_view name, std::string_view function, std::string_view t)
      : name_(name), function_(function), t_(t) {}

  std::string Emit(const Nodes& nodes) {
    std::string body = Statements(nodes, "Room::Checked", "nullptr", "nullptr", 1);
    return passes_ + "// " + std::string(name_) + "\nvoid " + std::string(function_) +
           "(Compiled& x) {\n  Compiled::Pen pen(x.out);\n" + body + "  x.End(pen);\n}\n\n";
  }

 private:
  std::string Statements(const Nodes& nodes, const std::string& room, const std::string& event,
                         const std::string& arg, int depth) {
    std::string indent(2 * static_cast<std::size_t>(depth), ' ');
    std::string code;
    for (const Node& node : nodes) {
      switch (node.type) {
        case Node::Type::Text:
          code += indent + "x.Text<" + room + ">(pen, " + Run(node) + ");\n";
          break;
        case Node::Type::SlowText: code += indent + "x.SlowText(pen, " + Run(node) + ");\n"; break;
        case Node::Type::Placeholder:
          code += indent + "x.Place<" + KindNamed(node.kind) + ", " + room + ">(pen, " +
                  Number(node.at) + ", " + event + ", " + arg + ");\n";
          break;
        case Node::Type::EventLoop: code += EventLoop(node, indent); break;
        case Node::Type::ArgLoop:
          code += indent + "for (std::span<const EventArg> args = x.ArgsOf(e); " +
                  "[[maybe_unused]] const EventArg& a : args) {\n" +
                  Statements(node.body, room, event, "&a", depth + 1) + indent + "}\n";
          break;
        case Node::Type::Separator:
          code += indent + "if (&a == &args.back()) break;  // " +
                  std::string(MarkerOf(node.kind)) + "\n";
          break;
      }
    }
    return code;
  }

  // A loop over events, whose pass has a function of its own.
  std::string EventLoop(const Node& loop, const std::string& indent) {
    std::string pass = std::string(function_) + "Pass" + Number(++passCount_);
    passes_ += "// " + std::string(name_) + ", line " + Number(LineOf(t_, loop.at)) +
               ": a pass of " + std::string(MarkerOf(loop.kind)) +
               "\ntemplate <Room room>\n[[gnu::always_inline]] inline void " + pass + "(\n" +
               "    [[maybe_unused]] Compiled& x, [[maybe_unused]] Compiled::Pen& pen,\n"
               "    [[maybe_unused]] const Event& e) {\n" +
               Statements(loop.body, "room", "&e", "nullptr", 1) + "}\n\n";
    std::string code =
        indent + "for (const Event& e : x.Events<" + KindNamed(loop.kind) + ">()) {\n";
    Bound bound;
    std::string checked = "x.Checked<" + pass + "<Room::Checked>>(pen, e);\n";
    if (!AddBound(loop.body, false, bound)) return code + indent + "  " + checked + indent + "}\n";
    std::string bounds = "{";
    for (std::size_t n : {bound.once, bound.perArg, bound.algNames, bound.algNamesPerArg}) {
      bounds += (bounds.size() > 1 ? ", " : "") + Number(n);
    }
    bounds += "}";
    return code + indent + "  if (x.Fits(pen, e, " + bounds + ")) {\n" + indent + "    " + pass +
           "<Room::Reserved>(x, pen, e);\n" + indent + "  } else {\n" + indent + "    " + checked +
           indent + "  }\n" + indent + "}\n";
  }

  static std::string Run(const Node& node) { return Number(node.at) + ", " + Number(node.length); }

  static std::string KindNamed(Kind kind) {
    return "KindOf(\"" + std::string(MarkerOf(kind)) + "\")";
  }

  std::string_view name_;
  std::string_view function_;
  std::string_view t_;
  std::string passes_;
  int passCount_ = 0;
};

}  // namespace

std::string CompiledSource(std::span<const NamedTemplate> templates, std::string_view function) {
  std::string functions;
  std::string table;
  for (std::size_t i = 0; i < templates.size(); ++i) {
    const NamedTemplate& named = templates[i];
    std::string expand = "Template" + Number(i);
    functions +=
        Emitter(named.name, expand, named.text).Emit(Reader(named.name, named.text).Read());
    table +=
        "      {\"" + named.name + "\", " + Number(named.text.size()) + ", &" + expand + "},\n";
  }
  std::string list = templates.empty() ? "  return {};\n"
                                       : "  static constexpr CompiledTemplate kCompiled[] = {\n" +
                                             table + "  };\n  return kCompiled;\n";
  std::string signature = "std::span<const CompiledTemplate> " + std::string(function) + "()";
  return "// Generated at build time by tessel_template_compiler (src/TemplateCompiler.h);\n"
         "// edit the templates instead.\n"
         "#include \"CompiledTemplate.h\"\n\n"
         "namespace tessel::Template {\n\n" +
         signature + ";\n\nnamespace {\n\n" + functions + "}  // namespace\n\n" + signature +
         " {\n" + list + "}\n\n}  // namespace tessel::Template\n";
}

}  // namespace tessel::Template
