#include "format/line_formatter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "format/format_test_support.h"
#include "format/page_geometry.h"
#include "format/page_printer.h"
#include "printer/printer_definition.h"
#include "settings/settings.h"

namespace {

class LineFormatterTest : public testing::Test {
 protected:
  void SetUp() override {
    format_test::reset_run_records("66", "0", "0", "80");
    make_page_map();
    printer_definition.bold_on = "<B>";
    printer_definition.bold_off = "</B>";
    printer_definition.double_strike_on = "<D>";
    printer_definition.double_strike_off = "</D>";
    printer_definition.underscore_on = "<U>";
    printer_definition.underscore_off = "</U>";
    printer_definition.italic_on = "<I>";
    printer_definition.italic_off = "</I>";
    printer_definition.highlight_on = "<H>";
    printer_definition.highlight_off = "</H>";
    path_ = format_test::scratch_file(".prn");
    ASSERT_TRUE(open_destination(path_, printer_));
  }

  void TearDown() override { close_destination(printer_); }

  // Formats |line| and gives what went to the destination followed by what
  // is left in the output buffer, marked off by "|".
  std::string format(const std::string& line) {
    std::string output;
    format_line(line, output, printer_);
    flush_destination(printer_);
    std::ifstream in(path_, std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string result = written.substr(written_before_) + "|" + output;
    written_before_ = written.size();
    return result;
  }

  // Re-reads the geometry after a change of the settings.
  static void set_geometry(const char* line_length, const char* left_margin) {
    settings.line_length = line_length;
    settings.left_margin = left_margin;
    make_page_map();
  }

  std::string path_;
  PrinterStream printer_;
  size_t written_before_ = 0;
};

std::string text(size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) out.push_back(static_cast<char>('a' + i % 26));
  return out;
}

TEST_F(LineFormatterTest, SingleLines) {
  struct Case {
    const char* name;
    uint8_t style;
    std::string line;
    std::string expected;
  } cases[] = {
      {"wraps after 80 columns", 0, text(100), text(80) + "\r\n|     " + text(100).substr(80)},
      {"exactly 80 columns", 0, text(80), "|" + text(80)},
      {"zero byte ends the line", 0, std::string("ab\0cd", 5), "|ab"},
      {"other control bytes are characters", 0, "a\x1b\b\rb", "|a\x1b\b\rb"},
      {"tab at 0", 0, "\tx", "|        x"},
      {"tab at 7", 0, "1234567\tx", "|1234567 x"},
      {"tab at 8", 0, "12345678\tx", "|12345678        x"},
      {"tab counted after the number", STYLE_LINE_NUMBERS, "ab\tx", "|   1|ab      x"},
      {"tab after a control string", STYLE_CONTROL_CODES, "\x02\tx", "|<B>     x"},
      {"tab beyond the last stop wraps", 0, text(75) + "\tx", text(75) + "      \r\n|     x"},
      {"tab on a continuation", 0, text(80) + "\tx", text(80) + "\r\n|        x"},
      {"control bytes with the switch", STYLE_CONTROL_CODES, "\x02\x04\x13\x19x\x19\x13\x04\x02",
       "|<B><D><U><I>x</I></U></D></B>"},
      {"control bytes take no column", STYLE_CONTROL_CODES, "\x02" + text(79) + "\x02",
       "|<B>" + text(79) + "</B>"},
      {"a control byte after a full line wraps", STYLE_CONTROL_CODES, text(80) + "\x02",
       text(80) + "\r\n|     <B>"},
      {"control bytes without the switch", 0,
       "\x02"
       "abc\x02\x04\x13\x19",
       "|abc"},
      {"line comment", STYLE_HIGHLIGHT_COMMENTS, "x = 1; // c", "|x = 1; <H>// c</H>"},
      {"comment openers inside a line comment", STYLE_HIGHLIGHT_COMMENTS, "// a /* b */",
       "|<H>// a /* b */</H>"},
      {"slash star slash", STYLE_HIGHLIGHT_COMMENTS, "a/*/b", "|a<H>/*/</H>b"},
      {"closer outside a comment", STYLE_HIGHLIGHT_COMMENTS, "a */ b", "|a */ b"},
      {"no highlighting without the switch", 0, "/* a */ // b", "|/* a */ // b"},
      {"comment wraps without new strings", STYLE_HIGHLIGHT_COMMENTS, "/* " + text(80),
       "<H>/* " + text(77) + "\r\n|     " + text(80).substr(77) + "</H>"},
      {"close pair counts as one step", STYLE_HIGHLIGHT_COMMENTS, "/*" + text(77) + "*/x",
       "<H>/*" + text(77) + "*/</H>\r\n|     x"},
      {"close pair takes two columns", STYLE_HIGHLIGHT_COMMENTS, "/*" + text(76) + "*/xy",
       "<H>/*" + text(76) + "*/</H>\r\n|     xy"},
  };
  for (const Case& c : cases) {
    line_formatter_state = LineFormatterState{};
    settings.style_flags = c.style;
    EXPECT_EQ(format(c.line), c.expected) << c.name;
  }
}

TEST_F(LineFormatterTest, LineNumbersAndLeftMarginPrefixTheFirstLineOnly) {
  settings.style_flags = STYLE_LINE_NUMBERS;
  set_geometry("80", "3");
  line_formatter_state.line_counter = 12;
  EXPECT_EQ(format(text(100)), "     12|" + text(72) + "\r\n|        " + text(100).substr(72));
  EXPECT_EQ(page_line, 1);
  EXPECT_EQ(format("x"), "|     13|x");
  EXPECT_EQ(line_formatter_state.line_counter, 14);

  line_formatter_state.line_counter = 12345;
  EXPECT_EQ(format("x"), "|   12345|x");
}

TEST_F(LineFormatterTest, NarrowLinesWrapAfterEveryCharacter) {
  set_geometry("3", "0");
  EXPECT_EQ(format("abcdef"), "abc\r\n     d\r\n     e\r\n|     f");
  EXPECT_EQ(page_line, 3);
}

TEST_F(LineFormatterTest, BlockCommentSpansLines) {
  settings.style_flags = STYLE_HIGHLIGHT_COMMENTS | STYLE_LINE_NUMBERS;
  EXPECT_EQ(format("a /* b"), "|   1|a <H>/* b</H>");
  EXPECT_EQ(format("c"), "|   2|<H>c</H>");
  EXPECT_EQ(format("d */ e"), "|   3|<H>d */</H> e");
  EXPECT_EQ(format("f"), "|   4|f");
  EXPECT_EQ(line_formatter_state.comment_state, kNoComment);
}

TEST_F(LineFormatterTest, LineCommentEndsWithItsLine) {
  settings.style_flags = STYLE_HIGHLIGHT_COMMENTS;
  EXPECT_EQ(format("a // b"), "|a <H>// b</H>");
  EXPECT_EQ(format("c"), "|c");
}

TEST_F(LineFormatterTest, ControlStatesLastAcrossLines) {
  settings.style_flags = STYLE_CONTROL_CODES;
  EXPECT_EQ(format("\x02"
                   "a"),
            "|<B>a");
  EXPECT_EQ(format("b\x02"), "|b</B>");
  EXPECT_TRUE(format("\x19").find("<I>") != std::string::npos);
  EXPECT_TRUE(line_formatter_state.italic_active);
}

TEST_F(LineFormatterTest, FormFeedIsSentAndEndsThePage) {
  page_line = 10;
  EXPECT_EQ(format("ab\fcd"), "|ab\fcd");
  EXPECT_EQ(page_line, 66);
}

}  // namespace
