#include "settings/usage.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/keys.h"
#include "platform/platform.h"

namespace {

// A piece never holds more than the line buffer of the usage screen.
constexpr size_t kMaxPieceWidth = 81;

// Without a screen to fill, pieces are cut for an 80-column page.
constexpr size_t kPlainPieceWidth = 80;

}  // namespace

bool wait_for_next_page() {
  console_write("\nPress \"Enter\" to continue  or  \"Q\" to Quit ");
  console_flush();
  for (;;) {
    const int key = read_key();
    if (key == kKeyEnter) return true;
    if (key == kKeyExtended) {
      read_key();  // the extended key's second code
      return true;
    }
    if (key == 'Q' || key == 'q' || key == kEndOfInput) return false;
  }
}

std::vector<std::string> usage_pieces(const std::string& line, size_t width) {
  std::vector<std::string> pieces;
  if (width == 0) width = 1;
  for (size_t start = 0; start < line.size(); start += width) {
    std::string piece = line.substr(start, width);
    // The piece is shown as a zero-terminated text, so a zero byte ends it.
    piece = piece.substr(0, piece.find('\0'));
    while (!piece.empty() && is_ascii_control(piece.back())) piece.pop_back();
    pieces.push_back(piece);
  }
  return pieces;
}

UsagePager start_usage_pager(int rows, int cursor_row) {
  UsagePager pager;
  pager.page_end = rows - 2;
  pager.line_counter = std::max(cursor_row, 0);
  if (pager.line_counter >= pager.page_end) pager.line_counter = 2;
  return pager;
}

bool count_usage_piece(UsagePager& pager) {
  if (pager.page_end < 1) return false;
  ++pager.line_counter;
  if (pager.line_counter != pager.page_end) return false;
  pager.line_counter = 0;
  return true;
}

void show_usage(const std::string& base_name) {
  const std::string usage_name = base_name.substr(0, base_name.find('.')) + ".USG";
  const std::string found = find_on_path(usage_name);

  int rows = 0;
  int columns = 0;
  const bool on_screen =
      stdout_is_terminal() && screen_size(rows, columns) && rows > 0 && columns > 0;

  TextFile file;
  if (found.empty() || !open_text_file(found, file).opened) {
    console_write("\nError loading VESK.USG, Usage file.\n");
    console_flush();
    return;
  }

  console_write("Correct Usage:  VESK filename [options]\n");
  console_write("           or:  VESK /f:logfilename [options]\n");

  size_t width = kPlainPieceWidth;
  UsagePager pager;  // page_end 0: no prompts
  if (on_screen) {
    width = std::min(static_cast<size_t>(columns), kMaxPieceWidth);
    console_flush();  // the cursor row must count the two lines above
    pager = start_usage_pager(rows, cursor_row(rows));
  }

  std::string line;
  while (read_text_line(file, line)) {
    for (const std::string& piece : usage_pieces(line, width)) {
      console_write(piece);
      console_write("\n");
      if (count_usage_piece(pager) && !wait_for_next_page()) {
        close_text_file(file);
        console_flush();
        return;
      }
    }
  }
  close_text_file(file);
  console_flush();
}
