/*
 * Folds whole texts by running the header's single-byte folds over them, so a text keeps its
 * length; the comparison refuses unequal lengths first and makes no copy.
 */
#include "base/ascii.h"

std::string upper_ascii(std::string text) {
  make_upper_ascii(text);
  return text;
}

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = lower_ascii(c);
  return lower;
}

void make_upper_ascii(std::string& text) {
  for (char& c : text) c = upper_ascii(c);
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  }
  return true;
}
