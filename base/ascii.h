// ASCII letter case, the one way the program folds it: names, keywords,
// switches, device names and timestamps all compare or print the letters a to
// z and A to Z this way, and leave every other byte (accented letters and the
// bytes of UTF-8 among them) as it is, whatever the locale.
#ifndef VESK_BASE_ASCII_H_
#define VESK_BASE_ASCII_H_

#include <string>
#include <string_view>

// The capital of an ASCII letter a to z; every other byte as it is.
constexpr char upper_ascii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The small letter of an ASCII letter A to Z; every other byte as it is.
constexpr char lower_ascii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True for an ASCII control byte, 0 to 31 or 127: a byte that a terminal may
// take for a command, and that no line of a log can hold.
constexpr bool is_ascii_control(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return byte < 32 || byte == 127;
}

// |text| with its ASCII letters a to z in capitals.
std::string upper_ascii(std::string text);

// |text| with its ASCII letters A to Z as small letters.
std::string lower_ascii(std::string_view text);

// Turns the ASCII letters a to z of |text| into capitals where they stand.
void make_upper_ascii(std::string& text);

// True when |a| and |b| differ at most in the case of ASCII letters.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

#endif  // VESK_BASE_ASCII_H_
