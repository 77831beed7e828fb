// A client of the language server for tests: the messages it sends, framed
// as an editor frames them, and the server's answers read back from what it
// wrote on standard output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "FakeFileLayer.h"
#include "TemplateBundle.h"
#include "lsp/Framing.h"
#include "lsp/Protocol.h"
#include "lsp/Server.h"

namespace tessel::lsp {

inline Json Request(int id, std::string_view method, Json params = Json::object()) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}

inline Json Notification(std::string_view method, Json params = Json::object()) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

// initialize and initialized, which every session starts with.
inline std::vector<Json> Started() {
  return {Request(0, "initialize", {{"capabilities", Json::object()}}),
          Notification("initialized")};
}

// shutdown and exit, which end a session well.
inline std::vector<Json> Ended(int id = 999) {
  return {Request(id, "shutdown"), Notification("exit")};
}

// A request of method at a position of the document at uri.
inline Json RequestAt(int id, std::string_view method, std::string_view uri, Utf16Position at) {
  return Request(id, method, {{"textDocument", {{"uri", uri}}}, {"position", ToJson(at)}});
}

inline Json Opened(std::string_view uri, std::string_view text, int version = 1) {
  return Notification(
      "textDocument/didOpen",
      {{"textDocument",
        {{"uri", uri}, {"languageId", "tessel"}, {"version", version}, {"text", text}}}});
}

// The messages that the server framed into out; a frame that does not parse
// is a failure of the test.
std::vector<Json> Answers(std::string_view out);

struct Exchange {
  std::vector<Json> answers;
  int status = -1;
  std::string err;  // what the server wrote on standard error
};

// Runs the server over the messages, each framed, followed by raw bytes.
Exchange Converse(const std::vector<Json>& messages, FakeFileSystem& fs,
                  std::string_view after = "");

inline Exchange Converse(const std::vector<Json>& messages, std::string_view after = "") {
  FakeFileSystem fs;
  return Converse(messages, fs, after);
}

// The answer to the request of that id; a failure of the test where there is none.
Json AnswerTo(const Exchange& exchange, int id);

// The diagnostics last published for a document.
Json PublishedFor(const Exchange& exchange, std::string_view uri);

// messages with the session's start before them and its end after them.
std::vector<Json> Session(std::vector<Json> messages);

// The result of a request of method at a position of a document open with
// text, in a session of its own; a failure of the test where there is none.
Json ResultAt(std::string_view method, std::string_view uri, std::string_view text,
              Utf16Position at);

}  // namespace tessel::lsp
