/*
 * Draws printed pages into a PDF that cairo streams to the caller's sink. Opening loads the fonts
 * once; each PDF then runs through begin, its pages, and end or drop, and the fonts stay loaded
 * for the next one. A refused write stays in the surface as its status until pdf_drawing_ok or
 * end_pdf asks for it.
 */
#include "preview/pdf_drawing.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <string>
#include <string_view>

#include "preview/drawing_library.h"
#include "preview/pdf_render.h"

// The surface keeps this object's address as its stream closure, so the object must not move while
// a PDF is open.
struct PdfDrawing {
  PreviewFonts fonts;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  PdfBytesSink sink = nullptr;
  void* closure = nullptr;
};

namespace {

constexpr double kPointsPerInch = 72.0;

// The library's output: handed on to the sink as it comes.
cairo_status_t take_output(void* closure, const unsigned char* data, unsigned int length) {
  const PdfDrawing* drawing = static_cast<const PdfDrawing*>(closure);
  std::string_view bytes(reinterpret_cast<const char*>(data), length);
  return drawing->sink(drawing->closure, bytes) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// Destroys what the PDF is drawn with, in the order that the library needs.
// Nothing is made before the library is loaded.
void destroy_pdf(PdfDrawing& drawing) {
  if (drawing.cr != nullptr) drawing.fonts.library->cairo_destroy(drawing.cr);
  drawing.cr = nullptr;
  // Destroying an unfinished surface finishes it first, so the sink can still be called here and
  // its closure must be alive.
  if (drawing.surface != nullptr) drawing.fonts.library->cairo_surface_destroy(drawing.surface);
  drawing.surface = nullptr;
}

}  // namespace

void PdfDrawingRelease::operator()(PdfDrawing* drawing) const {
  destroy_pdf(*drawing);
  release_preview_fonts(drawing->fonts);
  delete drawing;
}

PdfDrawingHandle open_pdf_drawing(std::string& reason) {
  PdfDrawingHandle drawing(new PdfDrawing);
  if (!load_preview_fonts(drawing->fonts, reason)) return nullptr;
  return drawing;
}

void begin_pdf(PdfDrawing& drawing, double width, double length, PdfBytesSink sink, void* closure) {
  const DrawingLibrary& draw = *drawing.fonts.library;
  drawing.sink = sink;
  drawing.closure = closure;
  // A PDF surface is measured in points: 8.5 by 11 inches become 612 by 792.
  drawing.surface = draw.cairo_pdf_surface_create_for_stream(
      take_output, &drawing, width * kPointsPerInch, length * kPointsPerInch);
  drawing.cr = draw.cairo_create(drawing.surface);
  cairo_font_options_t* options = draw.cairo_font_options_create();
  // Without hinting, outlines and advances keep their fractional sizes instead of being fitted to
  // a device grid.
  draw.cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  draw.cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  draw.cairo_set_font_options(drawing.cr, options);
  draw.cairo_font_options_destroy(options);
}

void draw_pdf_page(PdfDrawing& drawing, const PrintedPage& page, const SheetSize& sheet) {
  const DrawingLibrary& draw = *drawing.fonts.library;
  // The size holds for the current page only when it is set before anything is drawn there.
  draw.cairo_pdf_surface_set_size(drawing.surface, sheet.width * kPointsPerInch,
                                  sheet.length * kPointsPerInch);
  draw_printed_page(drawing.cr, drawing.fonts, page);
  draw.cairo_show_page(drawing.cr);
}

bool pdf_drawing_ok(const PdfDrawing& drawing, std::string& reason) {
  const DrawingLibrary& draw = *drawing.fonts.library;
  cairo_status_t status =
      drawing.cr != nullptr ? draw.cairo_status(drawing.cr) : CAIRO_STATUS_SUCCESS;
  if (status == CAIRO_STATUS_SUCCESS) status = draw.cairo_surface_status(drawing.surface);
  if (status == CAIRO_STATUS_SUCCESS) return true;
  reason = draw.cairo_status_to_string(status);
  return false;
}

bool end_pdf(PdfDrawing& drawing, std::string& reason) {
  const DrawingLibrary& draw = *drawing.fonts.library;
  draw.cairo_destroy(drawing.cr);
  drawing.cr = nullptr;
  draw.cairo_surface_finish(drawing.surface);
  // Read after the finish, whose last writes may fail, and before destroy_pdf gives up the surface
  // that keeps the status; with the context already null, only the surface is asked.
  bool ok = pdf_drawing_ok(drawing, reason);
  destroy_pdf(drawing);
  return ok;
}

void drop_pdf(PdfDrawing& drawing) { destroy_pdf(drawing); }
