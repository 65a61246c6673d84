/*
 * Skips leading delimiters, then runs to the next one; the position stays on that delimiter for
 * the next call to skip.
 */
#include "base/tokens.h"

std::string_view next_token(std::string_view text, size_t& pos, std::string_view delimiters) {
  const size_t start = text.find_first_not_of(delimiters, pos);
  if (start == std::string_view::npos) {
    pos = text.size();
    return std::string_view();
  }
  size_t end = text.find_first_of(delimiters, start);
  if (end == std::string_view::npos) end = text.size();
  pos = end;
  return text.substr(start, end - start);
}
