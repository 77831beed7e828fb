// The language server's message loop, lsp::Serve over the tests' fake file
// layer, on one of three inputs that the first byte chooses:
//
//   0x00  a session: one document opened and changed over ranges anywhere in
//         it, with quick fixes asked for along the way (see Session below);
//   0x01  message bodies apart by 0x01 bytes, each framed here, so that the
//         lengths are right whatever the bodies hold;
//   else  the bytes as standard input, as they are.
//
// Whatever the input, the server ends; writes on standard output only frames of
// JSON objects of JSON-RPC 2.0; answers each request and each message that it
// cannot read exactly once, in order, with a result or an error; ends with 0
// only after shutdown and exit; and writes nothing but notes on standard error.
// It runs on a thread with a small stack, so that a descent into the nesting
// of a client's JSON overflows it long before the usual 8 MiB would.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FakeFileLayer.h"
#include "FuzzSupport.h"
#include "TemplateBundle.h"
#include "lsp/Documents.h"
#include "lsp/Framing.h"
#include "lsp/Protocol.h"
#include "lsp/Server.h"

namespace tessel::fuzz {
namespace {

using lsp::Json;
using lsp::MessageReader;

constexpr std::size_t kStack = 256 * 1024;

std::string Dumped(const Json& json) {
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The bodies of a stream's frames, as the server reads them; whole when every
// header was usable and the stream ended between frames.
struct Frames {
  std::vector<std::string> bodies;
  bool whole = true;
};

Frames FramesOf(std::string_view bytes) {
  FakeFileSystem fs;
  fs.in = std::string(bytes);
  std::unique_ptr<Reader> in = fs.OpenStandardInput();
  MessageReader reader(*in);
  Frames frames;
  std::string body;
  for (;;) {
    switch (reader.Next(body)) {
      case MessageReader::Outcome::Message: frames.bodies.push_back(body); break;
      case MessageReader::Outcome::BadHeader: frames.whole = false; break;
      case MessageReader::Outcome::End: return frames;
      case MessageReader::Outcome::Failed: frames.whole = false; return frames;
    }
  }
}

// What the client's messages are owed: the id of each answer, in order, null
// for a message whose id cannot be told, and the status that the session ends
// with. Nothing is owed after exit, nor to a notification, nor to a response.
struct Owed {
  std::vector<Json> ids;
  int status = 1;
};

Owed OwedBy(const std::vector<std::string>& bodies) {
  Owed owed;
  bool shutDown = false;
  for (const std::string& body : bodies) {
    Json message = Json::parse(body, nullptr, false);
    if (!message.is_object()) {
      owed.ids.push_back(nullptr);
      continue;
    }
    auto id = message.find("id");
    auto method = message.find("method");
    bool hasId = id != message.end();
    bool named = method != message.end() && method->is_string();
    bool usable = hasId && (id->is_number_integer() || id->is_string());
    if (named && !hasId) {
      if (*method != "exit") continue;
      owed.status = shutDown ? 0 : 1;
      return owed;
    }
    if (named && usable) {
      owed.ids.push_back(*id);
      shutDown = shutDown || *method == "shutdown";
    } else if (hasId && !message.contains("result") && !message.contains("error")) {
      owed.ids.push_back(usable ? *id : Json(nullptr));
    }
  }
  return owed;
}

std::string Shown(const std::vector<Json>& ids) {
  std::string text;
  for (const Json& id : ids) text += Dumped(id) + " ";
  return text;
}

void RequireAnswer(const Json& message) {
  bool result = message.contains("result"), error = message.contains("error");
  Require(message.contains("id") && result != error,
          "an answer has an id and either a result or an error", [&] { return Dumped(message); });
  if (!error) return;
  const Json& e = message["error"];
  Require(e.is_object() && e.contains("code") && e["code"].is_number_integer() &&
              e.contains("message") && e["message"].is_string(),
          "an error has an integer code and a message", [&] { return Dumped(message); });
}

// Runs the server on the input and checks what every session must keep to;
// the messages that it wrote.
std::vector<Json> Served(std::string_view input) {
  FakeFileSystem fs;
  fs.in = std::string(input);
  std::unique_ptr<Reader> in = fs.OpenStandardInput();
  int status = lsp::Serve(*in, fs, TemplateBundle::Get());

  Frames out = FramesOf(fs.out);
  Require(out.whole, "standard output holds whole frames alone",
          [&] { return Excerpt(fs.out, 0, 600); });
  std::vector<Json> messages;
  std::vector<Json> answered;
  for (const std::string& body : out.bodies) {
    Json message = Json::parse(body, nullptr, false);
    Require(message.is_object() && message.contains("jsonrpc") && message["jsonrpc"] == "2.0",
            "each frame is a JSON-RPC 2.0 object", [&] { return Excerpt(body); });
    if (message.contains("method")) {
      Require(message["method"].is_string() && !message.contains("id"),
              "the server sends notifications alone", [&] { return Excerpt(body); });
    } else {
      RequireAnswer(message);
      answered.push_back(message["id"]);
    }
    messages.push_back(std::move(message));
  }
  Owed owed = OwedBy(FramesOf(input).bodies);
  Require(answered == owed.ids, "each request is answered exactly once, in order",
          [&] { return "owed: " + Shown(owed.ids) + "\nanswered: " + Shown(answered); });
  Require(status == owed.status, "the status is 0 exactly after shutdown and exit",
          [&] { return "status " + std::to_string(status); });
  for (std::size_t start = 0; start < fs.err.size();) {
    std::size_t end = fs.err.find('\n', start);
    Require(end != std::string::npos && fs.err.compare(start, 14, "tessel: note: ") == 0,
            "standard error holds notes, a line each", [&] { return Excerpt(fs.err, start); });
    start = end + 1;
  }
  return messages;
}

// Sessions: a document as the client holds it, and the protocol's positions
// in it, counted here through UTF-16 text.

// The text as a JSON string carries it: invalid UTF-8 replaced.
std::string Clean(std::string_view bytes) {
  return Json::parse(Dumped(Json(std::string(bytes)))).get<std::string>();
}

std::u16string Utf16Of(std::string_view utf8) {
  std::u16string units;
  for (std::size_t i = 0; i < utf8.size();) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x3Fu >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (utf8[i + k] & 0x3Fu);
    i += length;
    if (c < 0x10000) {
      units += static_cast<char16_t>(c);
    } else {
      units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return units;
}

// The bytes that the first count units take in UTF-8.
std::size_t Utf8Length(std::u16string_view units, std::size_t count) {
  std::size_t bytes = 0;
  for (char16_t u : units.substr(0, count)) {
    bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : (u >= 0xD800 && u <= 0xDFFF) ? 2 : 3;
  }
  return bytes;
}

bool Inside(std::u16string_view units, std::size_t at) {
  return at > 0 && at < units.size() && units[at - 1] >= 0xD800 && units[at - 1] <= 0xDBFF;
}

class ClientText {
 public:
  explicit ClientText(std::string text) : text_(std::move(text)) {
    for (std::size_t start = 0;;) {
      std::size_t end = text_.find('\n', start);
      lines_.push_back(
          Utf16Of(std::string_view(text_).substr(start, std::min(end, text_.size()) - start)));
      starts_.push_back(start);
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }

  const std::string& text() const { return text_; }
  std::int64_t Lines() const { return static_cast<std::int64_t>(lines_.size()); }
  std::int64_t Units(std::int64_t line) const {
    return line >= 0 && line < Lines() ? static_cast<std::int64_t>(lines_[line].size()) : 0;
  }

  // The byte offset that the server is to take a position for: a line before
  // the first is the start, one after the last the end; a character past the
  // line's end is the end, and one between the halves of a surrogate pair is
  // after the pair.
  std::size_t OffsetOf(std::int64_t line, std::int64_t character) const {
    if (line < 0) return 0;
    if (line >= Lines()) return text_.size();
    const std::u16string& units = lines_[line];
    auto at = static_cast<std::size_t>(std::clamp<std::int64_t>(character, 0, Units(line)));
    if (Inside(units, at)) ++at;
    return starts_[line] + Utf8Length(units, at);
  }

  // A position that the server sends: on a line, at a character of it.
  bool Holds(const Json& position) const {
    if (!position.is_object() || !position.contains("line") || !position.contains("character") ||
        !position["line"].is_number_integer() || !position["character"].is_number_integer())
      return false;
    auto line = position["line"].get<std::int64_t>();
    auto character = position["character"].get<std::int64_t>();
    return line >= 0 && line < Lines() && character >= 0 && character <= Units(line) &&
           !Inside(lines_[line], static_cast<std::size_t>(character));
  }

  bool HoldsRange(const Json& range) const {
    if (!range.is_object() || !range.contains("start") || !range.contains("end") ||
        !Holds(range["start"]) || !Holds(range["end"]))
      return false;
    auto key = [](const Json& p) {
      return std::pair{p["line"].get<std::int64_t>(), p["character"].get<std::int64_t>()};
    };
    return key(range["start"]) <= key(range["end"]);
  }

 private:
  std::string text_;
  std::vector<std::u16string> lines_;
  std::vector<std::size_t> starts_;  // of each line, in bytes
};

// A line or a character that a byte picks: mostly one of size or just past
// them, sometimes far outside.
std::int64_t Pick(std::uint8_t byte, std::int64_t size) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kFar[] = {-1,
                                   -2,
                                   -100,
                                   std::numeric_limits<std::int64_t>::min(),
                                   kMax,
                                   kMax - 1,
                                   std::int64_t{1} << 31,
                                   (std::int64_t{1} << 31) - 1,
                                   std::int64_t{1} << 32,
                                   -(std::int64_t{1} << 31),
                                   std::int64_t{1} << 53,
                                   1000,
                                   65536,
                                   3,
                                   2,
                                   1};
  static_assert(std::size(kFar) == 0x100 - 0xF0, "one far value for each byte from 0xF0");
  if (byte >= 0xF0) return kFar[byte - 0xF0];
  return byte % (size + 2);
}

Json Position(std::int64_t line, std::int64_t character) {
  return {{"line", line}, {"character", character}};
}

// The range that four bytes pick in text.
Json RangeIn(const ClientText& text, const std::uint8_t* bytes) {
  std::int64_t startLine = Pick(bytes[0], text.Lines());
  std::int64_t endLine = Pick(bytes[2], text.Lines());
  return {{"start", Position(startLine, Pick(bytes[1], text.Units(startLine)))},
          {"end", Position(endLine, Pick(bytes[3], text.Units(endLine)))}};
}

std::string Applied(const ClientText& text, const Json& range, const std::string& replacement) {
  auto offset = [&](const Json& p) {
    return text.OffsetOf(p["line"].get<std::int64_t>(), p["character"].get<std::int64_t>());
  };
  std::size_t from = offset(range["start"]);
  std::size_t to = std::max(from, offset(range["end"]));
  return std::string(text.text()).replace(from, to - from, replacement);
}

Json Request(int id, std::string_view method, Json params) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}

Json Notification(std::string_view method, Json params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

Json Opened(const std::string& uri, const std::string& text, std::int64_t version) {
  return Notification(
      "textDocument/didOpen",
      {{"textDocument",
        {{"uri", uri}, {"languageId", "tessel"}, {"version", version}, {"text", text}}}});
}

std::string Framed(const std::vector<Json>& messages) {
  std::string bytes;
  for (const Json& message : messages) bytes += lsp::Framed(Dumped(message));
  return bytes;
}

std::vector<Json> Bracketed(std::vector<Json> messages) {
  messages.insert(messages.begin(), {Request(0, "initialize", {{"capabilities", Json::object()}}),
                                     Notification("initialized", Json::object())});
  messages.push_back(Request(1, "shutdown", Json::object()));
  messages.push_back(Notification("exit", Json::object()));
  return messages;
}

// A session's script: a byte that picks the document (bit 0: an event file or
// a template), its first text up to a NUL, then the changes, each five bytes
// and the text that it puts in, up to the next NUL. The five bytes: flags,
// then the picks of the range that the text replaces (its start's line and
// character, its end's). The flags: bit 0 the change replaces the whole text;
// bit 1 it goes with the change before it into one didChange; bit 2 quick
// fixes are asked for after it, over the same picks in the new text, or with
// bit 3 over all of it.
struct Change {
  std::uint8_t flags = 0;
  std::uint8_t picks[4] = {};
  std::string text;
};

// The text from at up to the next NUL, and at past the NUL.
std::string TextAt(std::string_view script, std::size_t& at) {
  std::size_t end = std::min(script.find('\0', at), script.size());
  std::string text = Clean(script.substr(at, end - at));
  at = end + 1;
  return text;
}

void Session(std::string_view script) {
  std::string uri = !script.empty() && (script[0] & 1) ? "file:///w/templates/ViewClass.m3"
                                                       : "file:///w/Sort.evt";
  std::size_t at = std::min<std::size_t>(script.size(), 1);
  ClientText text(TextAt(script, at));
  std::vector<Change> changes;
  while (at < script.size()) {
    Change change;
    std::size_t header = std::min<std::size_t>(script.size() - at, 5);
    std::uint8_t bytes[5] = {};
    std::copy_n(script.begin() + static_cast<std::ptrdiff_t>(at), header, bytes);
    change.flags = bytes[0];
    std::copy_n(bytes + 1, 4, change.picks);
    at += header;
    change.text = TextAt(script, at);
    changes.push_back(std::move(change));
  }

  std::int64_t version = 1;
  std::map<std::int64_t, ClientText> versions = {{version, text}};
  std::map<int, std::int64_t> askedAt;  // each code action's id, the version it asked about
  std::vector<std::int64_t> sent = {version};
  std::vector<Json> messages = {Opened(uri, text.text(), version)};
  lsp::Documents documents;
  documents.Open(uri, text.text(), version);
  for (const Change& c : changes) {
    Json change = {{"text", c.text}};
    if (c.flags & 1) {
      text = ClientText(c.text);
    } else {
      change["range"] = RangeIn(text, c.picks);
      text = ClientText(Applied(text, change["range"], c.text));
    }
    // The server's documents take the change as the client does.
    const Json* range = lsp::Member(change, "range");
    documents.Change(uri, range ? lsp::RangeOf(*range) : std::nullopt, c.text, version);
    Require(
        documents.Find(uri)->text == text.text(), "a change makes the text the client holds", [&] {
          return "client: " + Excerpt(text.text()) +
                 "\nserver: " + Excerpt(documents.Find(uri)->text) + "\nchange: " + Dumped(change);
        });
    Json& previous = messages.back();
    if ((c.flags & 2) && previous["method"] == "textDocument/didChange") {
      previous["params"]["contentChanges"].push_back(change);
    } else {
      messages.push_back(Notification("textDocument/didChange",
                                      {{"textDocument", {{"uri", uri}, {"version", ++version}}},
                                       {"contentChanges", Json::array({change})}}));
      sent.push_back(version);
    }
    versions.insert_or_assign(version, text);
    if (c.flags & 4) {
      Json all = {{"start", Position(0, 0)}, {"end", Position(text.Lines(), 0)}};
      int id = static_cast<int>(askedAt.size()) + 2;
      askedAt[id] = version;
      messages.push_back(Request(id, "textDocument/codeAction",
                                 {{"textDocument", {{"uri", uri}}},
                                  {"range", c.flags & 8 ? all : RangeIn(text, c.picks)},
                                  {"context", {{"diagnostics", Json::array()}}}}));
    }
  }

  std::vector<std::int64_t> published;
  Json last;
  for (const Json& message : Served(Framed(Bracketed(messages)))) {
    if (message.contains("method")) {
      if (message["method"] != "textDocument/publishDiagnostics") continue;
      const Json& params = message["params"];
      Require(params["uri"] == uri && params.contains("version") &&
                  versions.count(params["version"].get<std::int64_t>()),
              "diagnostics are published for a version of the document",
              [&] { return Excerpt(Dumped(params)); });
      const ClientText& held = versions.at(params["version"].get<std::int64_t>());
      for (const Json& d : params["diagnostics"]) {
        bool within = held.HoldsRange(d["range"]);
        for (const Json& related : d.value("relatedInformation", Json::array())) {
          within = within && (related["location"]["uri"] != uri ||
                              held.HoldsRange(related["location"]["range"]));
        }
        Require(within, "a diagnostic's ranges lie within the document",
                [&] { return Dumped(d) + "\nin:\n" + Excerpt(held.text(), 0, 600); });
      }
      published.push_back(params["version"].get<std::int64_t>());
      last = params["diagnostics"];
    } else if (askedAt.count(message["id"].is_number_integer() ? message["id"].get<int>() : -1)) {
      Require(message.contains("result") && message["result"].is_array(),
              "quick fixes are answered with a list", [&] { return Dumped(message); });
      const ClientText& held = versions.at(askedAt.at(message["id"].get<int>()));
      for (const Json& action : message["result"]) {
        Require(action.contains("edit") && action["edit"].contains("changes") &&
                    action["edit"]["changes"].contains(uri),
                "a fix edits the document", [&] { return Dumped(action); });
        for (const Json& edit : action["edit"]["changes"][uri]) {
          Require(held.HoldsRange(edit["range"]), "a fix's edits lie within the document",
                  [&] { return Dumped(action) + "\nin:\n" + Excerpt(held.text(), 0, 600); });
        }
      }
    }
  }
  Require(published == sent, "diagnostics are published after the opening and each change");

  // The document changed piece by piece is the one that the client holds.
  Json fresh;
  for (const Json& message : Served(Framed(Bracketed({Opened(uri, text.text(), version)})))) {
    if (message.value("method", "") == "textDocument/publishDiagnostics")
      fresh = message["params"]["diagnostics"];
  }
  Require(fresh == last, "the diagnostics after the changes are those of the text opened at once",
          [&] {
            return "after the changes: " + Dumped(last) + "\nopened at once: " + Dumped(fresh) +
                   "\ntext:\n" + Excerpt(text.text(), 0, 600);
          });
}

// Bodies apart by 0x01 bytes, framed.
std::string FramedBodies(std::string_view bodies) {
  std::string bytes;
  for (std::size_t start = 0; start <= bodies.size();) {
    std::size_t end = std::min(bodies.find('\x01', start), bodies.size());
    bytes += lsp::Framed(bodies.substr(start, end - start));
    start = end + 1;
  }
  return bytes;
}

}  // namespace
}  // namespace tessel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessel::fuzz;
  OnSmallStack(kStack, [input = BytesOf(data, size)] {
    if (!input.empty() && input[0] == '\0') {
      Session(input.substr(1));
    } else if (!input.empty() && input[0] == '\x01') {
      Served(FramedBodies(input.substr(1)));
    } else {
      Served(input);
    }
  });
  return 0;
}
