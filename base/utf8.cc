/*
 * Decodes, encodes, measures and checks UTF-8. The rule for what may follow a lead byte stands
 * once, in lead_of: decode_utf8 applies it to text held whole, while read_utf8_byte and
 * utf8_check_feed keep the count and range of the open sequence in the caller's state, so that a
 * sequence may be split between calls. What is not UTF-8 becomes Latin-1, a replacement character
 * or a failed check, depending on the function. Loops that step by decoded characters always
 * advance, as a failed decode still has length 1.
 */
#include "base/utf8.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "base/ascii.h"
#include "base/display_width_table.h"

namespace {

constexpr uint64_t kHighBits = 0x8080808080808080ull;

// The sequence that |lead| begins: how many continuation bytes follow, the
// range of the first of them (which rules out overlong forms, surrogates and
// points above U+10FFFF) and the lead's own bits of the code point. Zero
// continuation bytes for a byte that begins no sequence.
struct Lead {
  uint8_t continuations = 0;
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  char32_t bits = 0;
};

// C0 and C1 could begin only overlong forms, and F5 and above only points beyond U+10FFFF. E0
// needs at least A0 next, because E0 9F BF would be U+07FF, which fits two bytes; ED stops at 9F,
// because ED A0 80 would be the surrogate U+D800.
Lead lead_of(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return {1, 0x80, 0xBF, byte & 0x1Fu};
  if (byte >= 0xE0 && byte <= 0xEF) {
    return {2, static_cast<uint8_t>(byte == 0xE0 ? 0xA0 : 0x80),
            static_cast<uint8_t>(byte == 0xED ? 0x9F : 0xBF), byte & 0x0Fu};
  }
  if (byte >= 0xF0 && byte <= 0xF4) {
    return {3, static_cast<uint8_t>(byte == 0xF0 ? 0x90 : 0x80),
            static_cast<uint8_t>(byte == 0xF4 ? 0x8F : 0xBF), byte & 0x07u};
  }
  return {};
}

// The ranges must be sorted and must not overlap. The search finds the first range that starts
// after |c|, so only the one before it can hold |c|.
bool in_ranges(std::span<const CodePointRange> ranges, char32_t c) {
  auto after = std::upper_bound(
      ranges.begin(), ranges.end(), c,
      [](char32_t point, const CodePointRange& range) { return point < range.first; });
  return after != ranges.begin() && c <= (after - 1)->last;
}

}  // namespace

// |text| must not be empty. A broken or cut sequence gives its first byte alone, and the caller
// goes on at the next one. C3 A9 gives 3 << 6 | 0x29 = 0xE9 with length 2.
Utf8Character decode_utf8(std::string_view text) {
  const unsigned char first = static_cast<unsigned char>(text[0]);
  if (first < 0x80) return {first, 1, true};
  const Lead lead = lead_of(first);
  if (lead.continuations == 0 || text.size() <= lead.continuations) return {first, 1, false};
  char32_t code = lead.bits;
  for (size_t at = 1; at <= lead.continuations; ++at) {
    const unsigned char next = static_cast<unsigned char>(text[at]);
    const uint8_t low = at == 1 ? lead.low : 0x80;
    const uint8_t high = at == 1 ? lead.high : 0xBF;
    if (next < low || next > high) return {first, 1, false};
    code = code << 6 | (next & 0x3Fu);
  }
  return {code, size_t{1} + lead.continuations, true};
}

int display_width(char32_t c) {
  // Neither table has a character below the combining marks.
  if (c < 0x300) return 1;
  if (in_ranges(kZeroWidthRanges, c)) return 0;
  if (in_ranges(kWideRanges, c)) return 2;
  return 1;
}

int64_t display_width(std::string_view text) {
  int64_t columns = 0;
  while (!text.empty()) {
    const Utf8Character character = decode_utf8(text);
    columns += character.valid ? display_width(character.code) : 1;
    text.remove_prefix(character.length);
  }
  return columns;
}

// Each continuation byte carries six bits and the lead the rest: U+20AC becomes E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void append_latin1_as_utf8(std::string& out, std::string_view text) {
  // Through unsigned char, since a negative char would become a huge code point; the byte E9 must
  // be U+00E9.
  for (char byte : text) append_utf8(out, static_cast<unsigned char>(byte));
}

// Decides character by character: valid sequences are kept, and only the bytes between them are
// read as Latin-1.
void append_utf8_or_latin1(std::string& out, std::string_view text) {
  while (!text.empty()) {
    const Utf8Character character = decode_utf8(text);
    if (character.valid) {
      out.append(text.substr(0, character.length));
    } else {
      append_utf8(out, static_cast<unsigned char>(text[0]));
    }
    text.remove_prefix(character.length);
  }
}

std::string utf8_or_latin1(std::string_view text) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    const Utf8Character character = decode_utf8(text.substr(at));
    if (!character.valid) {
      // One invalid byte makes the whole text Latin-1, valid sequences included: C3 A9 E9 comes
      // out as three characters, not two.
      append_latin1_as_utf8(out, text);
      return out;
    }
    at += character.length;
  }
  out.assign(text);
  return out;
}

// One byte can give no character, one or two. Two come when it breaks an open sequence: after E2
// 82, an A gives the replacement character and then A itself.
Utf8Read read_utf8_byte(Utf8Reader& reader, unsigned char byte) {
  Utf8Read read;
  if (reader.pending > 0) {
    if (byte >= reader.low && byte <= reader.high) {
      reader.code = reader.code << 6 | (byte & 0x3Fu);
      // The lead narrows only the first continuation byte; later ones have the full range.
      reader.low = 0x80;
      reader.high = 0xBF;
      if (--reader.pending == 0) read.characters[read.count++] = reader.code;
      return read;
    }
    // The byte cuts the sequence short, and begins whatever it begins.
    reader.pending = 0;
    read.characters[read.count++] = kReplacementCharacter;
  }
  if (byte < 0x80) {
    read.characters[read.count++] = byte;
    return read;
  }
  const Lead lead = lead_of(byte);
  if (lead.continuations == 0) {
    read.characters[read.count++] = kReplacementCharacter;
    return read;
  }
  reader.code = lead.bits;
  reader.pending = lead.continuations;
  reader.low = lead.low;
  reader.high = lead.high;
  return read;
}

bool break_utf8_reader(Utf8Reader& reader) {
  // Noted before the reset clears it: true means that bytes already taken gave no character.
  const bool cut = reader.pending > 0;
  reader = Utf8Reader{};
  return cut;
}

bool names_utf8(std::string_view name) {
  return equal_ignoring_ascii_case(name, "UTF-8") || equal_ignoring_ascii_case(name, "UTF8");
}

bool has_byte_above_127(std::string_view text) {
  const char* p = text.data();
  size_t left = text.size();
  for (; left >= 8; p += 8, left -= 8) {
    uint64_t word;
    // Copied, because |p| may have any alignment; the mask is the same for every byte, so byte
    // order does not matter.
    std::memcpy(&word, p, 8);
    if (word & kHighBits) return true;
  }
  for (; left > 0; ++p, --left) {
    if (static_cast<unsigned char>(*p) >= 0x80) return true;
  }
  return false;
}

// How many bytes can be used without splitting the character at the end. For "a" E2 82, the E2
// stands two back but needs three bytes, so the result is 1. Only the lead's high bits are looked
// at, not whether the sequence is valid.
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

void utf8_check_feed(Utf8Check& check, std::string_view bytes) {
  // A failure is final: later bytes cannot make the check valid again.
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
      // The word loop may have used up the bytes, and the next read would pass the end.
      if (p == end) break;
      const unsigned char byte = static_cast<unsigned char>(*p++);
      if (byte < 0x80) continue;
      const Lead lead = lead_of(byte);
      if (lead.continuations == 0) {
        check.valid = false;
        return;
      }
      check.pending = lead.continuations;
      check.low = lead.low;
      check.high = lead.high;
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
