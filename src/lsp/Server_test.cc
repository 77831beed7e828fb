/*
 * Holds whole conversations with the language server and checks what comes back. A test lines up
 * messages, or raw frames where a message must be malformed, and hands them to Converse, which
 * returns the exit status, the answers from standard output and the text from standard error.
 * Session surrounds a test's own messages with those that start the server and end it in order,
 * while Started gives the opening ones alone. No server state passes from one conversation to the
 * next, so each test opens the documents it needs itself.
 */
#include "lsp/Server.h"

#include <gtest/gtest.h>

#include "LspClient.h"

namespace tessel::lsp {
namespace {

constexpr std::string_view kUri = "file:///work/Sort.evt";

// Three endings: shutdown and then exit gives 0; exit with no shutdown before it gives 1, and so
// does input that stops right after the start messages.
TEST(LanguageServer, EndsWithZeroOnlyAfterShutdownAndExit) {
  EXPECT_EQ(Converse(Session({})).status, 0);
  EXPECT_EQ(Converse({Started()[0], Notification("exit")}).status, 1);
  EXPECT_EQ(Converse(Started()).status, 1);  // the input ends
  Exchange exchange = Converse(Session({}));
  EXPECT_EQ(AnswerTo(exchange, 999)["result"], nullptr);
  // Id 0 belongs to the initialize request, whose result carries the server's name.
  EXPECT_EQ(AnswerTo(exchange, 0)["result"]["serverInfo"]["name"], "tessel");
}

// Every answer on the wire: the server goes on after each.
TEST(LanguageServer, AnswersWhatItCannotDoWithAnError) {
  struct Case {
    // The message is text and not a Json value because one case is not JSON at all and could not
    // be built as one.
    std::string name;
    std::string raw;  // sent framed, as it is
    Json error;       // {code, id}
  };
  // The id is null where the message has none to give back: broken JSON and an array. The last two
  // cases match what Session::DocumentOf throws, RequestFailed for a uri with no open document and
  // InvalidParams for a uri that is a number and not a string.
  const Case cases[] = {
      {"not JSON", "{\"jsonrpc\":", {{"code", -32700}, {"id", nullptr}}},
      {"not an object", "[1, 2]", {{"code", -32600}, {"id", nullptr}}},
      {"no method", R"({"jsonrpc":"2.0","id":5})", {{"code", -32600}, {"id", 5}}},
      {"an unknown method",
       R"({"jsonrpc":"2.0","id":6,"method":"tessel/nothing"})",
       {{"code", -32601}, {"id", 6}}},
      {"a document that is not open",
       R"({"jsonrpc":"2.0","id":7,"method":"textDocument/codeAction","params":{"textDocument":{"uri":"file:///none.evt"},"range":{"start":{"line":0,"character":0},"end":{"line":0,"character":0}}}})",
       {{"code", -32803}, {"id", 7}}},
      {"malformed params",
       R"({"jsonrpc":"2.0","id":8,"method":"textDocument/codeAction","params":{"textDocument":{"uri":7}}})",
       {{"code", -32602}, {"id", 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Json> start = Started();
    FakeFileSystem fs;
    // The raw message stands between the start messages and a proper ending, so status 0 and the
    // answer to shutdown show that the server read on past it.
    Exchange exchange = Converse(start, fs,
                                 Framed(c.raw) + Framed(Request(1, "shutdown").dump()) +
                                     Framed(Notification("exit").dump()));
    EXPECT_EQ(exchange.status, 0);
    // Without this flag the loop would pass when no answer held an error at all.
    bool found = false;
    for (const Json& answer : exchange.answers) {
      // Errors are picked out by their member and not by id, since two of the cases are answered
      // under a null id.
      if (!answer.contains("error")) continue;
      found = true;
      EXPECT_EQ(answer["error"]["code"], c.error["code"]);
      EXPECT_EQ(answer["id"], c.error["id"]);
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(AnswerTo(exchange, 1)["result"], nullptr);
  }
}

// A message is read without a descent into its members: params nested far
// deeper than the stack could follow are answered and the server goes on.
TEST(LanguageServer, AnswersParamsNestedAnyDepth) {
  constexpr std::size_t kDepth = 200'000;
  // 200,000 opening brackets and as many closing ones make valid JSON, so the message must not be
  // refused as a parse error.
  std::string nested = std::string(kDepth, '[') + std::string(kDepth, ']');
  std::string request =
      R"({"jsonrpc":"2.0","id":5,"method":"tessel/nothing","params":)" + nested + "}";
  std::string notification =
      R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":)" + nested +
      "}}";
  // The nested value is the whole params of an unknown request and a member of a known
  // notification's params. Only the request may be answered, with the error for its method.
  Exchange exchange = Converse(Started(), Framed(request) + Framed(notification) +
                                              Framed(Request(1, "shutdown").dump()) +
                                              Framed(Notification("exit").dump()));
  EXPECT_EQ(exchange.status, 0);
  EXPECT_EQ(AnswerTo(exchange, 5)["error"]["code"], -32601);
  EXPECT_EQ(AnswerTo(exchange, 1)["result"], nullptr);
}

// A didOpen sent before initialize publishes nothing, and other requests get -32002, the
// protocol's "server not initialized". A shutdown sent that early still counts for the exit
// status, which is 0 in the first conversation.
TEST(LanguageServer, RequestsBeforeInitializeAreRefusedAndNotificationsIgnored) {
  Exchange exchange =
      Converse({Opened(kUri, "OUTPUT END;\n"), Request(3, "shutdown"), Notification("exit")});
  EXPECT_EQ(exchange.status, 0);
  for (const Json& answer : exchange.answers) {
    // Responses have no method member, so the empty default keeps them from failing the lookup.
    EXPECT_NE(answer.value("method", ""), "textDocument/publishDiagnostics");
  }
  Exchange early = Converse({Request(4, "textDocument/hover"), Notification("exit")});
  EXPECT_EQ(AnswerTo(early, 4)["error"]["code"], -32002);
}

TEST(LanguageServer, PublishesTheDiagnosticsOfEachChange) {
  Json change = Notification(
      "textDocument/didChange",
      {{"textDocument", {{"uri", kUri}, {"version", 2}}},
       {"contentChanges",
        {{{"range",
           {{"start", {{"line", 0}, {"character", 7}}}, {"end", {{"line", 0}, {"character", 10}}}}},
          {"text", "End"}}}}});
  Exchange exchange = Converse(Session({Opened(kUri, "OUTPUT END;\n"), change}));
  std::vector<Json> published;
  for (const Json& answer : exchange.answers) {
    if (answer.value("method", "") == "textDocument/publishDiagnostics")
      published.push_back(answer);
  }
  // One publication for the opening and one for the change, in that order; the assertion stops the
  // test before the indexing below could run past the end.
  ASSERT_EQ(published.size(), 2u);
  const Json& first = published[0]["params"];
  EXPECT_EQ(first["version"], 1);
  ASSERT_EQ(first["diagnostics"].size(), 1u);
  const Json& d = first["diagnostics"][0];
  EXPECT_EQ(d["code"], "reserved-word");
  EXPECT_EQ(d["severity"], 2);
  EXPECT_EQ(d["source"], "tessel");
  EXPECT_EQ(d["range"], (Json{{"start", {{"line", 0}, {"character", 7}}},
                              {"end", {{"line", 0}, {"character", 10}}}}));
  EXPECT_EQ(published[1]["params"]["version"], 2);
  // An empty array is published and not left out, because an editor keeps the old diagnostics
  // until new ones replace them.
  EXPECT_EQ(published[1]["params"]["diagnostics"], Json::array());
}

TEST(LanguageServer, ASyntaxErrorComesWithItsHint) {
  Exchange exchange = Converse(Session({Opened(kUri, "OUTPUT A; // x\n")}));
  Json diagnostics = PublishedFor(exchange, kUri);
  ASSERT_EQ(diagnostics.size(), 2u);
  // The first slash stands at character 10, after "OUTPUT A; ". Its code is 47, shown in base 8 as
  // 57, since 5 * 8 + 7 = 47. The second diagnostic has severity 4, the protocol's Hint.
  EXPECT_EQ(diagnostics[0]["severity"], 1);
  EXPECT_EQ(diagnostics[0]["message"], "illegal character: 8_57");
  EXPECT_EQ(diagnostics[0]["range"]["start"], (Json{{"line", 0}, {"character", 10}}));
  EXPECT_EQ(diagnostics[1]["severity"], 4);
}

TEST(LanguageServer, QuickFixesAreTheDiagnosticsFixes) {
  // The range is an empty one inside END, which covers characters 7 to 10. The context lists no
  // diagnostics, so the fix must come from the server's own and not from what the client sends
  // back.
  Json ask = Request(
      2, "textDocument/codeAction",
      {{"textDocument", {{"uri", kUri}}},
       {"range",
        {{"start", {{"line", 0}, {"character", 8}}}, {"end", {{"line", 0}, {"character", 8}}}}},
       {"context", {{"diagnostics", Json::array()}}}});
  Exchange exchange =
      Converse(Session({Opened(kUri, "OUTPUT END;\nOUTPUT B (p: Point.T [Fmt.Int]);\n"), ask}));
  Json actions = AnswerTo(exchange, 2)["result"];
  // A single action: nothing may be offered for the second line, which the range does not touch.
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0]["kind"], "quickfix");
  EXPECT_EQ(actions[0]["title"], "rename the event to End");
  EXPECT_EQ(actions[0]["edit"]["changes"][std::string(kUri)],
            (Json::array({{{"newText", "End"},
                           {"range",
                            {{"start", {{"line", 0}, {"character", 7}}},
                             {"end", {{"line", 0}, {"character", 10}}}}}}})));
}

// The opening publishes a warning for END, so an empty array can only come from the close.
TEST(LanguageServer, ClosingADocumentClearsItsDiagnostics) {
  Json close = Notification("textDocument/didClose", {{"textDocument", {{"uri", kUri}}}});
  Exchange exchange = Converse(Session({Opened(kUri, "OUTPUT END;\n"), close}));
  EXPECT_EQ(PublishedFor(exchange, kUri), Json::array());
}

// What the server has to say about itself goes to standard error; standard
// output holds frames alone, as every Converse checks when it reads them.
TEST(LanguageServer, LogsOnStandardError) {
  std::vector<Json> start = Started();
  // The first header block ends at its blank line without giving a length. The server skips it
  // with a note and still reads the frame that follows.
  Exchange exchange =
      Converse(start, "Content-Type: x\r\n\r\n" + Framed(Notification("exit").dump()));
  EXPECT_EQ(exchange.err,
            "tessel: note: a message without a usable Content-Length header was skipped\n");
  EXPECT_EQ(exchange.answers.size(), 1u);  // the answer to initialize
}

}  // namespace
}  // namespace tessel::lsp
