#include "base/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/display_width_table.h"

namespace {

TEST(DisplayWidth, EachKindOfCharacterTakesItsColumns) {
  struct Case {
    char32_t code;
    int width;
    const char* what;
  };
  const Case cases[] = {
      {U'a', 1, "ASCII"},
      {0x01, 1, "a control"},
      {0x7F, 1, "DEL"},
      {0x85, 1, "a C1 control"},
      {0xA0, 1, "no-break space"},
      {0xAD, 1, "the soft hyphen, a format character that shows"},
      {0xE9, 1, "e acute"},
      {0x2FF, 1, "the last point below the combining marks"},
      {0x300, 0, "combining grave accent, the first combining mark"},
      {0x301, 0, "combining acute accent"},
      {0x36F, 0, "the last of the combining diacritical marks"},
      {0x370, 1, "the Greek letter after them"},
      {0x3A9, 1, "Omega, East Asian ambiguous"},
      {0x488, 0, "an enclosing mark"},
      {0x600, 1, "a mark that stands before a number"},
      {0x1100, 2, "a Hangul leading consonant"},
      {0x1160, 0, "a Hangul vowel that joins the syllable"},
      {0x200B, 0, "zero width space"},
      {0x200D, 0, "zero width joiner"},
      {0x2014, 1, "em dash, ambiguous"},
      {0x201C, 1, "left double quotation mark, ambiguous"},
      {0x201D, 1, "right double quotation mark, ambiguous"},
      {0x20AC, 1, "euro sign, ambiguous"},
      {0x2500, 1, "box drawing, ambiguous"},
      {0x3000, 2, "ideographic space, fullwidth"},
      {0x3042, 2, "hiragana a"},
      {0x4E00, 2, "the first unified ideograph"},
      {0x65E5, 2, "ideograph sun"},
      {0x9FFF, 2, "the last point of the unified ideographs block"},
      {0xAC00, 2, "a Hangul syllable"},
      {0xD7B0, 0, "a Hangul vowel of the extended block"},
      {0xFEFF, 0, "byte order mark, zero width no-break space"},
      {0xFF21, 2, "fullwidth A"},
      {0xFF61, 1, "halfwidth ideographic full stop"},
      {0xFFFD, 1, "the replacement character"},
      {0x1F600, 2, "an emoji that shows as a picture"},
      {0x20000, 2, "an ideograph of the second plane"},
      {0x2FFFD, 2, "an unassigned point of the second plane"},
      {0xE0001, 0, "language tag"},
      {0x10FFFF, 1, "the last code point"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(display_width(c.code), c.width) << c.what;
  }
}

// The generated ranges are ascending and apart, as the search needs them.
TEST(DisplayWidth, TheTablesRangesAscendWithoutOverlap) {
  for (auto ranges :
       {std::vector<CodePointRange>(std::begin(kZeroWidthRanges), std::end(kZeroWidthRanges)),
        std::vector<CodePointRange>(std::begin(kWideRanges), std::end(kWideRanges))}) {
    ASSERT_FALSE(ranges.empty());
    for (size_t at = 0; at < ranges.size(); ++at) {
      EXPECT_LE(ranges[at].first, ranges[at].last) << at;
      if (at > 0) {
        EXPECT_LT(ranges[at - 1].last + 1, ranges[at].first) << at;
      }
    }
  }
}

TEST(DisplayWidth, OfATextAddsItsCharactersAndCountsInvalidBytesAsOne) {
  EXPECT_EQ(display_width(std::string_view("")), 0);
  EXPECT_EQ(display_width(std::string_view("abc")), 3);
  // é — “ ” € Ω 日本語: six characters of one column, five blanks, three of two.
  EXPECT_EQ(
      display_width(std::string_view("\xC3\xA9 \xE2\x80\x94 \xE2\x80\x9C \xE2\x80\x9D "
                                     "\xE2\x82\xAC \xCE\xA9 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E")),
      6 + 6 + 6);
  EXPECT_EQ(display_width(std::string_view("e\xCC\x81")), 1);  // e and a combining acute
  EXPECT_EQ(display_width(std::string_view("caf\xE9")), 4);    // Latin-1: one invalid byte
  EXPECT_EQ(display_width(std::string_view("\xE6\x97")), 2);   // a cut character: two bytes
}

TEST(Utf8Decode, ReadsValidCharactersAndTakesAnyOtherByteAlone) {
  struct Case {
    std::string text;
    char32_t code;
    size_t length;
    bool valid;
  };
  const Case cases[] = {
      {"A", U'A', 1, true},
      {"\xC3\xA9x", 0xE9, 2, true},
      {"\xE2\x82\xAC", 0x20AC, 3, true},
      {"\xF0\x9F\x98\x80", 0x1F600, 4, true},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
      {"\xE9", 0xE9, 1, false},               // Latin-1 e acute
      {"\xC3", 0xC3, 1, false},               // cut short at the end
      {"\xC3x", 0xC3, 1, false},              // cut short by ASCII
      {"\x80", 0x80, 1, false},               // a lone continuation byte
      {"\xC0\xAF", 0xC0, 1, false},           // overlong
      {"\xE0\x80\xAF", 0xE0, 1, false},       // overlong
      {"\xED\xA0\x80", 0xED, 1, false},       // a surrogate
      {"\xF4\x90\x80\x80", 0xF4, 1, false},   // above U+10FFFF
      {"\xF5\x80\x80\x80", 0xF5, 1, false},   // no such lead
      {"\xE6\x97\xA5\xE6", 0x65E5, 3, true},  // the first of two
  };
  for (const Case& c : cases) {
    const Utf8Character character = decode_utf8(c.text);
    EXPECT_EQ(character.code, c.code) << c.text;
    EXPECT_EQ(character.length, c.length) << c.text;
    EXPECT_EQ(character.valid, c.valid) << c.text;
  }
}

TEST(Utf8Recode, TextThatIsNotUtf8IsReadAsLatin1) {
  // Valid UTF-8 stays as it is, ASCII too.
  EXPECT_EQ(utf8_or_latin1("caf\xC3\xA9 \xE6\x97\xA5"), "caf\xC3\xA9 \xE6\x97\xA5");
  EXPECT_EQ(utf8_or_latin1("main.c"), "main.c");
  // One invalid byte makes the whole text Latin-1, the bytes that looked
  // like UTF-8 among it.
  EXPECT_EQ(utf8_or_latin1("\xC3\xA9 caf\xE9"), "\xC3\x83\xC2\xA9 caf\xC3\xA9");
  std::string out;
  append_latin1_as_utf8(out, std::string("\x7F\x80\xA0\xFF", 4));
  EXPECT_EQ(out, "\x7F\xC2\x80\xC2\xA0\xC3\xBF");
  // In a stream each invalid byte is read alone; valid characters stay.
  out.clear();
  append_utf8_or_latin1(out, "\xC3\xA9 caf\xE9 \xE2\x82\xAC \xE2\x82");
  EXPECT_EQ(out, "\xC3\xA9 caf\xC3\xA9 \xE2\x82\xAC \xC3\xA2\xC2\x82");
}

TEST(Utf8Encode, WritesEachLength) {
  for (char32_t code :
       {char32_t{0x41}, char32_t{0xE9}, char32_t{0x7FF}, char32_t{0x800}, char32_t{0x20AC},
        char32_t{0xFFFD}, char32_t{0x10000}, char32_t{0x10FFFF}}) {
    std::string text;
    append_utf8(text, code);
    const Utf8Character back = decode_utf8(text);
    EXPECT_TRUE(back.valid) << static_cast<uint32_t>(code);
    EXPECT_EQ(back.code, code);
    EXPECT_EQ(back.length, text.size());
  }
}

// The characters that a byte at a time makes, as a virtual printer reads
// them.
std::u32string read_bytes(Utf8Reader& reader, const std::string& bytes) {
  std::u32string read;
  for (char byte : bytes) {
    const Utf8Read step = read_utf8_byte(reader, static_cast<unsigned char>(byte));
    for (int k = 0; k < step.count; ++k) read += step.characters[static_cast<size_t>(k)];
  }
  return read;
}

TEST(Utf8Reader, ReadsAByteAtATimeAndReplacesWhatIsNotUtf8) {
  struct Case {
    std::string bytes;
    std::u32string read;
    bool pending;  // a character is still in progress
  };
  const Case cases[] = {
      {"a\xC3\xA9", U"a\u00E9", false},
      {"\xE6\x97\xA5\xE6\x9C", U"\u65E5", true},
      {"\xE9t\xE9", U"\uFFFDt", true},  // a Latin-1 e acute begins a character of three
      {"\xE2\x82"
       "a",
       U"\uFFFDa", false},                             // cut short by ASCII
      {"\xE2\xE2\x82\xAC", U"\uFFFD\u20AC", false},    // cut short by a new lead
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD", false},  // a surrogate
      {"\xF0\x9F\x98\x80", U"\U0001F600", false},
  };
  for (const Case& c : cases) {
    Utf8Reader reader;
    EXPECT_EQ(read_bytes(reader, c.bytes), c.read) << c.bytes;
    EXPECT_EQ(break_utf8_reader(reader), c.pending) << c.bytes;
    EXPECT_EQ(reader.pending, 0);
  }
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

// A piece cut inside a character keeps only its whole characters; text with
// no byte of 128 or more is ASCII.
TEST(Utf8CheckTest, WholeCharactersAndBytesAbove127) {
  struct Case {
    std::string text;
    size_t whole;
    bool above_127;
  } cases[] = {
      {"", 0, false},
      {"plain ASCII, more than a word", 29, false},
      {"caf\xC3\xA9", 5, true},
      {"caf\xC3", 3, true},           // the lead of a two-byte character
      {"12345678\xE2\x82", 8, true},  // two of three bytes
      {"\xF0\x9D\x84", 0, true},      // three of four bytes
      {"\xF0\x9D\x84\x9E", 4, true},  // whole
      {"x\x80", 2, true},             // a stray continuation byte stays
  };
  for (const Case& c : cases) {
    EXPECT_EQ(whole_characters(c.text), c.whole) << c.text;
    EXPECT_EQ(has_byte_above_127(c.text), c.above_127) << c.text;
  }
}

TEST(Utf8CheckTest, NamesOfUtf8) {
  for (const char* name : {"UTF-8", "utf-8", "UTF8", "Utf8"}) EXPECT_TRUE(names_utf8(name)) << name;
  for (const char* name : {"", "UTF-16", "UTF 8", "UTF-8 ", "CP858"}) {
    EXPECT_FALSE(names_utf8(name)) << name;
  }
}

}  // namespace
