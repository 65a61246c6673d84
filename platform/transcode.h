// The system's character set converter: UTF-8 to the code page of a printer
// that takes one byte per character (437, 858, ISO 8859-15, ...), and the
// code page's own characters. Which text goes through it, file by file, is
// printer/source_coding.h's to decide.
#ifndef VESK_PLATFORM_TRANSCODE_H_
#define VESK_PLATFORM_TRANSCODE_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "platform/platform.h"

// The system's converter and the locale it transliterates in; only the
// platform layer knows what they are.
struct CodePageConverter;
struct CodePageConverterClose {
  void operator()(CodePageConverter* converter) const;
};

// Whether the lines of the current file are converted. ASCII text is the same
// either way, so the choice waits for the first piece of a line that holds a
// byte of 128 or more.
enum class FileCoding : uint8_t {
  kUndecided,  // all of the file so far was ASCII
  kConverted,  // the file is valid UTF-8 as a whole
  kUnchanged,  // it is not: taken as already in the printer's character set,
               // or, for a printer that takes UTF-8, as ISO-8859-1
};

// The printer's code page for a run, and how the current file's lines reach
// the formatter.
struct CodePage {
  std::string name;  // as the system's converter knows it, e.g. "CP858"
  std::unique_ptr<CodePageConverter, CodePageConverterClose> converter;  // null: no code page
  bool utf8 = false;  // the printer takes UTF-8: no converter, the text stays UTF-8
  FileCoding coding = FileCoding::kUndecided;
  bool file_start = false;    // the next piece is the file's first
  bool keep_invalid = false;  // a stream: bytes that are not UTF-8 pass unchanged
  std::string held;           // the start of a character cut at the end of a piece
  std::string joined;         // the held bytes and the piece after them
  std::string scratch;        // the converted piece
};

// What open_code_page made of a name.
enum class CodePageResult : uint8_t {
  kOpen,
  kUnknown,  // the system knows no character set of that name
  // Not one byte per character with ASCII as it is, or a conversion with a
  // state (UTF-16, UCS-4, EBCDIC, ISO-2022-JP, ...): the formatter could not
  // count its columns, nor keep printer commands out of the text.
  kNotSingleByte,
};

// Opens the conversion from UTF-8 to |name| with transliteration, for a
// character set of one byte per character that keeps ASCII: the bytes 0 to
// 127 stand for themselves, every byte for at most one character, and the
// conversion keeps no state. For UTF-8 itself (names_utf8) it opens the code
// page of a printer that takes UTF-8. Anything else leaves |code_page|
// closed.
CodePageResult open_code_page(const std::string& name, CodePage& code_page);

bool code_page_is_open(const CodePage& code_page);

// Converts one piece of valid UTF-8 into |out| (replacing its content): a
// character that the code page lacks is transliterated ("€" becomes "EUR" in
// CP437, "→" becomes "->"), and one with no transliteration becomes "?". Bytes
// that are not valid UTF-8 become "?" as well.
void transcode_utf8(CodePage& code_page, std::string_view utf8, std::string& out);

// True when everything fed to |check| and then the rest of |file| make valid
// UTF-8: the bytes read ahead and not yet taken, then what the file's open
// descriptor holds after them, up to its first Ctrl-Z (read as text) or its
// end. The reader's place in the file is not moved, and the file is never
// opened again by name: what is checked is the file being read. False also
// when it cannot be read.
bool file_is_utf8_from(const TextFile& file, Utf8Check check);

// ---------------------------------------------------------------------------

// The Unicode code points of the bytes 128 to 255 of the character set |name|,
// at 0 to 127; 0 for a byte that the set leaves undefined. False when the
// system knows no character set of that name.
bool code_page_upper_half(const std::string& name, std::array<char32_t, 128>& code_points);

#endif  // VESK_PLATFORM_TRANSCODE_H_
