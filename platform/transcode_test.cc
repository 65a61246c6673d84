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

using FileCheckTest = InScratchTest;

// What the file holds after |taken| bytes, read with a buffer of
// |buffer_size|: the bytes read ahead, then the file's descriptor.
TEST_F(FileCheckTest, TheRestOfAFileIsCheckedForUtf8) {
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

}  // namespace
