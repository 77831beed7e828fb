/*
 * Holds whole conversations with the language server in memory. Converse puts all messages into
 * standard input, runs Serve until it returns and only then splits its output into answers, so a
 * test sees the finished exchange. The lookups pick answers from it; when they find none they fail
 * the running test and return null.
 */
#include "LspClient.h"

#include <gtest/gtest.h>

namespace tessel::lsp {

std::vector<Json> Answers(std::string_view out) {
  std::vector<Json> answers;
  FakeFileSystem fs;
  fs.in = std::string(out);
  std::unique_ptr<Reader> reader = fs.OpenStandardInput();
  MessageReader messages(*reader);
  std::string body;
  for (;;) {
    MessageReader::Outcome outcome = messages.Next(body);
    if (outcome == MessageReader::Outcome::End) return answers;
    if (outcome != MessageReader::Outcome::Message) {
      ADD_FAILURE() << "the server wrote a malformed frame: " << out;
      return answers;
    }
    // Parses without exceptions. Bad JSON fails the test but is still kept, so there is one answer
    // for each frame.
    Json answer = Json::parse(body, nullptr, false);
    if (answer.is_discarded()) ADD_FAILURE() << "the server wrote no JSON: " << body;
    answers.push_back(std::move(answer));
  }
}

Exchange Converse(const std::vector<Json>& messages, FakeFileSystem& fs, std::string_view after) {
  fs.in.clear();
  for (const Json& message : messages) fs.in += Framed(message.dump());
  // Added without a frame, so a test can end the input with any bytes it likes.
  fs.in += after;
  std::unique_ptr<Reader> in = fs.OpenStandardInput();
  Exchange exchange;
  exchange.status = Serve(*in, fs, TemplateBundle::Get());
  exchange.answers = Answers(fs.out);
  exchange.err = fs.err;
  return exchange;
}

Json AnswerTo(const Exchange& exchange, int id) {
  for (const Json& answer : exchange.answers) {
    // A message with both an id and a method is a request from the server, not an answer, even if
    // the ids are equal.
    if (answer.contains("id") && answer["id"] == id && !answer.contains("method")) return answer;
  }
  ADD_FAILURE() << "no answer to request " << id;
  return nullptr;
}

Json PublishedFor(const Exchange& exchange, std::string_view uri) {
  Json published;
  for (const Json& answer : exchange.answers) {
    if (answer.value("method", "") == "textDocument/publishDiagnostics" &&
        answer["params"]["uri"] == uri) {
      // Later messages overwrite earlier ones, so the last published list counts. An empty list is
      // not null and so passes as published.
      published = answer["params"]["diagnostics"];
    }
  }
  if (published.is_null()) ADD_FAILURE() << "no diagnostics published for " << uri;
  return published;
}

std::vector<Json> Session(std::vector<Json> messages) {
  std::vector<Json> all = Started();
  all.insert(all.end(), messages.begin(), messages.end());
  for (Json& end : Ended()) all.push_back(std::move(end));
  return all;
}

Json ResultAt(std::string_view method, std::string_view uri, std::string_view text,
              Utf16Position at) {
  // The document is opened first, and the request carries the id 1 that AnswerTo looks for.
  Json answer = AnswerTo(Converse(Session({Opened(uri, text), RequestAt(1, method, uri, at)})), 1);
  EXPECT_TRUE(answer.contains("result")) << answer;
  return answer["result"];
}

}  // namespace tessel::lsp
