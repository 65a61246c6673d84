#include "format/page_geometry.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/ascii.h"
#include "settings/settings.h"

PageGeometry page_geometry;

int64_t whole_count(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(kLargestCount)) return kLargestCount;
  if (value <= -static_cast<double>(kLargestCount)) return -kLargestCount;
  return static_cast<int64_t>(value);
}

namespace {

// A buffer length: never negative.
size_t length_of(double value) {
  int64_t count = whole_count(value);
  return count > 0 ? static_cast<size_t>(count) : 0;
}

// The text as a C string would see it: up to its first zero byte.
std::string_view c_text(const std::string& text) { return std::string_view(text.c_str()); }

bool ends_in_inches(std::string_view text) {
  return !text.empty() && (text.back() == 'i' || text.back() == 'I');
}

// Sets |count| positions of |map| from |start| to |role|; positions outside
// the map are dropped.
void set_roles(std::string& map, int64_t start, int64_t count, char role) {
  int64_t size = static_cast<int64_t>(map.size());
  int64_t first = start < 0 ? 0 : start;
  int64_t end = start + count > size ? size : start + count;
  for (int64_t i = first; i < end; ++i) map[static_cast<size_t>(i)] = role;
}

void set_role(std::string& map, int64_t position, char role) { set_roles(map, position, 1, role); }

// Copies |text| into |line| from |column| on; characters that would land
// before column 0 or past the end of the line are dropped.
void place(std::string& line, int64_t column, std::string_view text) {
  int64_t size = static_cast<int64_t>(line.size());
  for (int64_t i = 0; i < static_cast<int64_t>(text.size()); ++i) {
    int64_t at = column + i;
    if (at >= 0 && at < size) line[static_cast<size_t>(at)] = text[static_cast<size_t>(i)];
  }
}

}  // namespace

double measurement_value(const std::string& text, int multiplier) {
  std::string_view view = c_text(text);
  double value = std::strtod(view.data(), nullptr);
  if (ends_in_inches(view)) value *= multiplier;
  // Kept in the design's 16-bit range, fraction and all, so that no layout
  // (9e99, inf) makes a line or a page longer than about 32767 columns or
  // lines; a value inside the range is unchanged.
  if (value > INT16_MAX) value = INT16_MAX;
  if (value < INT16_MIN) value = INT16_MIN;
  return value;
}

int16_t tab_width_columns(const std::string& text, int pitch) {
  std::string_view view = c_text(text);
  // A width beyond the 16-bit range is taken as the largest width of its
  // sign, before and after the pitch multiplies it.
  auto clamped = [](int64_t columns) {
    return columns > INT16_MAX ? INT16_MAX : columns < INT16_MIN ? INT16_MIN : columns;
  };
  int64_t columns = clamped(whole_count(std::strtod(view.data(), nullptr)));
  if (ends_in_inches(view)) columns = clamped(columns * pitch);
  if (columns == 0) columns = 8;
  return static_cast<int16_t>(columns);
}

std::string make_page_map() {
  PageGeometry& g = page_geometry;
  g.page_lines = measurement_value(settings.page_length, settings.lines_per_inch);
  std::string map(length_of(g.page_lines), kMapBody);

  g.top_lines = measurement_value(settings.top_margin, settings.lines_per_inch);
  set_roles(map, 0, whole_count(g.top_lines), kMapTop);

  g.bottom_lines = measurement_value(settings.bottom_margin, settings.lines_per_inch);
  set_roles(map, whole_count(g.page_lines - g.bottom_lines), whole_count(g.bottom_lines),
            kMapBottom);

  g.line_columns = measurement_value(settings.line_length, settings.pitch);
  g.left_columns = measurement_value(settings.left_margin, settings.pitch);
  g.tab_columns = tab_width_columns(settings.tab_width, settings.pitch);

  g.ruler.fill('.');
  if (g.tab_columns == 0) g.tab_columns = 8;
  int64_t stops = whole_count(std::floor(g.line_columns / g.tab_columns));
  // The stops move away from position 0 in one direction, so the first one
  // outside the ruler ends the run.
  for (int64_t k = 0; k < stops; ++k) {
    int64_t position = k * g.tab_columns;
    if (position < 0 || position >= kRulerSize) break;
    g.ruler[static_cast<size_t>(position)] = '!';
  }

  if (settings.run_flags & RUN_HEADER) {
    if (g.top_lines <= 2.0) {
      set_role(map, 0, kMapTop);
      set_role(map, 1, kMapHeader);
      set_role(map, 2, kMapTop);
    } else {
      int64_t row = whole_count(g.top_lines);
      set_role(map, row, kMapHeader);
      set_role(map, row + 1, kMapTop);
    }
  }
  if (settings.run_flags & RUN_FOOTER) {
    if (g.bottom_lines <= 2.0) {
      int64_t row = whole_count(g.page_lines - 3.0);
      set_role(map, row, kMapBottom);
      set_role(map, row + 1, kMapFooter);
      set_role(map, row + 2, kMapBottom);
    } else {
      int64_t row = whole_count(g.page_lines - (g.bottom_lines + 2.0));
      set_role(map, row, kMapBottom);
      set_role(map, row + 1, kMapFooter);
    }
  }
  return map;
}

void build_page_geometry(const std::string& file_name, const std::string& date_text,
                         std::string& header_out, std::string& footer_out, std::string& map_out) {
  map_out = make_page_map();
  const PageGeometry& g = page_geometry;
  bool header = settings.run_flags & RUN_HEADER;
  bool footer = settings.run_flags & RUN_FOOTER;
  std::string_view name = c_text(file_name);
  std::string_view date = c_text(date_text);
  int64_t name_length = static_cast<int64_t>(name.size());
  int64_t columns = whole_count(g.line_columns);
  int64_t middle = whole_count(g.line_columns / 2);
  int64_t half_tab = g.tab_columns / 2;
  int64_t left = whole_count(g.left_columns);

  // A template whose switch is off is never printed, so it stays empty.
  header_out.clear();
  if (header) {
    header_out.assign(length_of(g.line_columns), ' ');
    if (footer) {
      place(header_out, columns - name_length, name);
    } else {
      place(header_out, columns - 2, "#");
      place(header_out, middle + half_tab - name_length / 2, name);
    }
    place(header_out, left, date);
    make_upper_ascii(header_out);
  }

  footer_out.clear();
  if (footer) {
    footer_out.assign(length_of(g.line_columns), ' ');
    if (header) {
      place(footer_out, middle + half_tab, "#");
    } else {
      place(footer_out, middle - name_length / 2 - half_tab, name);
      place(footer_out, columns - 2, "#");
      place(footer_out, left, date);
    }
    make_upper_ascii(footer_out);
  }
}
