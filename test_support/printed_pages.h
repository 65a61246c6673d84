// What a virtual printer makes of a stream of bytes, for the tests of each
// printer language.
#ifndef VESK_TEST_SUPPORT_PRINTED_PAGES_H_
#define VESK_TEST_SUPPORT_PRINTED_PAGES_H_

#include <cstddef>
#include <string_view>
#include <vector>

#include "preview/printed_page.h"

// Every page that |bytes| print on |printer|, put in its reset state by the
// caller, the last one included when it has ink. |feed| is the language's
// feed function; |piece| feeds the stream in pieces of that many bytes (0,
// as it comes).
template <typename Printer>
std::vector<PrintedPage> printed_pages(Printer& printer, size_t (*feed)(Printer&, std::string_view),
                                       std::string_view bytes, size_t piece = 0) {
  std::vector<PrintedPage> pages;
  std::string_view rest = bytes;
  while (!rest.empty()) {
    rest.remove_prefix(feed(printer, piece == 0 ? rest : rest.substr(0, piece)));
    if (printer.page_ready) {
      pages.push_back(printer.page);
      start_next_page(printer);
    }
  }
  if (last_page_pending(printer)) pages.push_back(printer.page);
  return pages;
}

// The style of each run of |page|, in order.
inline std::vector<int> run_styles(const PrintedPage& page) {
  std::vector<int> styles;
  for (const PrintedRun& run : page.runs) styles.push_back(run.style);
  return styles;
}

#endif  // VESK_TEST_SUPPORT_PRINTED_PAGES_H_
