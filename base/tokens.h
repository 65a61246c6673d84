// Words of a line, the one way the program splits them: a definition file's
// values and the printer table's rules, each with its own delimiters.
#ifndef VESK_BASE_TOKENS_H_
#define VESK_BASE_TOKENS_H_

#include <string_view>

// The next token of |text| from |pos| on, a run of bytes none of which is in
// |delimiters|; |pos| is moved past it. Empty when only delimiters are left.
std::string_view next_token(std::string_view text, size_t& pos, std::string_view delimiters);

#endif  // VESK_BASE_TOKENS_H_
