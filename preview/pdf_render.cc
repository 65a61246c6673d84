#include "preview/pdf_render.h"

#include <cmath>
#include <string>
#include <vector>

#include "preview/drawing_library.h"

namespace {

constexpr const char* kFamily = "DejaVu Sans Mono";
constexpr const char* kStyles[4] = {"Book", "Bold", "Oblique", "Bold Oblique"};

// The height of the type and where the baseline and the underline stand in a
// line, in points from the top of the line. The type keeps its height at
// every line spacing, as a print head's does.
constexpr double kEmSize = 10.5;
constexpr double kBaseline = 8.0;
constexpr double kUnderlineTop = 9.0;
constexpr double kUnderlineThickness = 0.75;

// The advance of every glyph of the face, in ems.
constexpr double kAdvance = 1233.0 / 2048.0;

// The second pass of double strike lands this far to the right, in points.
constexpr double kStrikeOffset = 0.3;

constexpr double kPointsPerInch = 72.0;

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// The glyph index of |c| in face |face|; the face's missing-glyph box when it
// has none.
unsigned long glyph_of(PreviewFonts& fonts, int face, char32_t c) {
  const DrawingLibrary& draw = *fonts.library;
  std::unordered_map<char32_t, unsigned long>& known = fonts.glyphs[face];
  auto found = known.find(c);
  if (found != known.end()) return found->second;
  std::string text = utf8(c);
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  cairo_status_t status = draw.cairo_scaled_font_text_to_glyphs(
      fonts.lookup[face], 0, 0, text.data(), static_cast<int>(text.size()), &glyphs, &count,
      nullptr, nullptr, nullptr);
  unsigned long index = status == CAIRO_STATUS_SUCCESS && count == 1 ? glyphs[0].index : 0;
  draw.cairo_glyph_free(glyphs);
  known.emplace(c, index);
  return index;
}

// The PDF surface keeps the union of the areas that the drawing calls of a
// page cover, and each call adds to it at a cost that grows with the pieces
// already there: scattered calls make a page cost the square of their count.
// Consecutive runs of one face and cell width are drawn in one call (as the
// surface would write them anyway), and a page that still needs more calls
// than this first has its paper painted white, which makes the union one
// rectangle that every later call falls inside.
constexpr size_t kPlainCalls = 1000;

// True when a glyph of |run| leaves ink. The drawing library writes nothing
// for a call whose glyphs leave none, so such a run is drawn in a call of its
// own, as it always was.
bool has_ink(const PrintedRun& run) {
  for (char32_t c : run.text) {
    if (c != U' ' && c != U'\u00A0') return true;
  }
  return false;
}

// The first run of each drawing call of |page|: a call draws consecutive
// inked runs of one face and cell width, each followed by its second pass,
// and ends with a run that is underlined, whose underline is drawn after it.
std::vector<size_t> batch_starts(const PrintedPage& page) {
  std::vector<size_t> starts;
  bool open = false;  // the last call may take the next run
  for (size_t r = 0; r < page.runs.size(); ++r) {
    const PrintedRun& run = page.runs[r];
    bool inked = has_ink(run);
    bool joins = open && inked && face_index(page.runs[r - 1].style) == face_index(run.style) &&
                 page.runs[r - 1].cell == run.cell;
    if (!joins) starts.push_back(r);
    open = inked && !(run.style & PRINT_UNDERLINE);
  }
  return starts;
}

// The face pattern of |style| when fontconfig has exactly that face, else null.
FcPattern* match_face(const DrawingLibrary& draw, const char* style) {
  FcPattern* wanted = draw.FcPatternCreate();
  draw.FcPatternAddString(wanted, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFamily));
  draw.FcPatternAddString(wanted, FC_STYLE, reinterpret_cast<const FcChar8*>(style));
  draw.FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
  draw.FcDefaultSubstitute(wanted);
  FcResult result = FcResultNoMatch;
  FcPattern* found = draw.FcFontMatch(nullptr, wanted, &result);
  draw.FcPatternDestroy(wanted);
  if (found == nullptr) return nullptr;
  FcChar8* family = nullptr;
  FcChar8* found_style = nullptr;
  bool exact = draw.FcPatternGetString(found, FC_FAMILY, 0, &family) == FcResultMatch &&
               draw.FcPatternGetString(found, FC_STYLE, 0, &found_style) == FcResultMatch &&
               std::string(reinterpret_cast<char*>(family)) == kFamily &&
               std::string(reinterpret_cast<char*>(found_style)) == style;
  if (!exact) {
    draw.FcPatternDestroy(found);
    return nullptr;
  }
  return found;
}

}  // namespace

// fontconfig leaves a little of the configuration it parses unreachable until
// the process ends; that is not ours to free, so the leak checker of a
// sanitizer build is told to pass over it.
#if defined(__SANITIZE_ADDRESS__)
#define VESK_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESK_LEAK_CHECKED 1
#endif
#endif
#ifdef VESK_LEAK_CHECKED
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

int face_index(uint8_t style) {
  return ((style & PRINT_BOLD) ? 1 : 0) + ((style & PRINT_ITALIC) ? 2 : 0);
}

bool load_preview_fonts(PreviewFonts& fonts, std::string& reason) {
  fonts.library = open_drawing_library(reason);
  if (fonts.library == nullptr) return false;
  const DrawingLibrary& draw = *fonts.library;
  cairo_matrix_t size;
  draw.cairo_matrix_init_scale(&size, kEmSize, kEmSize);
  cairo_matrix_t identity;
  draw.cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = draw.cairo_font_options_create();
  for (int i = 0; i < 4; ++i) {
    FcPattern* pattern = match_face(draw, kStyles[i]);
    if (pattern == nullptr) {
      reason = std::string("font ") + kFamily + " " + kStyles[i] +
               " is not installed (Debian package fonts-dejavu-core)";
      draw.cairo_font_options_destroy(options);
      release_preview_fonts(fonts);
      return false;
    }
    fonts.faces[i] = draw.cairo_ft_font_face_create_for_pattern(pattern);
    draw.FcPatternDestroy(pattern);
    fonts.lookup[i] = draw.cairo_scaled_font_create(fonts.faces[i], &size, &identity, options);
  }
  draw.cairo_font_options_destroy(options);
  return true;
}

void release_preview_fonts(PreviewFonts& fonts) {
  if (fonts.library == nullptr) return;  // nothing was made
  const DrawingLibrary& draw = *fonts.library;
  for (int i = 0; i < 4; ++i) {
    if (fonts.lookup[i] != nullptr) draw.cairo_scaled_font_destroy(fonts.lookup[i]);
    if (fonts.faces[i] != nullptr) draw.cairo_font_face_destroy(fonts.faces[i]);
    fonts.lookup[i] = nullptr;
    fonts.faces[i] = nullptr;
    fonts.glyphs[i].clear();
  }
}

SheetSize preview_sheet(const PrintedPage& page) {
  // The baseline of the lowest line stays on the sheet.
  int depth = static_cast<int>(std::ceil(kBaseline * kVerticalUnits / kPointsPerInch));
  return sheet_for(page, depth);
}

void draw_printed_page(cairo_t* cr, PreviewFonts& fonts, const PrintedPage& page) {
  const DrawingLibrary& draw = *fonts.library;
  draw.cairo_save(cr);
  SheetSize sheet = preview_sheet(page);
  if (sheet.scale != 1.0) draw.cairo_scale(cr, sheet.scale, sheet.scale);
  std::vector<size_t> starts = batch_starts(page);
  if (starts.size() > kPlainCalls) {
    draw.cairo_set_source_rgb(cr, 1, 1, 1);
    draw.cairo_paint(cr);
  }
  draw.cairo_set_source_rgb(cr, 0, 0, 0);
  std::vector<cairo_glyph_t> glyphs;
  for (size_t b = 0; b < starts.size(); ++b) {
    size_t end = b + 1 < starts.size() ? starts[b + 1] : page.runs.size();
    const PrintedRun& first = page.runs[starts[b]];
    double cell = first.cell * kPointsPerInch;
    int face = face_index(first.style);
    glyphs.clear();
    for (size_t r = starts[b]; r < end; ++r) {
      const PrintedRun& run = page.runs[r];
      double left = run.x * kPointsPerInch;
      double top = run.y * kPointsPerInch / kVerticalUnits;
      size_t from = glyphs.size();
      for (size_t i = 0; i < run.text.size(); ++i) {
        glyphs.push_back(cairo_glyph_t{glyph_of(fonts, face, run.text[i]),
                                       left + static_cast<double>(i) * cell, top + kBaseline});
      }
      if (run.style & PRINT_DOUBLE_STRIKE) {
        for (size_t i = from, to = glyphs.size(); i < to; ++i) {
          cairo_glyph_t strike = glyphs[i];
          strike.x += kStrikeOffset;
          glyphs.push_back(strike);
        }
      }
    }
    draw.cairo_set_font_face(cr, fonts.faces[face]);
    cairo_matrix_t matrix;
    draw.cairo_matrix_init(&matrix, cell / kAdvance, 0, 0, kEmSize, 0, 0);
    draw.cairo_set_font_matrix(cr, &matrix);
    draw.cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    const PrintedRun& last = page.runs[end - 1];
    if (last.style & PRINT_UNDERLINE) {
      draw.cairo_rectangle(cr, last.x * kPointsPerInch,
                           last.y * kPointsPerInch / kVerticalUnits + kUnderlineTop,
                           cell * static_cast<double>(last.text.size()), kUnderlineThickness);
      draw.cairo_fill(cr);
    }
  }
  draw.cairo_restore(cr);
}
