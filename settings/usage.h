// The usage screen shown when the program is started without arguments.
#ifndef VESK_SETTINGS_USAGE_H_
#define VESK_SETTINGS_USAGE_H_

#include <cstddef>
#include <string>
#include <vector>

// Prints the two call lines and the usage file <base>.USG page by page.
void show_usage(const std::string& base_name);

// ---------------------------------------------------------------------------
// Exposed for tests.

// Cuts one line of the usage file (as read, line feed included) into the pieces
// that are shown, each of at most |width| characters, the rest of a longer line
// being the next piece; trailing control characters (0 to 31 and 127, so the
// line end among them) are removed from every piece. A line that fills |width|
// exactly therefore leaves its line end as a piece of its own, shown empty.
std::vector<std::string> usage_pieces(const std::string& line, size_t width);

// The page count of the usage screen: a prompt is due when |line_counter|
// reaches |page_end| (rows - 2). A |page_end| below 1 never prompts.
struct UsagePager {
  int page_end = 0;
  int line_counter = 0;
};

// Starts the count at the cursor's row, or at 2 when that row is at or beyond
// rows - 2.
UsagePager start_usage_pager(int rows, int cursor_row);

// Counts one piece shown; true when the page is full and the prompt is due,
// the count then starting again from 0.
bool count_usage_piece(UsagePager& pager);

// The prompt between pages: waits for a key; true to show the next page
// (Enter, or any extended key, whose second code is read with it), false to
// stop ("Q", or the end of input). Other keys are passed over.
bool wait_for_next_page();

#endif  // VESK_SETTINGS_USAGE_H_
