/*
 * Checks PathOf against a table of good and refused URIs, and UriOf by leading paths through it
 * and back.
 */
#include "lsp/Uri.h"

#include <gtest/gtest.h>

namespace tessel::lsp {
namespace {

TEST(Uri, PathsOfFileUris) {
  struct Case {
    std::string uri;
    std::optional<std::string> path;
  };
  // An escaped slash decodes like any other byte, while a query and a fragment are dropped. Cut or
  // non-hexadecimal escapes, a NUL, a foreign host and other schemes give nothing.
  const Case cases[] = {
      {"file:///home/a/Sort.evt", "/home/a/Sort.evt"},
      {"file://localhost/home/a/Sort.evt", "/home/a/Sort.evt"},
      {"file:///home/a%20b/S%C3%A9rt.evt", "/home/a b/S\xC3\xA9rt.evt"},
      {"file:///a%2fb", "/a/b"},
      {"file:///a.evt?x#y", "/a.evt"},
      {"file:///a%2", std::nullopt},
      {"file:///a%zz", std::nullopt},
      {"file:///a%00b", std::nullopt},
      {"file://other/a.evt", std::nullopt},
      {"untitled:Untitled-1", std::nullopt},
      {"file:", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(PathOf(c.uri), c.path);
  }
}

TEST(Uri, AUriOfAPathLeadsBackToIt) {
  for (std::string path : {"/a/Sort.evt", "/a b/%/#?/\xC3\xA9", "/x/[1]/y z"}) {
    std::string uri = UriOf(path);
    EXPECT_EQ(uri.find_first_of(" #?[]", 7), std::string::npos) << uri;
    EXPECT_EQ(PathOf(uri), path);
  }
  EXPECT_EQ(UriOf("/a b/S\xC3\xA9rt.evt"), "file:///a%20b/S%C3%A9rt.evt");
}

}  // namespace
}  // namespace tessel::lsp
