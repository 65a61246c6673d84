#include "platform/transcode.h"

#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test_support/scratch_test.h"

namespace {

struct TranscodeCase {
  const char* code_page;
  std::string utf8;
  std::string expected;
};

// Every case names the bytes the printer receives.
const TranscodeCase kTranscodeCases[] = {
    // Accented letters.
    {"CP437", "café Größe",
     "caf\x82 Gr\x94\xE1"
     "e"},
    {"CP858", "café Größe",
     "caf\x82 Gr\x94\xE1"
     "e"},
    {"ISO-8859-15", "café Größe",
     "caf\xE9 Gr\xF6\xDF"
     "e"},
    {"CP437", "Łódź",
     "L\xA2"
     "dz"},
    {"ISO-8859-15", "Œuvre", "\xBCuvre"},
    {"CP437", "Œuvre", "OEuvre"},
    // The euro sign: only CP858 and ISO 8859-15 have it.
    {"CP437", "5 €", "5 EUR"},
    {"CP858", "5 €", "5 \xD5"},
    {"ISO-8859-15", "5 €", "5 \xA4"},
    // CP858 gave the dotless i's place to the euro.
    {"CP858", "ı", "i"},
    // Box drawing.
    {"CP437", "┌─┐│└┘═║╔", "\xDA\xC4\xBF\xB3\xC0\xD9\xCD\xBA\xC9"},
    {"CP858", "┌─┐│└┘═║╔", "\xDA\xC4\xBF\xB3\xC0\xD9\xCD\xBA\xC9"},
    {"ISO-8859-15", "┌─┐│", "+-+|"},
    // Quotes, dashes, arrows and ellipses.
    {"CP437", "“q” ‘s’", "\"q\" 's'"},
    {"ISO-8859-15", "a–b—c…", "a-b--c..."},
    {"CP858", "x → y", "x -> y"},
    // A transliteration longer than its character.
    {"ISO-8859-15", "½½", " 1/2  1/2 "},
    // No mapping and no transliteration.
    {"CP437", "a中b", "a?b"},
    {"ISO-8859-15", "═", "?"},
    // Plain text and control bytes pass as they are.
    {"CP437", "\tx = 1;\f", "\tx = 1;\f"},
    {"CP437", "", ""},
};

TEST(TranscodeTest, ConvertsUtf8ToTheCodePage) {
  for (const TranscodeCase& c : kTranscodeCases) {
    CodePage code_page;
    ASSERT_EQ(open_code_page(c.code_page, code_page), CodePageResult::kOpen) << c.code_page;
    std::string out = "left over";
    transcode_utf8(code_page, c.utf8, out);
    EXPECT_EQ(out, c.expected) << c.code_page << ": " << c.utf8;
  }
}

TEST(TranscodeTest, BytesThatAreNotUtf8BecomeQuestionMarks) {
  CodePage code_page;
  ASSERT_EQ(open_code_page("CP437", code_page), CodePageResult::kOpen);
  std::string out;
  transcode_utf8(code_page,
                 "a\xFF"
                 "b\xC3",
                 out);
  EXPECT_EQ(out, "a?b?");
  transcode_utf8(code_page, "\xE2\x82 é", out);  // a character cut short
  EXPECT_EQ(out, "? \x82");
}

TEST(TranscodeTest, LongLinesGrowTheOutput) {
  CodePage code_page;
  ASSERT_EQ(open_code_page("ISO-8859-15", code_page), CodePageResult::kOpen);
  std::string utf8;
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    utf8 += "½é";
    expected += " 1/2 \xE9";
  }
  std::string out;
  transcode_utf8(code_page, utf8, out);
  EXPECT_EQ(out, expected);
}

TEST(TranscodeTest, UnknownNamesAreRefused) {
  CodePage code_page;
  for (const char* name : {"NO-SUCH-CODE-PAGE", "", "CP437//IGNORE", "//"}) {
    EXPECT_EQ(open_code_page(name, code_page), CodePageResult::kUnknown) << name;
    EXPECT_FALSE(code_page_is_open(code_page)) << name;
  }
  std::array<char32_t, 128> points{};
  EXPECT_FALSE(code_page_upper_half("NO-SUCH-CODE-PAGE", points));
}

// Only a code page of one byte per character that keeps ASCII, without
// state, is taken: the formatter counts a column per byte, and no byte-order
// mark, shift sequence or changed control byte may reach the printer.
TEST(TranscodeTest, OnlySingleByteCodePagesThatKeepAsciiAreTaken) {
  struct NameCase {
    const char* name;
    CodePageResult result;
  };
  const NameCase kNames[] = {
      {"CP437", CodePageResult::kOpen},
      {"CP850", CodePageResult::kOpen},
      {"CP858", CodePageResult::kOpen},
      {"CP1252", CodePageResult::kOpen},  // bytes it leaves undefined are fine
      {"ISO-8859-15", CodePageResult::kOpen},
      {"KOI8-R", CodePageResult::kOpen},
      {"UTF-16", CodePageResult::kNotSingleByte},       // a byte-order mark, two bytes a character
      {"UCS-4", CodePageResult::kNotSingleByte},        // four bytes a character
      {"UTF-8", CodePageResult::kOpen},                 // a printer that takes UTF-8: no converter
      {"UTF-16BE", CodePageResult::kNotSingleByte},     // two bytes a character
      {"SHIFT_JIS", CodePageResult::kNotSingleByte},    // lead bytes
      {"EBCDIC-US", CodePageResult::kNotSingleByte},    // ASCII elsewhere
      {"VISCII", CodePageResult::kNotSingleByte},       // letters in place of control bytes
      {"ISO-2022-JP", CodePageResult::kNotSingleByte},  // shift sequences
      {"UTF-7", CodePageResult::kNotSingleByte},        // a state after "+"
      {"CP1255", CodePageResult::kNotSingleByte},       // holds a letter back for a mark after it
      {"NO-SUCH-CODE-PAGE", CodePageResult::kUnknown},
  };
  for (const NameCase& c : kNames) {
    CodePage code_page;
    EXPECT_EQ(open_code_page(c.name, code_page), c.result) << c.name;
    EXPECT_EQ(code_page_is_open(code_page), c.result == CodePageResult::kOpen) << c.name;
  }
}

TEST(TranscodeTest, NamesAreCaseBlindAsTheSystemKnowsThem) {
  CodePage code_page;
  ASSERT_EQ(open_code_page("cp858", code_page), CodePageResult::kOpen);
  std::string out;
  transcode_utf8(code_page, "€", out);
  EXPECT_EQ(out, "\xD5");
}

// The conversion borrows a UTF-8 locale for itself; the program's own locale
// is the same before and after.
TEST(TranscodeTest, LeavesTheProgramsLocaleAlone) {
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  const locale_t thread_before = uselocale(static_cast<locale_t>(0));
  CodePage code_page;
  ASSERT_EQ(open_code_page("CP437", code_page), CodePageResult::kOpen);
  std::string out;
  transcode_utf8(code_page, "Ł", out);  // transliterated only in a UTF-8 locale
  EXPECT_EQ(out, "L");
  EXPECT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)), before);
  EXPECT_EQ(uselocale(static_cast<locale_t>(0)), thread_before);
}

TEST(TranscodeTest, UpperHalfOfCodePages) {
  struct Glyph {
    const char* code_page;
    int byte;
    char32_t point;
  };
  const Glyph kGlyphs[] = {
      {"CP437", 0x80, U'Ç'},         {"CP437", 0xC4, U'─'},       {"CP437", 0xDB, U'█'},
      {"CP437", 0xE1, U'ß'},         {"CP437", 0xFF, 0x00A0},     {"CP858", 0xD5, U'€'},
      {"CP858", 0x9E, U'×'},         {"ISO-8859-15", 0xA4, U'€'}, {"ISO-8859-15", 0xE9, U'é'},
      {"ISO-8859-15", 0x80, 0x0080},
  };
  for (const Glyph& g : kGlyphs) {
    std::array<char32_t, 128> points{};
    ASSERT_TRUE(code_page_upper_half(g.code_page, points)) << g.code_page;
    EXPECT_EQ(points[static_cast<size_t>(g.byte - 128)], g.point) << g.code_page << " " << g.byte;
  }
}

TEST(TranscodeTest, UndefinedBytesHaveNoGlyph) {
  std::array<char32_t, 128> points{};
  ASSERT_TRUE(code_page_upper_half("CP1252", points));
  EXPECT_EQ(points[0x81 - 128], 0u);
  EXPECT_EQ(points[0x80 - 128], U'€');
}

// ---------------------------------------------------------------------------

struct Utf8Case {
  std::string bytes;
  bool valid;
};

const Utf8Case kUtf8Cases[] = {
    {"", true},
    {"plain ASCII text, longer than one word\n", true},
    {"é € 𝄞 \xEF\xBB\xBF", true},
    {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
    {"\xED\x9F\xBF", true},      // U+D7FF
    {"caf\xE9", false},          // Latin-1
    {"\x80", false},             // a continuation byte alone
    {"\xC3", false},             // cut short at the end
    {"\xC3 x", false},
    {"\xC0\xAF", false},          // overlong
    {"\xE0\x80\xAF", false},      // overlong
    {"\xF0\x80\x80\xAF", false},  // overlong
    {"\xED\xA0\x80", false},      // a surrogate
    {"\xF4\x90\x80\x80", false},  // above U+10FFFF
    {"\xF5\x80\x80\x80", false},
    {"\xFF", false},
    {"0123456789abcdef\xE2\x82\xAC", true},
    {"0123456789abcdef\xE2\x82", false},
};

TEST(Utf8CheckTest, WholeAndInEveryTwoPieces) {
  for (const Utf8Case& c : kUtf8Cases) {
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
    for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      Utf8Check check;
      utf8_check_feed(check, std::string_view(c.bytes).substr(0, cut));
      utf8_check_feed(check, std::string_view(c.bytes).substr(cut));
      EXPECT_EQ(utf8_check_done(check), c.valid) << c.bytes << " cut at " << cut;
    }
  }
}

// ---------------------------------------------------------------------------

class CodePageFileTest : public InScratchTest {
 protected:
  void SetUp() override {
    InScratchTest::SetUp();
    ASSERT_EQ(open_code_page("CP437", code_page_), CodePageResult::kOpen);
  }

  // Writes |content| as the current file, reads it with a read buffer of
  // |buffer_size| bytes and hands each piece of its lines through
  // convert_source_piece, as the page printer does; a line feed is added
  // back to each line that had one.
  std::vector<std::string> convert_file(const std::string& content, size_t buffer_size = 1 << 20) {
    write("source.c", content);
    TextFile source;
    EXPECT_TRUE(open_text_file("source.c", source).opened);
    set_read_buffer_size(source, buffer_size);
    return convert_open_file(source);
  }

  // Converts the lines of |source|, which is open, as convert_file does, and
  // closes it.
  std::vector<std::string> convert_open_file(TextFile& source) {
    begin_code_page_file(code_page_);
    std::vector<std::string> lines;
    std::string line;
    LinePiece piece;
    while (read_line_piece(source, piece)) {
      line.append(convert_source_piece(code_page_, source, piece.bytes, piece.ends_line));
      if (piece.ends_line) {
        if (piece.line_feed) line += '\n';
        lines.push_back(line);
        line.clear();
      }
    }
    close_text_file(source);
    return lines;
  }

  CodePage code_page_;
};

// What the file holds after |taken| bytes, read with a buffer of
// |buffer_size|: the bytes read ahead, then the file's descriptor.
TEST_F(CodePageFileTest, TheRestOfAFileIsCheckedForUtf8) {
  struct FileCase {
    std::string content;
    size_t taken;
    bool utf8;
  };
  // The check reads in large pieces; an invalid byte far into the file still counts.
  const std::string far(600 * 1024, 'x');
  const FileCase kCases[] = {
      {"int x; /* caf\xC3\xA9 */\n", 0, true},
      {"int x; /* caf\xE9 */\n", 0, false},
      {"int x; /* caf\xE9 */\n", 15, true},  // from the byte after the Latin-1 one
      {far + "caf\xC3\xA9\n", 0, true},
      {"caf\xC3\xA9\n" + far + "caf\xE9\n", 0, false},
      {"caf\xC3\xA9\n\x1A"
       "caf\xE9\n",
       0, true},  // nothing after Ctrl-Z is read
      {"caf\xE9\n\x1A", 0, false},
      {"", 0, true},
      {"abc", 3, true},  // at the end
  };
  for (const FileCase& c : kCases) {
    for (size_t buffer_size : {size_t{4}, size_t{64 * 1024}}) {
      SCOPED_TRACE(std::to_string(c.content.size()) + " bytes after " + std::to_string(c.taken) +
                   ", buffer " + std::to_string(buffer_size));
      write("source.c", c.content);
      TextFile source;
      ASSERT_TRUE(open_text_file("source.c", source).opened);
      set_read_buffer_size(source, buffer_size);
      for (size_t left = c.taken; left > 0;) {
        ASSERT_TRUE(bytes_left(source));
        const size_t step = std::min(left, unread_bytes(source).size());
        take_bytes(source, step);
        left -= step;
      }
      bytes_left(source);  // reads ahead as the formatter does
      const uint64_t position = source.position;
      EXPECT_EQ(file_is_utf8_from(source, Utf8Check{}), c.utf8);
      // The reader's place is where it was: it reads on with the next bytes.
      EXPECT_EQ(source.position, position);
      std::string rest;
      while (bytes_left(source)) {
        rest += unread_bytes(source);
        take_bytes(source, unread_bytes(source).size());
      }
      const size_t end = std::min(c.content.size(), c.content.find('\x1A'));
      EXPECT_EQ(rest, c.content.substr(c.taken, end - c.taken));
      close_text_file(source);
    }
  }
}

// The check reads the file that is open, through its descriptor: a name
// that stands for another file by now, or none at all, changes nothing.
TEST_F(CodePageFileTest, TheCheckReadsTheOpenFileNotItsName) {
  const std::string content = "int x;\n// caf\xC3\xA9\n" + std::string(100 * 1024, 'x') + "\n";
  for (bool removed : {false, true}) {
    SCOPED_TRACE(removed ? "name removed" : "name replaced");
    write("source.c", content);
    TextFile source;
    ASSERT_TRUE(open_text_file("source.c", source).opened);
    set_read_buffer_size(source, 16);
    if (removed) {
      ASSERT_EQ(unlink("source.c"), 0);
    } else {
      write("other.c", "caf\xE9 Latin-1\n");
      ASSERT_EQ(rename("other.c", "source.c"), 0);
    }
    std::vector<std::string> lines = convert_open_file(source);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "// caf\x82\n");
    EXPECT_EQ(code_page_.coding, FileCoding::kConverted);
  }
}

TEST_F(CodePageFileTest, LinesOfAFileThatIsUtf8AsAWholeAreConverted) {
  EXPECT_EQ(convert_file("int x;\n// caf\xC3\xA9 \xE2\x82\xAC\n\tx = 1;\n\xE2\x94\x80\n"),
            (std::vector<std::string>{"int x;\n", "// caf\x82 EUR\n", "\tx = 1;\n", "\xC4\n"}));
  EXPECT_EQ(code_page_.coding, FileCoding::kConverted);
}

// The choice waits for the first line with a byte of 128 or more; an invalid
// byte far after it still keeps every line as it is.
TEST_F(CodePageFileTest, LinesOfAFileThatIsNotUtf8AsAWholePassUnchanged) {
  const std::string content =
      "int x;\n// caf\xC3\xA9\n" + std::string(300 * 1024, 'x') + "\n// caf\xE9\n\xE2\x94\x80\n";
  std::vector<std::string> lines = convert_file(content);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "// caf\xC3\xA9\n");
  EXPECT_EQ(lines[3], "// caf\xE9\n");
  EXPECT_EQ(lines[4], "\xE2\x94\x80\n");
  EXPECT_EQ(code_page_.coding, FileCoding::kUnchanged);

  // The next file is judged on its own.
  EXPECT_EQ(convert_file("caf\xC3\xA9\n"), std::vector<std::string>{"caf\x82\n"});
}

// A file whose lines are all ASCII is never checked: its coding stays open.
TEST_F(CodePageFileTest, AllAsciiFilesAreNeverChecked) {
  write("other.c", "plain\tASCII\ncaf\xE9\n");
  TextFile source;
  ASSERT_TRUE(open_text_file("other.c", source).opened);
  begin_code_page_file(code_page_);
  LinePiece piece;
  ASSERT_TRUE(read_line_piece(source, piece));
  EXPECT_EQ(convert_source_piece(code_page_, source, piece.bytes, piece.ends_line), "plain\tASCII");
  EXPECT_EQ(code_page_.coding, FileCoding::kUndecided);
  close_text_file(source);
}

// A long line comes in pieces cut at every place, also inside a character:
// the line converts as it does whole.
TEST_F(CodePageFileTest, LinesInPiecesConvertAsWholeLines) {
  const std::string content =
      "\xEF\xBB\xBF// caf\xC3\xA9 5 \xE2\x82\xAC \xF0\x9F\x98\x80 \xE2\x94\x80!\nint x;\n";
  const std::vector<std::string> whole = {"// caf\x82 5 EUR ? \xC4!\n", "int x;\n"};
  for (size_t piece_size = 3; piece_size < 40; ++piece_size) {
    EXPECT_EQ(convert_file(content, piece_size), whole) << piece_size;
    EXPECT_TRUE(code_page_.held.empty());
  }
  // The check of the rest of the file goes on from a character cut short.
  EXPECT_EQ(convert_file("x\xC3\xA9\n\xE9\n", 2),
            (std::vector<std::string>{"x\xC3\xA9\n", "\xE9\n"}));
}

TEST_F(CodePageFileTest, WithoutACodePageNothingIsConverted) {
  code_page_ = CodePage{};
  EXPECT_EQ(convert_file("caf\xC3\xA9\n"), std::vector<std::string>{"caf\xC3\xA9\n"});
}

TEST_F(CodePageFileTest, AByteOrderMarkAtTheStartIsDropped) {
  EXPECT_EQ(convert_file("\xEF\xBB\xBF// caf\xC3\xA9\n"), std::vector<std::string>{"// caf\x82\n"});
  EXPECT_EQ(convert_file("\xEF\xBB\xBF\n\xE2\x86\x92\n"), (std::vector<std::string>{"\n", "->\n"}));
  EXPECT_EQ(convert_file("\xEF\xBB\xBFint x;\n"), std::vector<std::string>{"int x;\n"});
  // In a file that is not UTF-8 as a whole, it is kept like every other byte.
  EXPECT_EQ(convert_file("\xEF\xBB\xBFx\n\xE9\n"),
            (std::vector<std::string>{"\xEF\xBB\xBFx\n", "\xE9\n"}));
}

// A stream cannot be read twice: it is taken as UTF-8 from its first line,
// and a byte that begins no valid character passes as it is.
TEST_F(CodePageFileTest, AStreamIsTakenAsUtf8AndKeepsBytesThatAreNot) {
  begin_code_page_stream(code_page_);
  const TextFile stream;  // never read: a stream is not checked
  EXPECT_EQ(convert_source_piece(code_page_, stream,
                                 "\xEF\xBB\xBF"
                                 "caf\xC3\xA9 \xE9t\xE9 \xF0\x9F\x98\x80",
                                 true),
            "caf\x82 \xE9t\xE9 ?");
  // A character cut between two pieces, an invalid byte at the end of a line.
  EXPECT_EQ(convert_source_piece(code_page_, stream, "x\xC3", false), "x");
  EXPECT_EQ(convert_source_piece(code_page_, stream, "\xA9\xC3", true), "\x82\xC3");
  // The next file is judged whole again.
  EXPECT_EQ(convert_file("caf\xE9\n"), std::vector<std::string>{"caf\xE9\n"});
}

// For a printer that takes UTF-8 the text stays UTF-8: a file that is not
// UTF-8 as a whole is read as ISO-8859-1, and in a stream each byte that
// begins no character is; pieces hold whole characters however the read
// buffer cuts them.
TEST_F(CodePageFileTest, ForAPrinterThatTakesUtf8TheTextStaysUtf8) {
  ASSERT_EQ(open_code_page("UTF-8", code_page_), CodePageResult::kOpen);
  const std::string utf8 = "// caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\n\tx\n";
  for (size_t buffer_size : {size_t{3}, size_t{5}, size_t{1 << 20}}) {
    SCOPED_TRACE(buffer_size);
    std::vector<std::string> lines = convert_file(utf8, buffer_size);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"// caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\n", "\tx\n"}));
    EXPECT_EQ(convert_file("\xEF\xBB\xBF"
                           "caf\xC3\xA9\n",
                           buffer_size),
              std::vector<std::string>{"caf\xC3\xA9\n"});
    // One Latin-1 byte far on makes the whole file ISO-8859-1.
    EXPECT_EQ(convert_file("caf\xC3\xA9\n\xB1 caf\xE9\n", buffer_size),
              (std::vector<std::string>{"caf\xC3\x83\xC2\xA9\n", "\xC2\xB1 caf\xC3\xA9\n"}));
  }
  EXPECT_EQ(convert_file_name(code_page_, "caf\xC3\xA9.c"), "caf\xC3\xA9.c");
  EXPECT_EQ(convert_file_name(code_page_, "caf\xE9.c"), "caf\xC3\xA9.c");

  begin_code_page_stream(code_page_);
  const TextFile stream;
  EXPECT_EQ(convert_source_piece(code_page_, stream, "caf\xC3\xA9 \xE9t\xE9 \xE6\x97", false),
            "caf\xC3\xA9 \xC3\xA9t\xC3\xA9 ");
  EXPECT_EQ(convert_source_piece(code_page_, stream, "\xA5 \xE2\x82", true),
            "\xE6\x97\xA5 \xC3\xA2\xC2\x82");
}

}  // namespace
