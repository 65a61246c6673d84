#include "base/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(AsciiCase, FoldsOnlyTheAsciiLetters) {
  // The bytes on each side of the letter ranges, a UTF-8 letter and the
  // Latin-1 capitals stay as they are.
  const std::string text = std::string("@AZ[`az{09 \t\xc3\xa9\xc9\xff", 16);
  EXPECT_EQ(upper_ascii(text), std::string("@AZ[`AZ{09 \t\xc3\xa9\xc9\xff", 16));
  EXPECT_EQ(lower_ascii(text), std::string("@az[`az{09 \t\xc3\xa9\xc9\xff", 16));
  std::string in_place = text;
  make_upper_ascii(in_place);
  EXPECT_EQ(in_place, upper_ascii(text));
  for (int c = 0; c < 256; ++c) {
    const char byte = static_cast<char>(c);
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    EXPECT_EQ(upper_ascii(byte) != lower_ascii(byte), letter) << c;
  }
}

TEST(AsciiCase, EqualIgnoringCaseComparesWholeTexts) {
  EXPECT_TRUE(equal_ignoring_ascii_case("Read.Me", "READ.me"));
  EXPECT_TRUE(equal_ignoring_ascii_case("", ""));
  EXPECT_FALSE(equal_ignoring_ascii_case("read", "reads"));
  EXPECT_FALSE(equal_ignoring_ascii_case("\xc3\xa9", "\xc3\x89"));  // not ASCII
  EXPECT_FALSE(equal_ignoring_ascii_case("[", "{"));
}

// Every byte below a blank and DEL; nothing else, UTF-8's bytes among them.
TEST(AsciiControl, BelowABlankAndDelete) {
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(is_ascii_control(static_cast<char>(c)), c < 32 || c == 127) << c;
  }
}

}  // namespace
