// Keys as the original system's keyboard gave them to a program: a byte for
// an ordinary key, and 0 followed by a second code for a cursor or function
// key. A terminal sends escape sequences instead; they are read back here.
#ifndef VESK_BASE_KEYS_H_
#define VESK_BASE_KEYS_H_

#include <functional>
#include <string_view>

constexpr int kKeyExtended = 0;  // a second code follows at the next read
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kEndOfInput = -1;

// The codes that one key press gives: |first| at once and, for a cursor or
// function key (first kKeyExtended) or an Escape that came with another
// key, |second| at the next read; -1 when there is none.
struct KeyCodes {
  int first = kEndOfInput;
  int second = kEndOfInput;
};

// The key of a byte typed on a terminal: Enter arrives as a line feed.
int terminal_key(int byte);

// The key press of an escape sequence whose ESC was read already; |next_byte|
// gives its further bytes, or -1 when none came in time. An ESC with nothing
// after it is the Escape key, and one followed by anything else than '[' or
// 'O' is the Escape key followed by that key. Of the parameters only the
// first number counts, so that a key held with a modifier is still that key;
// a sequence of no known key gives 0x7F as its second code.
KeyCodes decode_escape_sequence(const std::function<int()>& next_byte);

// The row (0 = top row) that the terminal's answer to a cursor position
// query, "ESC [ <row> ; <column> R", gives; keys typed ahead may come before
// it. -1 when |answer| ends in no such report.
int cursor_report_row(std::string_view answer);

#endif  // VESK_BASE_KEYS_H_
