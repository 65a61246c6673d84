/*
 * Feeds scripted bytes to the escape sequence decoder and checks both codes of the key press and
 * how many bytes were taken. Two smaller tests cover the Enter key and the cursor position report,
 * whose malformed answers must all give -1.
 */
#include "base/keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The bytes after the ESC, each given once; then nothing comes in time.
TEST(EscapeSequence, KeysOfTheTerminalsSequences) {
  struct Case {
    std::string after_escape;
    int first;
    int second;
    size_t left;  // bytes not taken: they belong to the next key
  } const cases[] = {
      {"", kKeyEscape, -1, 0}, {"x", kKeyEscape, 'x', 0}, {"\n", kKeyEscape, kKeyEnter, 0},
      {"[A", 0, 72, 0},        {"[B", 0, 80, 0},          {"[C", 0, 77, 0},
      {"[D", 0, 75, 0},        {"OA", 0, 72, 0},          {"OH", 0, 71, 0},
      {"[F", 0, 79, 0},        {"OP", 0, 59, 0},          {"OS", 0, 62, 0},
      {"[1~", 0, 71, 0},       {"[7~", 0, 71, 0},         {"[2~", 0, 82, 0},
      {"[3~", 0, 83, 0},       {"[8~", 0, 79, 0},         {"[5~", 0, 73, 0},
      {"[6~", 0, 81, 0},       {"[11~", 0, 59, 0},        {"[15~", 0, 63, 0},
      {"[17~", 0, 64, 0},      {"[21~", 0, 68, 0},        {"[23~", 0, 133, 0},
      {"[24~", 0, 134, 0},     {"[[A", 0, 59, 0},         {"[[E", 0, 63, 0},
      {"[[F", 0, 0x7F, 0},     {"[1;5A", 0, 72, 0},  // with a modifier: still the key
      {"[3;2~", 0, 83, 0},     {"[99~", 0, 0x7F, 0},      {"[99999999~", 0, 0x7F, 0},
      {"[Z", 0, 0x7F, 0},      {"[12", 0, 0x7F, 0},  // cut short
      {"[Aq", 0, 72, 1},       {"O", kKeyEscape, 'O', 0},
  };
  for (const Case& c : cases) {
    size_t at = 0;
    const KeyCodes codes = decode_escape_sequence([&] {
      // Without the cast, a byte above 127 could arrive as a negative number, which the decoder
      // takes for the end of input.
      return at < c.after_escape.size() ? static_cast<unsigned char>(c.after_escape[at++]) : -1;
    });
    EXPECT_EQ(codes.first, c.first) << c.after_escape;
    EXPECT_EQ(codes.second, c.second) << c.after_escape;
    // A decoder that read too far would swallow the start of the next key: after "[Aq" the q must
    // still be there.
    EXPECT_EQ(c.after_escape.size() - at, c.left) << c.after_escape;
  }
}

// Only the line feed is changed; a carriage return has the code 13 of Enter already.
TEST(EscapeSequence, EnterArrivesAsALineFeed) {
  EXPECT_EQ(terminal_key('\n'), kKeyEnter);
  EXPECT_EQ(terminal_key('\r'), '\r');
  EXPECT_EQ(terminal_key('q'), 'q');
}

// Rows are counted from 1 in the report and from 0 in the result, so 24 gives 23 and a reported
// row 0 is refused.
TEST(CursorReport, RowOfTheLastReport) {
  struct Case {
    std::string answer;
    int row;
  } const cases[] = {
      {"\x1b[1;1R", 0},
      {"\x1b[24;80R", 23},
      {"q\x1b[A\x1b[7;3R", 6},  // keys typed ahead come first
      {"", -1},
      {"\x1b[24;80", -1},  // no end yet
      {"\x1b[;80R", -1},
      {"\x1b[0;80R", -1},
      {"\x1b[24R", -1},
      {"24;80R", -1},
      {"\x1b[999999;1R", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(cursor_report_row(c.answer), c.row) << c.answer;
}

}  // namespace
