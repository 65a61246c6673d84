#include "base/wildcard.h"

#include "base/ascii.h"

namespace {

// Whether the character |c| is in the set that begins after the [ at
// |pattern|[|pos|]; |pos| is moved past the closing ]. False, with |pos|
// unmoved, when the set is not closed (the [ is then an ordinary character).
bool in_set(std::string_view pattern, size_t& pos, char c, bool& closed) {
  const size_t close = pattern.find(']', pos + 2);
  closed = close != std::string_view::npos;
  if (!closed) return false;
  const std::string_view set = pattern.substr(pos + 1, close - pos - 1);
  pos = close + 1;
  const char u = upper_ascii(c);
  for (size_t i = 0; i < set.size(); ++i) {
    if (i + 2 < set.size() && set[i + 1] == '-') {
      if (u >= upper_ascii(set[i]) && u <= upper_ascii(set[i + 2])) return true;
      i += 2;
    } else if (upper_ascii(set[i]) == u) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view text, BracketSets sets) {
  // The last * seen and the text position it was tried at, for going back.
  size_t p = 0;
  size_t t = 0;
  size_t star = std::string_view::npos;
  size_t star_text = 0;
  while (t < text.size()) {
    bool step = false;
    size_t next = p + 1;
    if (p < pattern.size()) {
      const char c = pattern[p];
      bool closed = false;
      if (c == '*') {
        star = p++;
        star_text = t;
        continue;
      }
      if (c == '[' && sets == BracketSets::kSets) {
        next = p;
        step = in_set(pattern, next, text[t], closed);
        if (!closed) {
          next = p + 1;
          step = text[t] == '[';
        }
      } else {
        step = c == '?' || upper_ascii(c) == upper_ascii(text[t]);
      }
    }
    if (step) {
      p = next;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool file_pattern_matches(std::string_view pattern, std::string_view name) {
  if (wildcard_match(pattern, name)) return true;
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos) {
    return wildcard_match(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}
