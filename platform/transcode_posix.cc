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

// A name with a '/' would carry iconv's own suffixes; it names no character set.
bool plausible_name(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos;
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
    if (code_page.keep_invalid && !decode_utf8(std::string_view(in, in_left)).valid) {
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
