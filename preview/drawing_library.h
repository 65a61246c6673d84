// The drawing library that puts the preview on PDF pages and the font
// library that finds its faces, loaded when a run first opens a preview and
// not at every start: with what they pull in, they are some twenty libraries
// that a run printing to a file or a printer never uses.
#ifndef VESK_PREVIEW_DRAWING_LIBRARY_H_
#define VESK_PREVIEW_DRAWING_LIBRARY_H_

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <string>

#include "platform/platform.h"

// The functions of the drawing library that the preview uses.
#define VESK_CAIRO_FUNCTIONS(X)            \
  X(cairo_create)                          \
  X(cairo_destroy)                         \
  X(cairo_fill)                            \
  X(cairo_font_face_destroy)               \
  X(cairo_font_options_create)             \
  X(cairo_font_options_destroy)            \
  X(cairo_font_options_set_hint_metrics)   \
  X(cairo_font_options_set_hint_style)     \
  X(cairo_ft_font_face_create_for_pattern) \
  X(cairo_glyph_free)                      \
  X(cairo_matrix_init)                     \
  X(cairo_matrix_init_identity)            \
  X(cairo_matrix_init_scale)               \
  X(cairo_paint)                           \
  X(cairo_pdf_surface_create_for_stream)   \
  X(cairo_pdf_surface_set_size)            \
  X(cairo_rectangle)                       \
  X(cairo_restore)                         \
  X(cairo_save)                            \
  X(cairo_scale)                           \
  X(cairo_scaled_font_create)              \
  X(cairo_scaled_font_destroy)             \
  X(cairo_scaled_font_glyph_extents)       \
  X(cairo_scaled_font_text_to_glyphs)      \
  X(cairo_set_font_face)                   \
  X(cairo_set_font_matrix)                 \
  X(cairo_set_font_options)                \
  X(cairo_set_source_rgb)                  \
  X(cairo_show_glyphs)                     \
  X(cairo_show_page)                       \
  X(cairo_status)                          \
  X(cairo_status_to_string)                \
  X(cairo_surface_destroy)                 \
  X(cairo_surface_finish)                  \
  X(cairo_surface_status)

// The functions of the font library that the preview uses.
#define VESK_FONTCONFIG_FUNCTIONS(X) \
  X(FcCharSetHasChar)                \
  X(FcConfigSubstitute)              \
  X(FcDefaultSubstitute)             \
  X(FcFontMatch)                     \
  X(FcFontRenderPrepare)             \
  X(FcFontSetDestroy)                \
  X(FcFontSort)                      \
  X(FcPatternAddString)              \
  X(FcPatternCreate)                 \
  X(FcPatternDestroy)                \
  X(FcPatternGetCharSet)             \
  X(FcPatternGetInteger)             \
  X(FcPatternGetString)

// The functions, each under the name it has in its library.
struct DrawingLibrary {
  VESK_CAIRO_FUNCTIONS(VESK_FUNCTION_POINTER)
  VESK_FONTCONFIG_FUNCTIONS(VESK_FUNCTION_POINTER)
};

// Loads both libraries at the first call of a run and gives the same
// functions at every later one. Null, with the reason, when a library or one
// of its functions is missing.
const DrawingLibrary* open_drawing_library(std::string& reason);

#endif  // VESK_PREVIEW_DRAWING_LIBRARY_H_
