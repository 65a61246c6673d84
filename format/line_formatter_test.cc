#include "format/line_formatter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "format/format_test_support.h"
#include "format/page_geometry.h"
#include "format/page_printer.h"
#include "output/run_destination.h"
#include "printer/printer_definition.h"
#include "settings/settings.h"
#include "test_support/memory_destination.h"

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

  // Formats |line| and gives what went to the destination: the last printed
  // line, without its line end, marked off by "|" from the lines before it.
  std::string format(const std::string& line, ColumnRule rule = ColumnRule::kBytes) {
    last_ = format_line(line_layout(rule), line, printer_);
    return written_since();
  }

  // What went to the destination since the last call, marked off as above.
  std::string written_since() {
    flush_destination(printer_);
    std::ifstream in(path_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(written_before_));
    std::string lines((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    written_before_ += lines.size();
    EXPECT_TRUE(lines.ends_with("\r\n"));
    lines.resize(lines.size() - 2);
    size_t last = lines.rfind("\r\n");
    size_t split = last == std::string::npos ? 0 : last + 2;
    return lines.substr(0, split) + "|" + lines.substr(split);
  }

  // Re-reads the geometry after a change of the settings. The texts are
  // moved in: copied from a literal, GCC 12 warns of an overlap that cannot
  // occur (-Wrestrict).
  static void set_geometry(std::string line_length, std::string left_margin) {
    settings.line_length = std::move(line_length);
    settings.left_margin = std::move(left_margin);
    make_page_map();
  }

  std::string path_;
  PrinterStream printer_;
  size_t written_before_ = 0;
  LineResult last_;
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
      {"control bytes inside long runs", 0, "abcdefgh\x1bijklmnop\x01qrstuvw\x7fxyz",
       "|abcdefgh\x1bijklmnop\x01qrstuvw\x7fxyz"},
      {"a tab just after a plain control byte", 0, "abc\x1b\tx", "|abc\x1b    x"},
      {"tab at 0", 0, "\tx", "|        x"},
      {"tab at 7", 0, "1234567\tx", "|1234567 x"},
      {"tab at 8", 0, "12345678\tx", "|12345678        x"},
      {"tab counted after the number", STYLE_LINE_NUMBERS, "ab\tx", "|   1|ab      x"},
      {"tab after a control string", STYLE_CONTROL_CODES, "\x02\tx", "|<B>        x"},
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
    // ASCII prints alike whichever way the columns are counted.
    for (ColumnRule rule : {ColumnRule::kBytes, ColumnRule::kUtf8}) {
      line_formatter_state = LineFormatterState{};
      settings.style_flags = c.style;
      EXPECT_EQ(format(c.line, rule), c.expected) << c.name;
    }
  }
}

// Under UTF-8 a character takes its display width: tabs, wraps and the line
// length count columns, not bytes.
TEST_F(LineFormatterTest, Utf8CharactersTakeTheirDisplayWidth) {
  const std::string e_acute = "\xC3\xA9";
  const std::string dash = "\xE2\x80\x94";
  const std::string quotes = "\xE2\x80\x9C\xE2\x80\x9D";
  const std::string euro = "\xE2\x82\xAC";
  const std::string omega = "\xCE\xA9";
  const std::string sun = "\xE6\x97\xA5";  // two columns each
  const std::string book = "\xE6\x9C\xAC";
  const std::string word = "\xE8\xAA\x9E";
  const std::string acute = "\xCC\x81";  // combining: no column
  const std::string c1 = "\xC2\x85";     // a C1 control: one column
  struct Case {
    const char* name;
    uint8_t style;
    const char* line_length;
    std::string line;
    std::string expected;
  } cases[] = {
      {"ambiguous characters take one column each", 0, "10",
       e_acute + dash + quotes + euro + omega + "abcd",
       "|" + e_acute + dash + quotes + euro + omega + "abcd"},
      {"the line length counts them as one", 0, "10",
       e_acute + dash + quotes + euro + omega + "abcde",
       e_acute + dash + quotes + euro + omega + "abcd\r\n|     e"},
      {"five wide characters fill ten columns", 0, "10", sun + book + word + sun + book,
       "|" + sun + book + word + sun + book},
      {"a wide character that ends the line", 0, "10", "abcdefgh" + sun + "x",
       "abcdefgh" + sun + "\r\n|     x"},
      {"a wide character in the last column wraps whole", 0, "10", "abcdefghi" + sun + "x",
       "abcdefghi\r\n|     " + sun + "x"},
      {"wide characters after the number", STYLE_LINE_NUMBERS, "10", sun + book + word,
       "   1|" + sun + book + "\r\n|     " + word},
      {"a continuation too narrow for a wide character takes it all the same", 0, "6",
       sun + book + word + sun, sun + book + word + "\r\n|     " + sun},
      {"a tab after a wide character", 0, "80", sun + "\tx", "|" + sun + "      x"},
      {"a tab after a combining mark", 0, "80", "e" + acute + "\tx", "|e" + acute + "       x"},
      {"a tab after ambiguous characters", 0, "80", dash + euro + "\tx",
       "|" + dash + euro + "      x"},
      {"a combining mark stays on the full line", 0, "10", "abcdefghij" + acute + "k",
       "abcdefghij" + acute + "\r\n|     k"},
      {"a combining mark on a line of its own", 0, "80", acute + "a", "|" + acute + "a"},
      {"a C1 control takes one column", 0, "4", "ab" + c1 + "cd", "ab" + c1 + "c\r\n|     d"},
      {"comment marks around UTF-8", STYLE_HIGHLIGHT_COMMENTS, "80", "/* " + e_acute + " */ x",
       "|<H>/* " + e_acute + " */</H> x"},
      {"a slash before a character of several bytes", STYLE_HIGHLIGHT_COMMENTS, "80",
       "a/" + sun + "/" + e_acute, "|a/" + sun + "/" + e_acute},
      {"a zero byte after UTF-8 ends the text", 0, "80", sun + std::string("\0", 1) + book,
       "|" + sun},
      {"a control byte between wide characters", STYLE_CONTROL_CODES, "80", sun + "\x02" + book,
       "|" + sun + "<B>" + book},
  };
  for (const Case& c : cases) {
    line_formatter_state = LineFormatterState{};
    settings.style_flags = c.style;
    set_geometry(c.line_length, "0");
    EXPECT_EQ(format(c.line, ColumnRule::kUtf8), c.expected) << c.name;
  }
  // Counted a byte a column, the same wide characters wrap sooner.
  set_geometry("10", "0");
  settings.style_flags = 0;
  EXPECT_EQ(format(sun + book + word + "x"), "|" + sun + book + word + "x");
  EXPECT_EQ(format(sun + book + word + "xy"), sun + book + word + "x\r\n|     y");
}

// Under UTF-8 a line in pieces of whole characters prints as the line whole.
TEST_F(LineFormatterTest, Utf8PiecesPrintAsTheWholeLine) {
  const std::string line =
      "\xC3\xA9/\xE6\x97\xA5*\xE2\x80\x94/* \xE6\x9C\xAC\xCC\x81\t\xE8\xAA\x9E */" + text(10) +
      "\xE6\x97\xA5";
  settings.style_flags = STYLE_HIGHLIGHT_COMMENTS | STYLE_LINE_NUMBERS;
  set_geometry("16", "0");
  line_formatter_state = LineFormatterState{};
  const std::string whole = format(line, ColumnRule::kUtf8);
  const LineLayout layout = line_layout(ColumnRule::kUtf8);
  for (size_t cut = 0; cut <= line.size(); ++cut) {
    if (cut < line.size() && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) continue;
    line_formatter_state = LineFormatterState{};
    LineInProgress progress;
    begin_line(layout, progress, printer_);
    format_piece(layout, progress, std::string_view(line).substr(0, cut), printer_);
    format_piece(layout, progress, std::string_view(line).substr(cut), printer_);
    end_line(layout, progress, printer_);
    EXPECT_EQ(written_since(), whole) << "cut at " << cut;
  }
}

TEST_F(LineFormatterTest, LineNumbersAndLeftMarginPrefixTheFirstLineOnly) {
  settings.style_flags = STYLE_LINE_NUMBERS;
  set_geometry("80", "3");
  line_formatter_state.line_counter = 12;
  EXPECT_EQ(format(text(100)), "     12|" + text(72) + "\r\n|        " + text(100).substr(72));
  EXPECT_EQ(last_.lines_used, 2);
  EXPECT_EQ(format("x"), "|     13|x");
  EXPECT_EQ(line_formatter_state.line_counter, 14);

  line_formatter_state.line_counter = 12345;
  EXPECT_EQ(format("x"), "|   12345|x");
}

TEST_F(LineFormatterTest, NarrowLinesWrapAfterEveryCharacter) {
  set_geometry("3", "0");
  EXPECT_EQ(format("abcdef"), "abc\r\n     d\r\n     e\r\n|     f");
  EXPECT_EQ(last_.lines_used, 4);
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
  EXPECT_EQ(line_formatter_state.controls_on, 0b1000);  // italic alone
}

// A line that comes in pieces (longer than the read buffer) prints exactly
// as the same line whole, wherever the pieces are cut: inside a comment
// opener or closer, before a zero byte, at the wrap.
TEST_F(LineFormatterTest, PiecesPrintAsTheWholeLine) {
  const std::string lines[] = {
      "a /* b */ c // d",
      "/*" + text(77) + "*/x/",
      text(79) + "\t/" + "/x",
      "x\x02y\x04\tz\x13\x19/*\f*/ *",
      std::string("ab/\0/*cd", 9),
      "*/ / * /",
      text(200) + "\t\t" + text(90),
  };
  const uint8_t styles[] = {0, STYLE_HIGHLIGHT_COMMENTS | STYLE_LINE_NUMBERS,
                            STYLE_HIGHLIGHT_COMMENTS | STYLE_CONTROL_CODES};
  for (uint8_t style : styles) {
    settings.style_flags = style;
    set_geometry("80", "2");
    for (const std::string& line : lines) {
      SCOPED_TRACE(testing::PrintToString(line) + " style " + std::to_string(style));
      for (int open_comment = 0; open_comment < 2; ++open_comment) {
        line_formatter_state = LineFormatterState{};
        line_formatter_state.comment_state = open_comment ? kBlockComment : kNoComment;
        std::string whole = format(line);
        LineResult whole_result = last_;
        // Formats the line cut into pieces of the given sizes (the rest last).
        auto in_pieces = [&](const std::vector<size_t>& sizes) {
          line_formatter_state = LineFormatterState{};
          line_formatter_state.comment_state = open_comment ? kBlockComment : kNoComment;
          LineLayout layout = line_layout();
          LineInProgress progress;
          begin_line(layout, progress, printer_);
          size_t at = 0;
          for (size_t size : sizes) {
            format_piece(layout, progress, std::string_view(line).substr(at, size), printer_);
            at += size;
          }
          format_piece(layout, progress, std::string_view(line).substr(at), printer_);
          format_piece(layout, progress, "", printer_);
          last_ = end_line(layout, progress, printer_);
          return written_since();
        };
        std::vector<size_t> bytes(line.size(), 1);
        EXPECT_EQ(in_pieces(bytes), whole) << "one byte a piece";
        for (size_t cut = 0; cut <= line.size(); ++cut) {
          ASSERT_EQ(in_pieces({cut}), whole) << "cut at " << cut;
          EXPECT_EQ(last_.lines_used, whole_result.lines_used);
          EXPECT_EQ(last_.form_feed, whole_result.form_feed);
        }
      }
    }
  }
}

// The printer stream hands its buffer on only when it is full, also where a
// tab's blanks, a wrap, a comment's highlight or a control byte's string
// (its line feed sent as a line end) does not fit in what is left of it:
// every write but the last is the buffer's full size, and no byte is lost or
// doubled at the cuts.
TEST_F(LineFormatterTest, StepsCutByTheFullBufferKeepEveryByte) {
  settings.style_flags = STYLE_HIGHLIGHT_COMMENTS | STYLE_CONTROL_CODES;
  printer_definition.bold_off = "</B\n>";
  set_geometry("20", "0");
  MemoryOutput output;
  PrinterStream stream;
  attach_destination(stream, std::make_unique<MemoryDestination>(output));
  const LineLayout layout = line_layout();
  const std::string line = "\t\x02/*x*/\x02 " + text(20);
  const std::string printed = "        <B><H>/*x*/</H></B\r\n> " + text(20).substr(0, 6) +
                              "\r\n     " + text(20).substr(6) + "\r\n";
  const size_t lines = 40000;
  for (size_t n = 0; n < lines; ++n) format_line(layout, line, stream);
  ASSERT_TRUE(close_destination(stream));
  ASSERT_GE(output.writes.size(), 3u);
  for (size_t w = 0; w + 1 < output.writes.size(); ++w) {
    ASSERT_EQ(output.writes[w].size(), output.writes[0].size()) << "write " << w;
  }
  std::string expected;
  for (size_t n = 0; n < lines; ++n) expected += printed;
  EXPECT_EQ(output.bytes(), expected);
}

TEST_F(LineFormatterTest, FormFeedIsSentAndEndsThePage) {
  EXPECT_EQ(format("ab\fcd"), "|ab\fcd");
  EXPECT_TRUE(last_.form_feed);
  EXPECT_EQ(last_.lines_used, 1);
  EXPECT_EQ(format("abcd"), "|abcd");
  EXPECT_FALSE(last_.form_feed);
}

}  // namespace

// Scanning a buffer: where the line ends and what is taken, and the same
// printed bytes as the line formatted whole.
TEST_F(LineFormatterTest, ScanFindsTheLineEndAndTakesWhatItFormats) {
  settings.style_flags = STYLE_HIGHLIGHT_COMMENTS;
  struct Case {
    std::string buffer;
    bool text_mode;
    bool more_follows;
    size_t taken;
    bool line_ended;
    std::string printed;  // as format() marks it
  };
  const std::vector<Case> cases = {
      {"a/*b\nnext", true, true, 5, true, "|a<H>/*b</H>"},
      {"ab\r\nnext", true, true, 4, true, "|ab"},
      {"ab\r\nnext", false, true, 4, true, "|ab\r"},
      {"a\rb\n", true, true, 4, true, "|a\rb"},
      // A carriage return at the end may still pair with a line feed.
      {"ab\r", true, true, 2, false, "|ab"},
      {"ab\r", true, false, 3, false, "|ab\r"},
      // After a zero byte only the line end is looked for.
      {std::string("a\0b/*c\r\nn", 9), true, true, 8, true, "|a"},
      {std::string("a\0bc", 4), true, true, 4, false, "|a"},
      {"x/", true, true, 2, false, "|x/"},
  };
  for (const Case& c : cases) {
    line_formatter_state = LineFormatterState{};
    LineInProgress line;
    const LineLayout layout = line_layout();
    begin_line(layout, line, printer_);
    ScanResult scan = format_scan(layout, line, c.buffer, c.text_mode, c.more_follows, printer_);
    end_line(layout, line, printer_);
    EXPECT_EQ(scan.taken, c.taken) << testing::PrintToString(c.buffer);
    EXPECT_EQ(scan.line_ended, c.line_ended) << testing::PrintToString(c.buffer);
    EXPECT_EQ(written_since(), c.printed) << testing::PrintToString(c.buffer);
  }
}

namespace {

// What formatting a file gives: the printed bytes, the file position after
// each line, and the printed lines each line or group of lines took.
struct Formatted {
  std::string printed;
  std::vector<uint64_t> line_ends;
  std::vector<int64_t> lines_used;
  size_t simple_lines = 0;  // lines that format_simple_lines took
};

// Formats |content| line by line with format_source_line or, with
// |group| > 0, in groups of up to |group| lines with format_simple_lines
// wherever it takes them, each group in no more than |page_lines|.
Formatted format_file(const std::string& content, bool byte_for_byte, size_t group,
                      int64_t page_lines) {
  const std::string source_path = format_test::scratch_file(".c");
  const std::string printer_path = format_test::scratch_file(".out");
  std::ofstream(source_path, std::ios::binary) << content;
  TextFile source;
  PrinterStream printer;
  EXPECT_TRUE(open_text_file(source_path, source).opened);
  source.byte_for_byte = byte_for_byte;
  EXPECT_TRUE(open_destination(printer_path, printer));
  line_formatter_state = LineFormatterState{};
  const LineLayout layout = line_layout();
  Formatted result;
  std::vector<uint64_t> ends(group);
  while (bytes_left(source)) {
    if (group > 0) {
      SimpleLines simple =
          format_simple_lines(layout, source, printer, page_lines, ends, source.buffer_end);
      if (simple.lines > 0) {
        EXPECT_LE(simple.printed, page_lines);
        result.line_ends.insert(result.line_ends.end(), ends.begin(),
                                ends.begin() + static_cast<ptrdiff_t>(simple.lines));
        result.lines_used.push_back(simple.printed);
        result.simple_lines += simple.lines;
        continue;
      }
    }
    LineResult line = format_source_line(layout, source, printer);
    result.line_ends.push_back(source.position);
    result.lines_used.push_back(line.lines_used);
  }
  EXPECT_TRUE(close_destination(printer));
  close_text_file(source);
  std::ifstream in(printer_path, std::ios::binary);
  result.printed.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return result;
}

}  // namespace

// The common lines taken together print as the same lines one by one: the
// same bytes, file positions and printed lines, whatever the style, the
// page lines left and the reading of line ends.
TEST_F(LineFormatterTest, SimpleLinesPrintAsLineByLine) {
  const std::string content =
      "int a; /* one\r\n two */ b = c / d;\n\tx\t\ty\n" + text(150) + "\n" + text(77) +
      "\t\tz\n/*" + text(76) + "*/xy\n" +
      "a // b /* c\n\x1b plain\x01 control\x7f\nlone\rcr\r\n\r\n\n" +
      "end /* open\n\t*\tstar\nx/\n*/\n\x02" + "bold\nff\fhere\n" + std::string("cut\0x\n", 6) +
      "a\t\t\t\t\t\t\t\t\t\t\tb\n" + "\t\t\t\t\t\t\t\t\t\tten\n/*\n\t\t\tin */\n\t\t\t\n\t\tx\n" +
      // Bytes at the edges of the plain ones; a control byte that is plain
      // after all; specials past the first 16 and the first 32 bytes.
      "\xe9t\xe9 \x80\xff\x1f\x20 " + text(60) + "\x1f" + text(3) + "/" + text(2) + "/*x*/\n" +
      text(40) + "\t" + text(20) + "\n" + text(30) + "\x19" + "italic\nlast";
  struct Style {
    uint8_t flags;
    const char* line_length;
    const char* margin;
  };
  const Style styles[] = {
      {0, "80", "0"},
      // Margin and number take 8 columns; two tabs fill the line.
      {STYLE_LINE_NUMBERS | STYLE_HIGHLIGHT_COMMENTS, "24", "3"},
      {STYLE_LINE_NUMBERS | STYLE_HIGHLIGHT_COMMENTS, "80", "2"},
      {STYLE_HIGHLIGHT_COMMENTS | STYLE_CONTROL_CODES, "20", "0"},
      {STYLE_LINE_NUMBERS | STYLE_HIGHLIGHT_COMMENTS, "7", "3"},
  };
  for (const Style& style : styles) {
    settings.style_flags = style.flags;
    set_geometry(style.line_length, style.margin);
    for (bool byte_for_byte : {false, true}) {
      const Formatted one_by_one = format_file(content, byte_for_byte, 0, 0);
      for (int64_t page_lines : {1, 2, 3, 100}) {
        SCOPED_TRACE("style " + std::to_string(style.flags) + " length " + style.line_length +
                     " byte for byte " + std::to_string(byte_for_byte) + " page lines " +
                     std::to_string(page_lines));
        // One line a group: each group's printed lines are that line's.
        const Formatted single = format_file(content, byte_for_byte, 1, page_lines);
        EXPECT_EQ(single.printed, one_by_one.printed);
        EXPECT_EQ(single.line_ends, one_by_one.line_ends);
        EXPECT_EQ(single.lines_used, one_by_one.lines_used);
        // Most lines are common ones, unless they wrap past the page lines.
        if (page_lines == 100) {
          EXPECT_GT(single.simple_lines, 12u);
        }
        const Formatted grouped = format_file(content, byte_for_byte, 64, page_lines);
        EXPECT_EQ(grouped.printed, one_by_one.printed);
        EXPECT_EQ(grouped.line_ends, one_by_one.line_ends);
      }
    }
  }
}

// A line that needs more than plain bytes, tabs, wraps, comments, the
// control bytes that switch a style and carriage returns of their own, or
// that is not whole in the buffer before the end given, or whose wraps would
// pass the page lines given, is left to format_source_line: nothing of it is
// written or taken, and the styles its control bytes switched are as before
// it.
TEST_F(LineFormatterTest, SimpleLinesLeaveALineThatNeedsMore) {
  settings.style_flags = STYLE_HIGHLIGHT_COMMENTS | STYLE_CONTROL_CODES;
  struct Case {
    std::string content;
    int64_t page_lines;
    size_t taken;  // lines
    size_t text_end = SIZE_MAX;
    uint8_t controls_on = 0;  // the styles on after the lines taken
  };
  const Case cases[] = {
      {"a\tb /* c\nd */ e // f\ng\n", 10, 3},
      {"a\nff\fx\nb\n", 10, 1},
      {std::string("a\0b\nc\n", 6), 10, 0},
      {"x\x02y\n", 10, 1, SIZE_MAX, 0b0001},
      {"a\x04\x13\x13\nb\x19\n", 10, 2, SIZE_MAX, 0b1010},
      {"lone\rcr\n", 10, 1},
      {"\x02" + text(100) + "\n", 1, 0},
      {"a\x02\n\x02" + text(100) + "\n", 2, 1, SIZE_MAX, 0b0001},
      {"\x19no line end", 10, 0},
      {"a\x19\nb\x02\n", 10, 1, 4, 0b1000},
      {"cr lf\r\nnext", 10, 1},
      {"no line end", 10, 0},
      {"x/", 10, 0},
      {text(100) + "\n", 1, 0},
      {text(100) + "\n", 2, 1},
      {"a\nb\n" + text(100) + "\n", 3, 2},
      // Only the bytes before the end given count as read.
      {"ab\ncd\nef\n", 10, 1, 5},
      {"ab\ncd\nef\n", 10, 2, 6},
      {"ab\r\ncd\n", 10, 0, 3},
      {"a/\n", 10, 0, 2},
      {"x\t" + text(100) + "\n", 10, 0, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.content) + " in " + std::to_string(c.page_lines) +
                 " before " + std::to_string(c.text_end));
    const std::string path = format_test::scratch_file(".c");
    std::ofstream(path, std::ios::binary) << c.content;
    TextFile source;
    ASSERT_TRUE(open_text_file(path, source).opened);
    ASSERT_TRUE(bytes_left(source));
    line_formatter_state = LineFormatterState{};
    const size_t used_before = printer_.used;
    std::vector<uint64_t> ends(64);
    SimpleLines simple =
        format_simple_lines(line_layout(), source, printer_, c.page_lines, ends, c.text_end);
    EXPECT_EQ(simple.lines, c.taken);
    uint64_t taken_bytes = 0;
    if (c.taken > 0) taken_bytes = ends[c.taken - 1];
    EXPECT_EQ(source.position, taken_bytes);
    EXPECT_EQ(line_formatter_state.line_counter, static_cast<int32_t>(1 + c.taken));
    EXPECT_EQ(line_formatter_state.controls_on, c.controls_on);
    if (c.taken == 0) {
      EXPECT_EQ(printer_.used, used_before);
    }
    close_text_file(source);
  }
}

// Tab stops count printed columns: a control string or a comment's highlight
// string takes none, so the text after a tab lines up as it would without
// them, whether the line is formatted whole, read from a file line by line,
// or taken with the common lines.
TEST_F(LineFormatterTest, TabStopsCountPrintedColumns) {
  struct Case {
    const char* name;
    uint8_t style;
    const char* line_length;
    std::string content;   // lines of a file, each with its line feed
    std::string expected;  // the printed lines
  };
  const Case cases[] = {
      {"highlight", STYLE_HIGHLIGHT_COMMENTS, "80", "/* a\tb */\tX\n",
       "<H>/* a    b */</H>    X\r\n"},
      {"a block comment that goes on", STYLE_HIGHLIGHT_COMMENTS, "80", "/*\n\tb */\tX\n",
       "<H>/*</H>\r\n<H>        b */</H>    X\r\n"},
      {"after the line number", STYLE_HIGHLIGHT_COMMENTS | STYLE_LINE_NUMBERS, "80",
       "x;\t/* a\tb */\tc\n", "   1|x;      <H>/* a    b */</H>    c\r\n"},
      {"bold", STYLE_CONTROL_CODES, "80",
       "\x02"
       "ab\x02\tX\n",
       "<B>ab</B>      X\r\n"},
      {"underline", STYLE_CONTROL_CODES, "80", "\x13u\x13\tX\n", "<U>u</U>       X\r\n"},
      {"bold and highlight", STYLE_CONTROL_CODES | STYLE_HIGHLIGHT_COMMENTS, "80",
       "\x02/*\x02\tX */\tY\n", "<B><H>/*</B>      X */</H>    Y\r\n"},
      // The comment closes on the continuation: its tab counts from there.
      {"a wrap between them", STYLE_HIGHLIGHT_COMMENTS, "30", "/*" + text(29) + "*/\tX\n",
       "<H>/*" + text(28) + "\r\n     " + text(29).substr(28) + "*/</H>        X\r\n"},
      // Without control strings nothing moves.
      {"plain tabs", STYLE_HIGHLIGHT_COMMENTS, "40", "a\tb\t" + text(30) + "\tc\n",
       "a       b       " + text(24) + "\r\n     " + text(30).substr(24) + "     c\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings.style_flags = c.style;
    set_geometry(c.line_length, "0");
    const Formatted one_by_one = format_file(c.content, false, 0, 0);
    EXPECT_EQ(one_by_one.printed, c.expected);
    const Formatted grouped = format_file(c.content, false, 64, 100);
    EXPECT_EQ(grouped.printed, c.expected);
    if (!(c.style & STYLE_CONTROL_CODES)) {
      EXPECT_GT(grouped.simple_lines, 0u);
    }
  }
}

// Where comments open and close, their highlight strings stand around them,
// however long the line before is and wherever it wraps; a block comment goes
// on into the next lines, a line comment ends with its line. The lines are
// formatted one by one and taken with the common lines: both must print what
// is expected here, so that a wrong rule shows even where both agree.
TEST_F(LineFormatterTest, CommentsAreHighlightedWhereverTheyStand) {
  const std::string t = text(250);
  struct Case {
    const char* name;
    const char* line_length;
    std::string content;
    std::string expected;
  };
  const Case cases[] = {
      {"short", "80", "a /* b */ c // d\ne\n", "a <H>/* b */</H> c <H>// d</H>\r\ne\r\n"},
      {"closed after 250 bytes", "300", "/*" + t + "*/x\ny\n", "<H>/*" + t + "*/</H>x\r\ny\r\n"},
      {"goes on past a long line", "300", "/* a\n" + t + " */ b /\n",
       "<H>/* a</H>\r\n<H>" + t + " */</H> b /\r\n"},
      {"closed after wraps", "80", "/*" + t + "*/x\n",
       "<H>/*" + t.substr(0, 78) + "\r\n     " + t.substr(78, 75) + "\r\n     " +
           t.substr(153, 75) + "\r\n     " + t.substr(228) + "*/</H>x\r\n"},
      {"a line comment after a long line", "300", t + "// c\nd */\n",
       t + "<H>// c</H>\r\nd */\r\n"},
      {"opened after a long line", "300", t + "/* c\nd */e\n",
       t + "<H>/* c</H>\r\n<H>d */</H>e\r\n"},
  };
  settings.style_flags = STYLE_HIGHLIGHT_COMMENTS;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_geometry(c.line_length, "0");
    EXPECT_EQ(format_file(c.content, false, 0, 0).printed, c.expected);
    const Formatted grouped = format_file(c.content, false, 64, 100);
    EXPECT_EQ(grouped.printed, c.expected);
    EXPECT_GT(grouped.simple_lines, 0u);
  }
}
