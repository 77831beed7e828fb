#include "lsp/Server.h"

#include <string>

#include "FileLayer.h"
#include "lsp/CodeActions.h"
#include "lsp/Completion.h"
#include "lsp/Definition.h"
#include "lsp/Framing.h"
#include "lsp/Hover.h"
#include "lsp/Session.h"
#include "lsp/Symbols.h"

namespace tessel::lsp {
namespace {

// What a request's handler answers: its result, or a RequestError thrown.
using Handler = Json (*)(Session& session, const Json& params);

struct Method {
  std::string_view name;
  Handler handler;
};

Json Initialize(Session&, const Json&) {
  Json capabilities = {
      {"positionEncoding", "utf-16"},
      {"textDocumentSync",
       {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
      {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
      {"completionProvider", {{"triggerCharacters", {".", "#", "[", ":", "("}}}},
      {"hoverProvider", true},
      {"documentSymbolProvider", true},
      {"definitionProvider", true},
  };
  return {{"capabilities", capabilities},
          {"serverInfo", {{"name", "tessel"}, {"version", TESSEL_VERSION}}}};
}

constexpr Method kRequests[] = {
    {"initialize", Initialize},
    {"textDocument/codeAction", CodeActions},
    {"textDocument/completion", Completion},
    {"textDocument/hover", Hover},
    {"textDocument/documentSymbol", DocumentSymbols},
    {"textDocument/definition", Definition},
};

class Server {
 public:
  Server(Reader& in, FileSystem& fs, NamedTexts& builtins)
      : in_(in), fs_(fs), session_(fs, builtins) {}

  int Run() {
    MessageReader reader(in_);
    std::string body;
    for (;;) {
      switch (reader.Next(body)) {
        case MessageReader::Outcome::Message: break;
        case MessageReader::Outcome::BadHeader:
          Log("a message without a usable Content-Length header was skipped");
          continue;
        case MessageReader::Outcome::End:
        case MessageReader::Outcome::Failed: return 1;  // no exit was asked for
      }
      if (std::optional<int> status = Handle(body)) return *status;
    }
  }

 private:
  // The status to end with once the message says exit.
  std::optional<int> Handle(const std::string& body) {
    Json message = Json::parse(body, nullptr, false);
    if (message.is_discarded()) {
      Reply(Error(nullptr, ErrorCode::ParseError, "the message is not JSON"));
      return std::nullopt;
    }
    if (!message.is_object()) {
      Reply(Error(nullptr, ErrorCode::InvalidRequest, "a message is a JSON object"));
      return std::nullopt;
    }
    const Json* id = Member(message, "id");
    std::optional<std::string> method = StringMember(message, "method");
    bool validId = id && (id->is_number_integer() || id->is_string());
    if (!method || (id && !validId)) {
      // A response to a request of the server's, which sends none, or nonsense.
      if (id && !Member(message, "result") && !Member(message, "error")) {
        Reply(Error(validId ? *id : Json(nullptr), ErrorCode::InvalidRequest,
                    "a request needs a method"));
      }
      return std::nullopt;
    }
    // Never copied: a copy descends into every level of a client's nesting.
    static const Json kNone = Json::object();
    const Json* paramsMember = Member(message, "params");
    const Json& params = paramsMember ? *paramsMember : kNone;
    if (!id) return Notified(*method, params);
    Reply(Answer(*id, *method, params));
    return std::nullopt;
  }

  Json Answer(const Json& id, const std::string& method, const Json& params) {
    if (shutDown_) return Error(id, ErrorCode::InvalidRequest, "the server is shutting down");
    if (method == "shutdown") {
      shutDown_ = true;
      return Result(id, nullptr);
    }
    if (!initialized_ && method != "initialize") {
      return Error(id, ErrorCode::ServerNotInitialized, "initialize comes first");
    }
    for (const Method& m : kRequests) {
      if (m.name != method) continue;
      try {
        Json result = m.handler(session_, params);
        if (method == "initialize") initialized_ = true;
        return Result(id, std::move(result));
      } catch (const RequestError& error) {
        return Error(id, error.code, error.message);
      } catch (const Json::exception& error) {
        return Error(id, ErrorCode::InvalidParams, error.what());
      }
    }
    return Error(id, ErrorCode::MethodNotFound, "unknown method: " + method);
  }

  std::optional<int> Notified(const std::string& method, const Json& params) {
    if (method == "exit") return shutDown_ ? 0 : 1;
    if (!initialized_) return std::nullopt;
    try {
      Changed(method, params);
    } catch (const RequestError& error) {
      Log(method + ": " + error.message);
    } catch (const Json::exception& error) {
      Log(method + ": " + error.what());
    }
    return std::nullopt;
  }

  // The notifications about documents; every other one is ignored.
  void Changed(const std::string& method, const Json& params) {
    const Json* textDocument = Member(params, "textDocument");
    std::optional<std::string> uri =
        textDocument ? StringMember(*textDocument, "uri") : std::nullopt;
    if (!uri) return;
    if (method == "textDocument/didOpen") {
      std::optional<std::string> text = StringMember(*textDocument, "text");
      if (!text) throw RequestError{ErrorCode::InvalidParams, "no textDocument.text"};
      session_.documents().Open(*uri, std::move(*text),
                                IntegerMember(*textDocument, "version").value_or(0));
    } else if (method == "textDocument/didChange") {
      ApplyChanges(*uri, *textDocument, params);
    } else if (method == "textDocument/didClose") {
      session_.documents().Close(*uri);
      Publish(*uri, Json::array());
      return;
    } else if (method == "textDocument/didSave") {
      session_.builds().Forget();  // an author saves, then builds: see what the build says now
    } else {
      return;
    }
    PublishDiagnostics(*uri);
  }

  void ApplyChanges(const std::string& uri, const Json& textDocument, const Json& params) {
    const Json* changes = Member(params, "contentChanges");
    if (!changes || !changes->is_array()) {
      throw RequestError{ErrorCode::InvalidParams, "no contentChanges"};
    }
    std::int64_t version = IntegerMember(textDocument, "version").value_or(0);
    for (const Json& change : *changes) {
      std::optional<std::string> text = StringMember(change, "text");
      if (!text) throw RequestError{ErrorCode::InvalidParams, "a change without text"};
      const Json* range = Member(change, "range");
      std::optional<std::pair<Utf16Position, Utf16Position>> replaced;
      if (range) {
        replaced = RangeOf(*range);
        if (!replaced) throw RequestError{ErrorCode::InvalidParams, "a malformed range"};
      }
      if (!session_.documents().Change(uri, replaced, *text, version)) {
        throw RequestError{ErrorCode::RequestFailed, "document not open: " + uri};
      }
    }
  }

  void PublishDiagnostics(const std::string& uri) {
    Session::OpenDocument open = session_.DocumentOf({{"textDocument", {{"uri", uri}}}});
    LineMap lines(open.document.text);
    Json diagnostics = Json::array();
    for (const Diagnostic& d : session_.DiagnosticsOf(open)) {
      diagnostics.push_back(DiagnosticJson(d, lines, uri));
    }
    Publish(uri, std::move(diagnostics), open.document.version);
  }

  void Publish(const std::string& uri, Json diagnostics, std::optional<std::int64_t> version = {}) {
    Json params = {{"uri", uri}, {"diagnostics", std::move(diagnostics)}};
    if (version) params["version"] = *version;
    Send({{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"}, {"params", params}});
  }

  static Json Result(const Json& id, Json result) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
  }

  static Json Error(const Json& id, ErrorCode code, const std::string& message) {
    return {{"jsonrpc", "2.0"},
            {"id", id},
            {"error", {{"code", static_cast<int>(code)}, {"message", message}}}};
  }

  void Reply(const Json& message) { Send(message); }

  void Send(const Json& message) {
    // Invalid UTF-8 from a client's text is replaced, never passed on.
    fs_.Print(Stream::Out, Framed(message.dump(-1, ' ', false, Json::error_handler_t::replace)));
  }

  void Log(const std::string& text) { fs_.Print(Stream::Err, "tessel: note: " + text + "\n"); }

  Reader& in_;
  FileSystem& fs_;
  Session session_;
  bool initialized_ = false;
  bool shutDown_ = false;
};

}  // namespace

int Serve(Reader& in, FileSystem& fs, NamedTexts& builtins) {
  return Server(in, fs, builtins).Run();
}

}  // namespace tessel::lsp
