// Puts the pages of the virtual printer on PDF paper with cairo: DejaVu Sans
// Mono in its four faces, stretched to the width of the character cells; a
// character that it lacks comes from the installed font that fontconfig
// finds likest to it among those that have it.
#ifndef VESK_PREVIEW_PDF_RENDER_H_
#define VESK_PREVIEW_PDF_RENDER_H_

#include <cairo.h>

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "preview/drawing_library.h"
#include "preview/printed_page.h"

// A font other than DejaVu Sans Mono that draws the characters it lacks.
struct FallbackFace {
  cairo_font_face_t* face = nullptr;
  cairo_scaled_font_t* lookup = nullptr;  // for finding glyphs and their advances only
  int style = 0;                          // the face_index that it stands in for
  std::string file;                       // the font file, and the face in it
  int index = 0;
};

// A character drawn with a fallback face: its glyph there, and the glyph's
// advance in ems.
struct FallbackGlyph {
  int font = -1;  // index into PreviewFonts::fallback_faces; -1: none has it
  unsigned long index = 0;
  double advance = 0;
};

// The faces of the preview, indexed by face_index, and the glyph of every code
// point looked up so far in each.
struct PreviewFonts {
  const DrawingLibrary* library = nullptr;  // set by load_preview_fonts
  std::array<cairo_font_face_t*, 4> faces{};
  std::array<cairo_scaled_font_t*, 4> lookup{};  // for finding glyphs only
  std::array<std::unordered_map<char32_t, unsigned long>, 4> glyphs;
  // For each face, what was asked of fontconfig and the installed fonts in
  // the order of their likeness to it, found at the first character that it
  // lacks; the faces made of them; and the fallback glyph of every character
  // that a face lacks.
  std::array<FcPattern*, 4> wanted{};
  std::array<FcFontSet*, 4> likeness{};
  std::vector<FallbackFace> fallback_faces;
  std::array<std::unordered_map<char32_t, FallbackGlyph>, 4> fallback_glyphs;
};

// The face that draws |style|: regular, bold, oblique or bold oblique.
int face_index(uint8_t style);

// Loads the drawing library and finds the four faces through fontconfig.
// False, with a reason, when the library cannot be loaded or one of the faces
// is not installed: another font would make the preview differ from machine
// to machine.
bool load_preview_fonts(PreviewFonts& fonts, std::string& reason);

void release_preview_fonts(PreviewFonts& fonts);

// Draws |page| on the current page of |cr|, whose unit is the point, at the
// scale of preview_sheet.
void draw_printed_page(cairo_t* cr, PreviewFonts& fonts, const PrintedPage& page);

#endif  // VESK_PREVIEW_PDF_RENDER_H_
