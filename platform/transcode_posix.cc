// Conversion of UTF-8 lines to the printer's code page with the C library's
// iconv, transliterating in a UTF-8 locale set for the conversion alone.
#include <iconv.h>
#include <locale.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "base/utf8.h"
#include "platform/transcode.h"

struct CodePageConverter {
  iconv_t descriptor = reinterpret_cast<iconv_t>(-1);
  // Transliteration takes its tables from the thread's LC_CTYPE locale; in
  // the "C" locale every character the code page lacks would become "?".
  locale_t locale = static_cast<locale_t>(0);
};

void CodePageConverterClose::operator()(CodePageConverter* converter) const {
  if (converter == nullptr) return;
  if (converter->descriptor != reinterpret_cast<iconv_t>(-1)) iconv_close(converter->descriptor);
  if (converter->locale != static_cast<locale_t>(0)) freelocale(converter->locale);
  delete converter;
}

namespace {

const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);
constexpr size_t kCheckBuffer = 256 * 1024;
constexpr char kCtrlZ = 26;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr uint64_t kHighBits = 0x8080808080808080ull;

// A name with a '/' would carry iconv's own suffixes; it names no character set.
bool plausible_name(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos;
}

bool has_byte_above_127(std::string_view text) {
  const char* p = text.data();
  size_t left = text.size();
  for (; left >= 8; p += 8, left -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    if (word & kHighBits) return true;
  }
  for (; left > 0; ++p, --left) {
    if (static_cast<unsigned char>(*p) >= 0x80) return true;
  }
  return false;
}

// The thread's locale is switched for one conversion and switched back
// however it ends, so nothing else in the program sees the change.
struct LocaleScope {
  explicit LocaleScope(locale_t locale)
      : previous(locale != static_cast<locale_t>(0) ? uselocale(locale)
                                                    : static_cast<locale_t>(0)) {}
  ~LocaleScope() {
    if (previous != static_cast<locale_t>(0)) uselocale(previous);
  }
  LocaleScope(const LocaleScope&) = delete;
  LocaleScope& operator=(const LocaleScope&) = delete;
  locale_t previous;
};

// How many bytes to pass over at a byte the converter refuses: the byte and
// the continuation bytes after it, at most one character's worth.
size_t refused_length(const char* at, size_t left) {
  size_t length = 1;
  while (length < left && length < 4 && (static_cast<unsigned char>(at[length]) & 0xC0) == 0x80)
    ++length;
  return length;
}

// True when the bytes at |at| begin with one whole, valid UTF-8 character.
bool starts_character(const char* at, size_t left) {
  Utf8Check check;
  for (size_t length = 1; length <= left && length <= 4; ++length) {
    utf8_check_feed(check, std::string_view(at + length - 1, 1));
    if (!check.valid) return false;
    if (check.pending == 0) return true;
  }
  return false;
}

// The length of |text| without a character cut short at its end.
size_t whole_characters(std::string_view text) {
  const size_t size = text.size();
  for (size_t back = 1; back <= 4 && back <= size; ++back) {
    const unsigned char byte = static_cast<unsigned char>(text[size - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? size - back : size;
  }
  return size;
}

// One byte converted alone, from the initial state.
struct LoneByte {
  std::string out;         // the bytes made
  bool taken = false;      // converted without an error
  int error = 0;           // the error otherwise
  bool stateless = false;  // ending the state made no bytes of its own
};

// Converts |byte| alone and then asks for the state to end. A conversion
// without state makes nothing then; one with it may shift back, or give a
// character it held back for a mark that might follow.
LoneByte convert_alone(iconv_t descriptor, char byte) {
  LoneByte lone;
  iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
  std::array<char, 32> buffer{};
  char* in = &byte;
  size_t in_left = 1;
  char* to = buffer.data();
  size_t to_left = buffer.size();
  const size_t result = iconv(descriptor, &in, &in_left, &to, &to_left);
  lone.error = result == static_cast<size_t>(-1) ? errno : 0;
  lone.taken = result != static_cast<size_t>(-1) && in_left == 0;
  lone.out.assign(buffer.data(), buffer.size() - to_left);
  char* const made = to;
  lone.stateless =
      iconv(descriptor, nullptr, nullptr, &to, &to_left) != static_cast<size_t>(-1) && to == made;
  return lone;
}

// Whether the character set read by |decode| (into UTF-32LE) and written by
// |encode| (from UTF-8) is one byte per character and keeps ASCII: each byte
// 0 to 127 reads as itself and is what that character writes, each byte 128
// to 255 reads as one character or is undefined, and neither direction
// keeps a state. A byte that only begins a longer sequence, a byte-order
// mark or a shift sequence would put bytes into the printer stream that the
// formatter never counted, or that the printer takes as a command.
bool single_byte_keeping_ascii(iconv_t decode, iconv_t encode) {
  for (int byte = 0; byte < 256; ++byte) {
    const LoneByte lone = convert_alone(decode, static_cast<char>(byte));
    if (!lone.stateless) return false;
    if (!lone.taken) {
      // Undefined in the set: refused as a byte of its own, never as the
      // start of something longer.
      if (byte < 128 || lone.error != EILSEQ || !lone.out.empty()) return false;
      continue;
    }
    if (lone.out.size() != 4) return false;
    uint32_t point = 0;
    for (int at = 3; at >= 0; --at) point = point << 8 | static_cast<unsigned char>(lone.out[at]);
    if (byte < 128 && point != static_cast<uint32_t>(byte)) return false;
  }
  for (int byte = 0; byte < 128; ++byte) {
    const LoneByte lone = convert_alone(encode, static_cast<char>(byte));
    if (!lone.stateless || !lone.taken || lone.out != std::string(1, static_cast<char>(byte)))
      return false;
  }
  return true;
}

}  // namespace

bool names_utf8(std::string_view name) {
  return equal_ignoring_ascii_case(name, "UTF-8") || equal_ignoring_ascii_case(name, "UTF8");
}

CodePageResult open_code_page(const std::string& name, CodePage& code_page) {
  code_page = CodePage{};
  if (names_utf8(name)) {
    code_page.name = name;
    code_page.utf8 = true;
    return CodePageResult::kOpen;
  }
  if (!plausible_name(name)) return CodePageResult::kUnknown;
  iconv_t descriptor = iconv_open((name + "//TRANSLIT").c_str(), "UTF-8");
  if (descriptor == kNoDescriptor) return CodePageResult::kUnknown;
  iconv_t decode = iconv_open("UTF-32LE", name.c_str());
  const bool fits = decode != kNoDescriptor && single_byte_keeping_ascii(decode, descriptor);
  if (decode != kNoDescriptor) iconv_close(decode);
  if (!fits) {
    iconv_close(descriptor);
    return CodePageResult::kNotSingleByte;
  }
  code_page.converter.reset(new CodePageConverter);
  code_page.converter->descriptor = descriptor;
  code_page.converter->locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  code_page.name = name;
  return CodePageResult::kOpen;
}

bool code_page_is_open(const CodePage& code_page) {
  return code_page.converter != nullptr || code_page.utf8;
}

void transcode_utf8(CodePage& code_page, std::string_view utf8, std::string& out) {
  if (!code_page_is_open(code_page)) {
    out.assign(utf8);
    return;
  }
  CodePageConverter& converter = *code_page.converter;
  LocaleScope scope(converter.locale);
  iconv(converter.descriptor, nullptr, nullptr, nullptr, nullptr);

  // A transliteration may be longer than its character ("½" gives " 1/2"),
  // so the output grows when it runs out of room.
  out.resize(utf8.size() + 16);
  size_t used = 0;
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  while (in_left > 0) {
    char* to = out.data() + used;
    size_t to_left = out.size() - used;
    const size_t result = iconv(converter.descriptor, &in, &in_left, &to, &to_left);
    const int error = errno;
    used = static_cast<size_t>(to - out.data());
    if (result != static_cast<size_t>(-1)) break;
    if (error == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    if (used == out.size()) out.resize(out.size() * 2);
    // In a stream taken as UTF-8, a byte that begins no valid character
    // passes as it is.
    if (code_page.keep_invalid && !starts_character(in, in_left)) {
      out[used++] = *in++;
      --in_left;
      iconv(converter.descriptor, nullptr, nullptr, nullptr, nullptr);
      continue;
    }
    // A character with no transliteration, or bytes that are not UTF-8 at
    // all: one "?" in their place.
    out[used++] = '?';
    const size_t skip = refused_length(in, in_left);
    in += skip;
    in_left -= skip;
    iconv(converter.descriptor, nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(used);
}

std::string convert_file_name(CodePage& code_page, const std::string& name) {
  if (code_page.utf8) return utf8_or_latin1(name);
  if (!code_page_is_open(code_page) || !has_byte_above_127(name) || !is_valid_utf8(name))
    return name;
  std::string converted;
  transcode_utf8(code_page, name, converted);
  return converted;
}

void begin_code_page_file(CodePage& code_page) {
  code_page.coding = FileCoding::kUndecided;
  code_page.file_start = true;
  code_page.held.clear();
  code_page.keep_invalid = false;
}

void begin_code_page_stream(CodePage& code_page) {
  begin_code_page_file(code_page);
  code_page.coding = FileCoding::kConverted;
  code_page.keep_invalid = true;
}

namespace {

// A piece of a file that is not UTF-8, for a printer that takes UTF-8: read
// as ISO-8859-1.
std::string_view latin1_piece(CodePage& code_page, std::string_view piece) {
  if (!has_byte_above_127(piece)) return piece;
  code_page.scratch.clear();
  append_latin1_as_utf8(code_page.scratch, piece);
  return code_page.scratch;
}

}  // namespace

std::string_view convert_source_piece(CodePage& code_page, const TextFile& source,
                                      std::string_view piece, bool ends_line) {
  if (!code_page_is_open(code_page)) return piece;
  if (code_page.coding == FileCoding::kUnchanged) {
    return code_page.utf8 ? latin1_piece(code_page, piece) : piece;
  }
  const bool file_start = code_page.file_start;
  code_page.file_start = false;
  if (code_page.held.empty() && !has_byte_above_127(piece)) return piece;
  if (code_page.coding == FileCoding::kUndecided) {
    // Every piece before this one was ASCII, so only this piece and the rest
    // of the file can make it other than UTF-8.
    Utf8Check check;
    utf8_check_feed(check, piece);
    const bool utf8 = check.valid && file_is_utf8_from(source, check);
    code_page.coding = utf8 ? FileCoding::kConverted : FileCoding::kUnchanged;
    if (!utf8) return code_page.utf8 ? latin1_piece(code_page, piece) : piece;
  }
  std::string_view text = piece;
  if (!code_page.held.empty()) {
    code_page.joined.assign(code_page.held);
    code_page.joined.append(piece);
    code_page.held.clear();
    text = code_page.joined;
  }
  if (file_start && text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text.remove_prefix(kByteOrderMark.size());
  if (!ends_line) {
    const size_t whole = whole_characters(text);
    code_page.held.assign(text.substr(whole));
    text = text.substr(0, whole);
  }
  if (!has_byte_above_127(text)) return text;
  if (code_page.utf8) {
    // The text stays UTF-8; in a stream a byte that begins no character is
    // read as ISO-8859-1.
    if (!code_page.keep_invalid) return text;
    code_page.scratch.clear();
    append_utf8_or_latin1(code_page.scratch, text);
    return code_page.scratch;
  }
  transcode_utf8(code_page, text, code_page.scratch);
  return code_page.scratch;
}

bool file_is_utf8_from(const TextFile& file, Utf8Check check) {
  utf8_check_feed(check, unread_bytes(file));
  if (!check.valid || file.ended || file.file == nullptr) return utf8_check_done(check);
  // Read behind the reader's bytes with pread, which leaves its place alone.
  const int descriptor = fileno(file.file);
  uint64_t offset = file.position + (file.buffer_end - file.buffer_pos);
  std::vector<char> buffer(kCheckBuffer);
  for (;;) {
    const ssize_t count =
        pread(descriptor, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) break;
    offset += static_cast<uint64_t>(count);
    std::string_view piece(buffer.data(), static_cast<size_t>(count));
    const size_t stop = file.byte_for_byte ? std::string_view::npos : piece.find(kCtrlZ);
    utf8_check_feed(check, piece.substr(0, stop));
    if (stop != std::string_view::npos || !check.valid) break;
  }
  return utf8_check_done(check);
}

void utf8_check_feed(Utf8Check& check, std::string_view bytes) {
  if (!check.valid) return;
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  while (p < end) {
    if (check.pending == 0) {
      // Runs of ASCII, by far the most common, are passed over a word at a time.
      while (end - p >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        if (word & kHighBits) break;
        p += 8;
      }
      if (p == end) break;
      const unsigned char lead = static_cast<unsigned char>(*p++);
      if (lead < 0x80) continue;
      check.low = 0x80;
      check.high = 0xBF;
      if (lead >= 0xC2 && lead <= 0xDF) {
        check.pending = 1;
      } else if (lead >= 0xE0 && lead <= 0xEF) {
        check.pending = 2;
        if (lead == 0xE0) check.low = 0xA0;   // overlong below U+0800
        if (lead == 0xED) check.high = 0x9F;  // surrogates
      } else if (lead >= 0xF0 && lead <= 0xF4) {
        check.pending = 3;
        if (lead == 0xF0) check.low = 0x90;   // overlong below U+10000
        if (lead == 0xF4) check.high = 0x8F;  // above U+10FFFF
      } else {
        check.valid = false;
        return;
      }
    } else {
      const unsigned char next = static_cast<unsigned char>(*p++);
      if (next < check.low || next > check.high) {
        check.valid = false;
        return;
      }
      --check.pending;
      check.low = 0x80;
      check.high = 0xBF;
    }
  }
}

bool utf8_check_done(const Utf8Check& check) { return check.valid && check.pending == 0; }

bool is_valid_utf8(std::string_view bytes) {
  Utf8Check check;
  utf8_check_feed(check, bytes);
  return utf8_check_done(check);
}

bool code_page_upper_half(const std::string& name, std::array<char32_t, 128>& code_points) {
  if (!plausible_name(name)) return false;
  iconv_t descriptor = iconv_open("UTF-32LE", name.c_str());
  if (descriptor == kNoDescriptor) return false;
  for (int byte = 128; byte < 256; ++byte) {
    char in_byte = static_cast<char>(byte);
    std::array<unsigned char, 8> out_bytes{};
    char* in = &in_byte;
    size_t in_left = 1;
    char* to = reinterpret_cast<char*>(out_bytes.data());
    size_t to_left = out_bytes.size();
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    size_t result = iconv(descriptor, &in, &in_left, &to, &to_left);
    char32_t point = 0;
    // Only a byte that stands for exactly one character has a glyph here.
    if (result != static_cast<size_t>(-1) && out_bytes.size() - to_left == 4) {
      point = static_cast<char32_t>(out_bytes[0] | (out_bytes[1] << 8) | (out_bytes[2] << 16) |
                                    (static_cast<uint32_t>(out_bytes[3]) << 24));
    }
    code_points[static_cast<size_t>(byte - 128)] = point;
  }
  iconv_close(descriptor);
  return true;
}
