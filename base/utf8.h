// UTF-8 text as a printer that takes it shows it: characters read one at a
// time, the columns each one takes on the page, and text that is not UTF-8
// read as ISO-8859-1, so that every byte of it is one character.
#ifndef VESK_BASE_UTF8_H_
#define VESK_BASE_UTF8_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// How a run counts the columns of its text: one a byte, as the printer's
// single-byte character set has it, or by the display width of each UTF-8
// character, for a printer that takes UTF-8.
enum class ColumnRule : uint8_t {
  kBytes,
  kUtf8,
};

// The character that stands for a byte that begins no valid UTF-8 character.
constexpr char32_t kReplacementCharacter = 0xFFFD;

// The character at the start of |text|, which is not empty.
struct Utf8Character {
  char32_t code = 0;
  size_t length = 1;  // bytes it takes
  bool valid = true;  // false: its one byte begins no valid character
};
Utf8Character decode_utf8(std::string_view text);

// The columns that |c| takes: none for a combining mark or a format
// character that does not show, two for an East Asian wide or fullwidth
// character, one for every other one (East Asian ambiguous characters,
// controls and C1 controls among them).
int display_width(char32_t c);

// The columns that |text| takes, each invalid byte one.
int64_t display_width(std::string_view text);

void append_utf8(std::string& out, char32_t c);

// Appends |text| read as ISO-8859-1: every byte one character.
void append_latin1_as_utf8(std::string& out, std::string_view text);

// Appends |text| with its valid UTF-8 as it is and every other byte read as
// ISO-8859-1.
void append_utf8_or_latin1(std::string& out, std::string_view text);

// |text| as UTF-8: as it is when it is valid UTF-8, else read as ISO-8859-1.
std::string utf8_or_latin1(std::string_view text);

// A character that arrives one byte at a time.
struct Utf8Reader {
  char32_t code = 0;
  uint8_t pending = 0;  // continuation bytes still to come
  uint8_t low = 0x80;   // the range of the next continuation byte
  uint8_t high = 0xBF;
};

// What read_utf8_byte made of a byte: up to two characters, a replacement
// character for a sequence that the byte broke off before the byte's own.
struct Utf8Read {
  std::array<char32_t, 2> characters{};
  int count = 0;
};

// Takes the next byte of UTF-8 text: a character once its last byte came, a
// replacement character for each byte or cut sequence that is not one.
Utf8Read read_utf8_byte(Utf8Reader& reader, unsigned char byte);

// Ends a character in progress, as a byte that is not text does: true when
// one was, and its bytes are to show as a replacement character.
bool break_utf8_reader(Utf8Reader& reader);

// ---------------------------------------------------------------------------
// UTF-8 validity, fed in pieces of any size: a character may straddle two
// pieces. Overlong forms, surrogates and values above U+10FFFF are invalid.

struct Utf8Check {
  uint8_t pending = 0;  // continuation bytes still expected
  uint8_t low = 0x80;   // allowed range of the next continuation byte
  uint8_t high = 0xBF;
  bool valid = true;
};

void utf8_check_feed(Utf8Check& check, std::string_view bytes);
// True when everything fed was valid and no character was left unfinished.
bool utf8_check_done(const Utf8Check& check);

bool is_valid_utf8(std::string_view bytes);

// Whether |name| is UTF-8, in any case, with or without its hyphen.
bool names_utf8(std::string_view name);

// True when |text| holds a byte of 128 or more: text without one is ASCII,
// the same in UTF-8 and in every code page the program takes.
bool has_byte_above_127(std::string_view text);

// The length of |text| without a character cut short at its end.
size_t whole_characters(std::string_view text);

#endif  // VESK_BASE_UTF8_H_
