/*
 * Turns what a terminal sends into two-code key presses, and reads the row out of a cursor
 * position report. decode_escape_sequence pulls bytes one at a time through the caller's function;
 * a final letter is looked up by key_for_letter, and a final '~' sends the number before it to
 * key_for_number. A negative byte ends the sequence wherever it comes. No state is kept between
 * calls.
 */
#include "base/keys.h"

namespace {

// Second codes of the cursor and function keys.
constexpr int kKeyUp = 72;
constexpr int kKeyDown = 80;
constexpr int kKeyLeft = 75;
constexpr int kKeyRight = 77;
constexpr int kKeyHome = 71;
constexpr int kKeyEnd = 79;
constexpr int kKeyPageUp = 73;
constexpr int kKeyPageDown = 81;
constexpr int kKeyInsert = 82;
constexpr int kKeyDelete = 83;
constexpr int kKeyF1 = 59;  // F1 to F10 follow one another
constexpr int kKeyF11 = 133;
constexpr int kKeyF12 = 134;
constexpr int kKeyUnknown = 0x7F;

int key_for_letter(int letter) {
  switch (letter) {
    case 'A':
      return kKeyUp;
    case 'B':
      return kKeyDown;
    case 'C':
      return kKeyRight;
    case 'D':
      return kKeyLeft;
    case 'H':
      return kKeyHome;
    case 'F':
      return kKeyEnd;
    case 'P':
      return kKeyF1;
    case 'Q':
      return kKeyF1 + 1;
    case 'R':
      return kKeyF1 + 2;
    case 'S':
      return kKeyF1 + 3;
    default:
      return kKeyUnknown;
  }
}

// The key of "ESC [ <number> ~".
int key_for_number(int number) {
  switch (number) {
    case 1:
    case 7:
      return kKeyHome;
    case 2:
      return kKeyInsert;
    case 3:
      return kKeyDelete;
    case 4:
    case 8:
      return kKeyEnd;
    case 5:
      return kKeyPageUp;
    case 6:
      return kKeyPageDown;
    case 23:
      return kKeyF11;
    case 24:
      return kKeyF12;
    default:
      break;
  }
  if (number >= 11 && number <= 15) return kKeyF1 + number - 11;
  // The numbers skip 16 between F5 and F6, hence the second range: 17 gives 59 + 5 + 0 = 64, the
  // code of F6.
  if (number >= 17 && number <= 21) return kKeyF1 + 5 + number - 17;
  return kKeyUnknown;
}

}  // namespace

int terminal_key(int byte) { return byte == '\n' ? kKeyEnter : byte; }

KeyCodes decode_escape_sequence(const std::function<int()>& next_byte) {
  int introducer = next_byte();
  if (introducer < 0) return {kKeyEscape};
  int next = (introducer == '[' || introducer == 'O') ? next_byte() : -1;
  if (next < 0) return {kKeyEscape, terminal_key(introducer)};
  if (introducer == 'O') return {kKeyExtended, key_for_letter(next)};
  if (next == '[') {  // the Linux console's F1 to F5: ESC [ [ A to E
    int letter = next_byte();
    return {kKeyExtended, (letter >= 'A' && letter <= 'E') ? kKeyF1 + letter - 'A' : kKeyUnknown};
  }
  // Parameter and intermediate bytes up to the final byte.
  int number = 0;
  bool first_parameter = true;
  while (next >= 0x20 && next <= 0x3F) {
    if (next >= '0' && next <= '9' && first_parameter) {
      number = number * 10 + (next - '0');
      // Held at each digit, so that a long run of digits cannot overflow; 1000 is no key's number
      // either.
      if (number > 1000) number = 1000;
    } else {
      // A byte that is no digit closes the number for good: "1;5" leaves 1.
      first_parameter = false;
    }
    next = next_byte();
  }
  if (next < 0) return {kKeyExtended, kKeyUnknown};
  return {kKeyExtended, next == '~' ? key_for_number(number) : key_for_letter(next)};
}

int cursor_report_row(std::string_view answer) {
  // The last "ESC [" is taken, which passes over sequences typed ahead. Finding it also proves
  // that the answer is not empty, as back() needs.
  size_t start = answer.rfind("\033[");
  if (start == std::string_view::npos || answer.back() != 'R') return -1;
  int row = 0;
  size_t i = start + 2;
  for (; i < answer.size() && answer[i] >= '0' && answer[i] <= '9'; ++i) {
    row = row * 10 + (answer[i] - '0');
    if (row > 100000) return -1;
  }
  if (i == start + 2 || i >= answer.size() || answer[i] != ';' || row < 1) return -1;
  return row - 1;
}
