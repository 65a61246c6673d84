#include "preview/pdf_render.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/rounding.h"
#include "base/utf8.h"
#include "preview/drawing_library.h"
#include "preview/pdf_drawing.h"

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

// What fontconfig is asked for the face of |style|.
FcPattern* face_pattern(const DrawingLibrary& draw, const char* style) {
  FcPattern* wanted = draw.FcPatternCreate();
  draw.FcPatternAddString(wanted, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFamily));
  draw.FcPatternAddString(wanted, FC_STYLE, reinterpret_cast<const FcChar8*>(style));
  draw.FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
  draw.FcDefaultSubstitute(wanted);
  return wanted;
}

// The face pattern of |style| when fontconfig has exactly that face, else null.
FcPattern* match_face(const DrawingLibrary& draw, const char* style) {
  FcPattern* wanted = face_pattern(draw, style);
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

// The glyph index of |c| in the scaled font |font|; 0, the missing-glyph box,
// when it has none.
unsigned long glyph_in(const DrawingLibrary& draw, cairo_scaled_font_t* font, char32_t c) {
  std::string text;
  append_utf8(text, c);
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  cairo_status_t status =
      draw.cairo_scaled_font_text_to_glyphs(font, 0, 0, text.data(), static_cast<int>(text.size()),
                                            &glyphs, &count, nullptr, nullptr, nullptr);
  unsigned long index = status == CAIRO_STATUS_SUCCESS && count == 1 ? glyphs[0].index : 0;
  draw.cairo_glyph_free(glyphs);
  return index;
}

// The glyph index of |c| in face |face|; the face's missing-glyph box when it
// has none.
unsigned long glyph_of(PreviewFonts& fonts, int face, char32_t c) {
  std::unordered_map<char32_t, unsigned long>& known = fonts.glyphs[face];
  auto found = known.find(c);
  if (found != known.end()) return found->second;
  unsigned long index = glyph_in(*fonts.library, fonts.lookup[face], c);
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

// A scaled font of |face| at the preview's type size, for looking glyphs up.
cairo_scaled_font_t* lookup_font(const DrawingLibrary& draw, cairo_font_face_t* face) {
  cairo_matrix_t size;
  draw.cairo_matrix_init_scale(&size, kEmSize, kEmSize);
  cairo_matrix_t identity;
  draw.cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = draw.cairo_font_options_create();
  cairo_scaled_font_t* font = draw.cairo_scaled_font_create(face, &size, &identity, options);
  draw.cairo_font_options_destroy(options);
  return font;
}

// The fallback face made of |font|, an entry of the likeness list of face
// |face|, made at its first use.
int fallback_face(PreviewFonts& fonts, int face, FcPattern* font) {
  const DrawingLibrary& draw = *fonts.library;
  FcChar8* file = nullptr;
  int index = 0;
  draw.FcPatternGetString(font, FC_FILE, 0, &file);
  draw.FcPatternGetInteger(font, FC_INDEX, 0, &index);
  const std::string name = file != nullptr ? reinterpret_cast<const char*>(file) : "";
  for (size_t at = 0; at < fonts.fallback_faces.size(); ++at) {
    const FallbackFace& made = fonts.fallback_faces[at];
    if (made.style == face && made.file == name && made.index == index) return static_cast<int>(at);
  }
  // Made ready as the face asks, so that a bold or oblique face gets a
  // bold or slanted fallback where the font has no such face of its own.
  FcPattern* ready = draw.FcFontRenderPrepare(nullptr, fonts.wanted[face], font);
  if (ready == nullptr) return -1;
  FallbackFace made;
  made.face = draw.cairo_ft_font_face_create_for_pattern(ready);
  draw.FcPatternDestroy(ready);
  made.lookup = lookup_font(draw, made.face);
  made.style = face;
  made.file = name;
  made.index = index;
  fonts.fallback_faces.push_back(made);
  return static_cast<int>(fonts.fallback_faces.size() - 1);
}

// How |c|, which face |face| lacks, is drawn: with the first font of the
// face's likeness list that has it, or not at all.
const FallbackGlyph& fallback_of(PreviewFonts& fonts, int face, char32_t c) {
  std::unordered_map<char32_t, FallbackGlyph>& known = fonts.fallback_glyphs[face];
  auto found = known.find(c);
  if (found != known.end()) return found->second;
  const DrawingLibrary& draw = *fonts.library;
  FallbackGlyph glyph;
  if (fonts.wanted[face] == nullptr) {
    fonts.wanted[face] = face_pattern(draw, kStyles[face]);
    FcResult result = FcResultNoMatch;
    fonts.likeness[face] = draw.FcFontSort(nullptr, fonts.wanted[face], FcTrue, nullptr, &result);
  }
  FcFontSet* likeness = fonts.likeness[face];
  for (int at = 0; likeness != nullptr && at < likeness->nfont; ++at) {
    FcCharSet* characters = nullptr;
    if (draw.FcPatternGetCharSet(likeness->fonts[at], FC_CHARSET, 0, &characters) !=
            FcResultMatch ||
        !draw.FcCharSetHasChar(characters, c)) {
      continue;
    }
    const int font = fallback_face(fonts, face, likeness->fonts[at]);
    if (font < 0) break;
    cairo_scaled_font_t* lookup = fonts.fallback_faces[static_cast<size_t>(font)].lookup;
    const unsigned long index = glyph_in(draw, lookup, c);
    if (index == 0) continue;
    cairo_glyph_t one{index, 0, 0};
    cairo_text_extents_t extents;
    draw.cairo_scaled_font_glyph_extents(lookup, &one, 1, &extents);
    glyph = FallbackGlyph{font, index, extents.x_advance / kEmSize};
    break;
  }
  return known.emplace(c, glyph).first->second;
}

// A glyph of a fallback face, where it stands: the left edge of its cell of
// |cell| points, the baseline, and the style of its run.
struct OtherGlyph {
  FallbackGlyph glyph;
  double x;
  double baseline;
  double cell;
  uint8_t style;
};

// Draws glyphs of fallback faces, each in its cell: stretched or squeezed to
// the cell's width, as the preview's own face is, so that the text read back
// from the page has every character where its cell is. A glyph that takes no
// room of its own (a combining mark) keeps its shape and stands at the cell's
// end, where it reaches back over the cell.
void draw_other_glyphs(cairo_t* cr, PreviewFonts& fonts, const std::vector<OtherGlyph>& others) {
  const DrawingLibrary& draw = *fonts.library;
  for (const OtherGlyph& other : others) {
    const FallbackGlyph& glyph = other.glyph;
    const bool spacing = glyph.advance > 0;
    draw.cairo_set_font_face(cr, fonts.fallback_faces[static_cast<size_t>(glyph.font)].face);
    cairo_matrix_t matrix;
    draw.cairo_matrix_init(&matrix, spacing ? other.cell / glyph.advance : kEmSize, 0, 0, kEmSize,
                           0, 0);
    draw.cairo_set_font_matrix(cr, &matrix);
    cairo_glyph_t one{glyph.index, spacing ? other.x : other.x + other.cell, other.baseline};
    draw.cairo_show_glyphs(cr, &one, 1);
    if (other.style & PRINT_DOUBLE_STRIKE) {
      one.x += kStrikeOffset;
      draw.cairo_show_glyphs(cr, &one, 1);
    }
  }
}

}  // namespace

// fontconfig leaves a little of the configuration it parses unreachable until
// the process ends; that is not ours to free, so the leak checker of a
// sanitizer build is told to pass over it, without a word on standard error,
// which then holds only the program's own lines.
#if defined(__SANITIZE_ADDRESS__)
#define VESK_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESK_LEAK_CHECKED 1
#endif
#endif
#ifdef VESK_LEAK_CHECKED
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

int face_index(uint8_t style) {
  return ((style & PRINT_BOLD) ? 1 : 0) + ((style & PRINT_ITALIC) ? 2 : 0);
}

bool load_preview_fonts(PreviewFonts& fonts, std::string& reason) {
  fonts.library = open_drawing_library(reason);
  if (fonts.library == nullptr) return false;
  const DrawingLibrary& draw = *fonts.library;
  for (int i = 0; i < 4; ++i) {
    FcPattern* pattern = match_face(draw, kStyles[i]);
    if (pattern == nullptr) {
      reason = std::string("font ") + kFamily + " " + kStyles[i] +
               " is not installed (Debian package fonts-dejavu-core)";
      release_preview_fonts(fonts);
      return false;
    }
    fonts.faces[i] = draw.cairo_ft_font_face_create_for_pattern(pattern);
    draw.FcPatternDestroy(pattern);
    fonts.lookup[i] = lookup_font(draw, fonts.faces[i]);
  }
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
    if (fonts.likeness[i] != nullptr) draw.FcFontSetDestroy(fonts.likeness[i]);
    if (fonts.wanted[i] != nullptr) draw.FcPatternDestroy(fonts.wanted[i]);
    fonts.likeness[i] = nullptr;
    fonts.wanted[i] = nullptr;
    fonts.fallback_glyphs[i].clear();
  }
  for (FallbackFace& made : fonts.fallback_faces) {
    if (made.lookup != nullptr) draw.cairo_scaled_font_destroy(made.lookup);
    if (made.face != nullptr) draw.cairo_font_face_destroy(made.face);
  }
  fonts.fallback_faces.clear();
}

SheetSize preview_sheet(const PrintedPage& page) {
  // The baseline of the lowest line stays on the sheet.
  int depth = static_cast<int>(round_up(kBaseline * kVerticalUnits / kPointsPerInch));
  return sheet_for(page, depth);
}

void draw_printed_page(cairo_t* cr, PreviewFonts& fonts, const PrintedPage& page) {
  const DrawingLibrary& draw = *fonts.library;
  draw.cairo_save(cr);
  SheetSize sheet = preview_sheet(page);
  if (sheet.scale != 1.0) draw.cairo_scale(cr, sheet.scale, sheet.scale);
  // The glyphs of every call are found before anything is drawn: a glyph that
  // the face lacks is drawn from another font in a call of its own, and the
  // number of calls decides whether the paper is painted first.
  const std::vector<size_t> starts = batch_starts(page);
  std::vector<std::vector<cairo_glyph_t>> batches(starts.size());
  std::vector<std::vector<OtherGlyph>> others(starts.size());
  size_t calls = starts.size();
  for (size_t b = 0; b < starts.size(); ++b) {
    const size_t end = b + 1 < starts.size() ? starts[b + 1] : page.runs.size();
    std::vector<cairo_glyph_t>& glyphs = batches[b];
    for (size_t r = starts[b]; r < end; ++r) {
      const PrintedRun& run = page.runs[r];
      const double cell = run.cell * kPointsPerInch;
      const double left = run.x * kPointsPerInch;
      const double baseline = run.y * kPointsPerInch / kVerticalUnits + kBaseline;
      const int face = face_index(run.style);
      const size_t from = glyphs.size();
      for (size_t i = 0; i < run.text.size(); ++i) {
        const double x = left + static_cast<double>(i) * cell;
        const unsigned long index = glyph_of(fonts, face, run.text[i]);
        if (index == 0) {
          const FallbackGlyph& other = fallback_of(fonts, face, run.text[i]);
          if (other.font >= 0) {
            others[b].push_back(OtherGlyph{other, x, baseline, cell, run.style});
            continue;
          }
        }
        glyphs.push_back(cairo_glyph_t{index, x, baseline});
      }
      if (run.style & PRINT_DOUBLE_STRIKE) {
        for (size_t i = from, to = glyphs.size(); i < to; ++i) {
          cairo_glyph_t strike = glyphs[i];
          strike.x += kStrikeOffset;
          glyphs.push_back(strike);
        }
      }
    }
    calls += others[b].size();
  }
  if (calls > kPlainCalls) {
    draw.cairo_set_source_rgb(cr, 1, 1, 1);
    draw.cairo_paint(cr);
  }
  draw.cairo_set_source_rgb(cr, 0, 0, 0);
  for (size_t b = 0; b < starts.size(); ++b) {
    const size_t end = b + 1 < starts.size() ? starts[b + 1] : page.runs.size();
    const PrintedRun& first = page.runs[starts[b]];
    const double cell = first.cell * kPointsPerInch;
    draw_other_glyphs(cr, fonts, others[b]);
    draw.cairo_set_font_face(cr, fonts.faces[face_index(first.style)]);
    cairo_matrix_t matrix;
    draw.cairo_matrix_init(&matrix, cell / kAdvance, 0, 0, kEmSize, 0, 0);
    draw.cairo_set_font_matrix(cr, &matrix);
    draw.cairo_show_glyphs(cr, batches[b].data(), static_cast<int>(batches[b].size()));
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
