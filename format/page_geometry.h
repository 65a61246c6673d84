// Turns the six length settings into line and column counts, lays the page
// out as a map of line roles, builds the header and footer templates of a file
// and fills the tab ruler.
#ifndef VESK_FORMAT_PAGE_GEOMETRY_H_
#define VESK_FORMAT_PAGE_GEOMETRY_H_

#include <array>
#include <cstdint>
#include <string>

#include "base/utf8.h"

// Roles in the page map, one character per physical line of the page.
constexpr char kMapBody = '.';
constexpr char kMapTop = 'T';
constexpr char kMapHeader = 'H';
constexpr char kMapBottom = 'B';
constexpr char kMapFooter = 'F';

constexpr int kRulerSize = 256;
using TabRuler = std::array<char, kRulerSize>;  // '!' at the stops, '.' elsewhere

struct PageGeometry {
  double page_lines = 0;
  double top_lines = 0;
  double bottom_lines = 0;
  double line_columns = 0;  // from the paper's left edge; margin and number inside
  double left_columns = 0;
  int16_t tab_columns = 8;  // never 0 after build_page_geometry
  TabRuler ruler{};
};

extern PageGeometry page_geometry;

// Counts are held as whole numbers no larger than this, so that an absurd
// measurement (1e99, inf) converts without overflow and every sum formed from
// a count (a position plus a few lines, a margin plus five) still fits an int32.
constexpr int64_t kLargestCount = int64_t{1} << 30;

// A count used as a whole number: truncated toward zero and clamped into
// +-kLargestCount before the conversion; NaN counts as 0.
int64_t whole_count(double value);

// The tab width in columns: the leading number truncated to a whole number
// and held within -32768..32767 first, then multiplied by the pitch when the
// text ends in i or I and held in that range again; 0 gives 8.
int16_t tab_width_columns(const std::string& text, int pitch);

// Computes page_geometry from settings and returns the page map that
// build_page_geometry makes (margins, header and footer rows).
std::string make_page_map();

// Computes page_geometry and makes the header template, footer template and
// page map of one file. A template holds at most one page-number marker '#';
// the page number is written into the four columns before it. Under UTF-8
// the name and the date take the display width of their characters.
void build_page_geometry(const std::string& file_name, const std::string& date_text,
                         std::string& header_out, std::string& footer_out, std::string& map_out,
                         ColumnRule rule = ColumnRule::kBytes);

#endif  // VESK_FORMAT_PAGE_GEOMETRY_H_
