#include "preview/printed_page.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/rounding.h"

namespace {

// Horizontal places and widths compared as whole steps of this many per inch,
// so that sums of cells land on the same step whatever their rounding.
constexpr double kSteps = 72000;

int64_t step(double inches) { return round_to_whole(inches * kSteps); }

// One character at its place, when runs are taken apart.
struct Cell {
  int64_t x = 0;
  char32_t glyph = 0;
  int32_t width = 0;
  uint8_t style = 0;
};

double inches(int64_t steps) { return static_cast<double>(steps) / kSteps; }

bool before(const Cell& a, const Cell& b) {
  if (a.style != b.style) return a.style < b.style;
  if (a.width != b.width) return a.width < b.width;
  if (a.x != b.x) return a.x < b.x;
  return a.glyph < b.glyph;
}

bool same(const Cell& a, const Cell& b) {
  return a.style == b.style && a.width == b.width && a.x == b.x && a.glyph == b.glyph;
}

// Puts the cells of one line back into runs, each cell once, and appends the
// runs to |out|.
void rejoin_line(std::vector<Cell>& cells, int y, std::vector<PrintedRun>& out) {
  std::sort(cells.begin(), cells.end(), before);
  cells.erase(std::unique(cells.begin(), cells.end(), same), cells.end());
  // Runs of the current style and width that may still grow: index into out.
  std::vector<size_t> open;
  for (size_t i = 0; i < cells.size(); ++i) {
    const Cell& c = cells[i];
    if (i > 0 && (cells[i - 1].style != c.style || cells[i - 1].width != c.width)) open.clear();
    bool joined = false;
    for (size_t k = 0; k < open.size();) {
      PrintedRun& run = out[open[k]];
      int64_t end = step(run.x + run.cell * static_cast<double>(run.text.size()));
      if (end < c.x) {  // it can grow no more
        open[k] = open.back();
        open.pop_back();
        continue;
      }
      if (end == c.x) {
        run.text.push_back(c.glyph);
        joined = true;
        break;
      }
      ++k;
    }
    if (!joined) {
      out.push_back(
          PrintedRun{inches(c.x), y, inches(c.width), c.style, std::u32string(1, c.glyph)});
      open.push_back(out.size() - 1);
    }
  }
}

}  // namespace

void put_glyph(PrintedPage& page, double x, int y, double width, uint8_t style, char32_t glyph) {
  std::vector<PrintedRun>& runs = page.runs;
  bool joins = false;
  if (!runs.empty()) {
    const PrintedRun& last = runs.back();
    joins = last.y == y && last.style == style && std::fabs(last.cell - width) < kSamePlace &&
            std::fabs(last.x + last.cell * static_cast<double>(last.text.size()) - x) < kSamePlace;
  }
  if (joins) {
    runs.back().text.push_back(glyph);
  } else if (glyph != U' ' || (style & PRINT_UNDERLINE)) {
    runs.push_back(PrintedRun{x, y, width, style, std::u32string(1, glyph)});
  } else {
    return;
  }
  page.inked = true;
  page.right = std::max(page.right, x + width);
  page.bottom = std::max(page.bottom, y);
  if (++page.cells >= page.cell_budget) {
    merge_overprinting(page);
    page.full = page.cells > page.cell_budget / 2;
  }
}

double put_character(PrintedPage& page, double x, int y, double cell, uint8_t style, char32_t c) {
  const int width = display_width(c);
  if (width == 0) {
    put_glyph(page, x >= cell ? x - cell : x, y, cell, style, c);
    return 0;
  }
  put_glyph(page, x, y, cell * width, style, c);
  return cell * width;
}

bool line_inked(const PrintedPage& page, int y) {
  for (const PrintedRun& run : page.runs) {
    if (run.y == y) return true;
  }
  return false;
}

void clear_page_content(PrintedPage& page) {
  page.runs.clear();
  page.runs.shrink_to_fit();
  page.inked = false;
  page.right = 0;
  page.bottom = 0;
  page.cells = 0;
  page.full = false;
}

void merge_overprinting(PrintedPage& page) {
  std::vector<PrintedRun> runs;
  runs.swap(page.runs);
  std::stable_sort(runs.begin(), runs.end(),
                   [](const PrintedRun& a, const PrintedRun& b) { return a.y < b.y; });
  std::vector<Cell> cells;
  size_t count = 0;
  for (size_t first = 0; first < runs.size();) {
    size_t last = first;
    cells.clear();
    for (; last < runs.size() && runs[last].y == runs[first].y; ++last) {
      PrintedRun& run = runs[last];
      int32_t width = static_cast<int32_t>(step(run.cell));
      for (size_t i = 0; i < run.text.size(); ++i) {
        // A blank leaves ink only when it is underlined.
        if (run.text[i] == U' ' && !(run.style & PRINT_UNDERLINE)) continue;
        double x = run.x + run.cell * static_cast<double>(i);
        cells.push_back(Cell{step(x), run.text[i], width, run.style});
      }
      std::u32string().swap(run.text);  // its memory goes back as the line is taken apart
    }
    size_t before_count = page.runs.size();
    rejoin_line(cells, runs[first].y, page.runs);
    for (size_t r = before_count; r < page.runs.size(); ++r) count += page.runs[r].text.size();
    first = last;
  }
  page.cells = count;
}

SheetSize sheet_for(const PrintedPage& page, int type_depth) {
  SheetSize sheet;
  double width = std::max(page.width, page.inked ? page.right + kLeftEdge : 0.0);
  int length = page.length;
  if (page.inked) length = std::max(length, page.bottom + type_depth);
  double inches = static_cast<double>(length) / kVerticalUnits;
  double largest = std::max(width, inches);
  sheet.scale = largest > kLargestSheet ? kLargestSheet / largest : 1.0;
  sheet.width = width * sheet.scale;
  sheet.length = inches * sheet.scale;
  return sheet;
}

SheetSize sheet_on_paper(const SheetSize& sheet, const Paper& paper) {
  SheetSize on_paper = sheet;
  // sheet_for keeps as much blank beside the widest line on the right as on
  // its left; on paper the text only has to end within the paper's edge.
  if (sheet.width - kLeftEdge * sheet.scale <= paper.width) {
    on_paper.width = std::min(paper.width, kLargestSheet);
  }
  on_paper.length = std::max(sheet.length, std::min(paper.length, kLargestSheet));
  return on_paper;
}
