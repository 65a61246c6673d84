#include "format/page_geometry.h"

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "base/measurement.h"
#include "base/rounding.h"
#include "base/utf8.h"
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

// Sets |count| positions of |map| from |start| to |role|; positions outside
// the map are dropped.
void set_roles(std::string& map, int64_t start, int64_t count, char role) {
  int64_t size = static_cast<int64_t>(map.size());
  int64_t first = start < 0 ? 0 : start;
  int64_t end = start + count > size ? size : start + count;
  for (int64_t i = first; i < end; ++i) map[static_cast<size_t>(i)] = role;
}

void set_role(std::string& map, int64_t position, char role) { set_roles(map, position, 1, role); }

// A header or footer line while it is built, a column at a time: the bytes
// of the character that begins in each column (with the characters of no
// width that follow it) and how many columns it takes; the second column of
// a wide character holds nothing and takes none.
struct Column {
  std::string text = " ";
  int width = 1;
};
using TemplateLine = std::vector<Column>;

// The next character of |text| and its columns: a byte and one column, or
// under UTF-8 a character and its display width.
Utf8Character next_character(std::string_view text, ColumnRule rule, int& width) {
  if (rule == ColumnRule::kBytes) {
    width = 1;
    return Utf8Character{static_cast<unsigned char>(text[0]), 1, true};
  }
  const Utf8Character character = decode_utf8(text);
  width = character.valid ? display_width(character.code) : 1;
  return character;
}

// The columns that |text| takes.
int64_t columns_of(std::string_view text, ColumnRule rule) {
  return rule == ColumnRule::kBytes ? static_cast<int64_t>(text.size()) : display_width(text);
}

// Makes column |at| of |line| a blank, and the other half of a wide
// character that it held a blank too.
void blank(TemplateLine& line, size_t at) {
  if (line[at].width == 0 && at > 0) line[at - 1] = Column{};
  if (line[at].width == 2 && at + 1 < line.size()) line[at + 1] = Column{};
  line[at] = Column{};
}

// Copies |text| into |line| from |column| on; characters that would land
// before column 0 or past the end of the line are dropped, and so are the
// characters of no width that belong to them.
void place(TemplateLine& line, int64_t column, std::string_view text, ColumnRule rule) {
  const int64_t size = static_cast<int64_t>(line.size());
  int64_t at = column;
  int64_t last = -1;  // the column of the last character placed
  while (!text.empty()) {
    int width = 1;
    const Utf8Character character = next_character(text, rule, width);
    const std::string_view bytes = text.substr(0, character.length);
    text.remove_prefix(character.length);
    if (width == 0) {
      if (last >= 0) line[static_cast<size_t>(last)].text.append(bytes);
      continue;
    }
    last = -1;
    if (at >= 0 && at + width <= size) {
      for (int64_t k = at; k < at + width; ++k) blank(line, static_cast<size_t>(k));
      line[static_cast<size_t>(at)] = Column{std::string(bytes), width};
      if (width == 2) line[static_cast<size_t>(at + 1)] = Column{"", 0};
      last = at;
    }
    at += width;
  }
}

// The four columns before the first page-number marker take the number when
// the line is printed; blank, they hold no part of a character of several
// bytes, so that the number stands in their bytes.
void clear_number_columns(TemplateLine& line) {
  for (size_t at = 0; at < line.size(); ++at) {
    if (line[at].text.empty() || line[at].text[0] != '#') continue;
    for (size_t k = at >= 4 ? at - 4 : 0; k < at; ++k) blank(line, k);
    return;
  }
}

// The bytes of |line|, its ASCII letters in capitals.
std::string joined(const TemplateLine& line) {
  std::string text;
  for (const Column& column : line) text += column.text;
  make_upper_ascii(text);
  return text;
}

}  // namespace

int16_t tab_width_columns(const std::string& text, int pitch) {
  const Measurement measurement = read_measurement(text);
  // A width beyond the 16-bit range is taken as the largest width of its
  // sign, before and after the pitch multiplies it.
  auto clamped = [](int64_t columns) {
    return columns > INT16_MAX ? INT16_MAX : columns < INT16_MIN ? INT16_MIN : columns;
  };
  int64_t columns = clamped(whole_count(measurement.number));
  if (measurement.in_inches) columns = clamped(columns * pitch);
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
  int64_t stops = whole_count(round_down(g.line_columns / g.tab_columns));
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
                         std::string& header_out, std::string& footer_out, std::string& map_out,
                         ColumnRule rule) {
  map_out = make_page_map();
  const PageGeometry& g = page_geometry;
  bool header = settings.run_flags & RUN_HEADER;
  bool footer = settings.run_flags & RUN_FOOTER;
  std::string_view name = c_text(file_name);
  std::string_view date = c_text(date_text);
  int64_t name_length = columns_of(name, rule);
  int64_t columns = whole_count(g.line_columns);
  int64_t middle = whole_count(g.line_columns / 2);
  int64_t half_tab = g.tab_columns / 2;
  int64_t left = whole_count(g.left_columns);

  // A template whose switch is off is never printed, so it stays empty.
  header_out.clear();
  if (header) {
    TemplateLine line(length_of(g.line_columns));
    if (footer) {
      place(line, columns - name_length, name, rule);
    } else {
      place(line, columns - 2, "#", rule);
      place(line, middle + half_tab - name_length / 2, name, rule);
    }
    place(line, left, date, rule);
    if (rule == ColumnRule::kUtf8) clear_number_columns(line);
    header_out = joined(line);
  }

  footer_out.clear();
  if (footer) {
    TemplateLine line(length_of(g.line_columns));
    if (header) {
      place(line, middle + half_tab, "#", rule);
    } else {
      place(line, middle - name_length / 2 - half_tab, name, rule);
      place(line, columns - 2, "#", rule);
      place(line, left, date, rule);
    }
    if (rule == ColumnRule::kUtf8) clear_number_columns(line);
    footer_out = joined(line);
  }
}
