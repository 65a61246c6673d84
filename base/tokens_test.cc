/*
 * Splits each line by calling next_token until it returns an empty view, then compares the tokens
 * and the final position.
 */
#include "base/tokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(NextToken, EveryTokenThenEmptyWithThePlaceAtTheEnd) {
  struct Case {
    std::string text;
    const char* delimiters;
    std::vector<std::string> tokens;
  } const cases[] = {
      {"", " ", {}},
      {"   ", " ", {}},
      {"model escp.def", " \t", {"model", "escp.def"}},
      {"\tmodel  escp.def \r\n", " \t\r\n", {"model", "escp.def"}},
      {"27,64;13", ",;", {"27", "64", "13"}},
      {"a,,b,", ",", {"a", "b"}},
      {"a b", ",", {"a b"}},
  };
  for (const Case& c : cases) {
    size_t pos = 0;
    std::vector<std::string> tokens;
    // An empty view can only mean the end, since a run of delimiters is skipped whole: "a,,b,"
    // gives just a and b.
    for (std::string_view token = next_token(c.text, pos, c.delimiters); !token.empty();
         token = next_token(c.text, pos, c.delimiters)) {
      tokens.emplace_back(token);
      // The position lies right behind the token.
      EXPECT_EQ(c.text.substr(pos - token.size(), token.size()), token) << c.text;
    }
    EXPECT_EQ(tokens, c.tokens) << c.text;
    EXPECT_EQ(pos, c.text.size()) << c.text;
  }
}

}  // namespace
