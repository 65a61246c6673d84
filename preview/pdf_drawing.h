// The preview's drawing seam: printed pages drawn as the pages of a PDF,
// whose bytes are handed to the caller as they come. Only the files that
// implement it know the drawing library and the font library.
#ifndef VESK_PREVIEW_PDF_DRAWING_H_
#define VESK_PREVIEW_PDF_DRAWING_H_

#include <memory>
#include <string>
#include <string_view>

#include "preview/printed_page.h"

// The libraries, the preview's fonts and the PDF being drawn; pdf_drawing.cc
// alone knows what it holds.
struct PdfDrawing;

struct PdfDrawingRelease {
  void operator()(PdfDrawing* drawing) const;
};

using PdfDrawingHandle = std::unique_ptr<PdfDrawing, PdfDrawingRelease>;

// Takes the next bytes of the PDF; false stops the drawing with a write error.
using PdfBytesSink = bool (*)(void* closure, std::string_view bytes);

// Loads the drawing library and finds the preview's fonts; no PDF is begun.
// Null, with the reason, when the library cannot be loaded or a face is not
// installed.
PdfDrawingHandle open_pdf_drawing(std::string& reason);

// Begins the PDF, on sheets of |width| by |length| inches until a page sets
// its own; its bytes go to |sink|, called with |closure|.
void begin_pdf(PdfDrawing& drawing, double width, double length, PdfBytesSink sink, void* closure);

// The sheet that |page| is drawn on: wide enough for its widest line, long
// enough for the type of its lowest line, scaled down when it needs more than
// the largest sheet.
SheetSize preview_sheet(const PrintedPage& page);

// Draws |page| on a sheet of |sheet|'s size and closes it as a page of the PDF.
void draw_pdf_page(PdfDrawing& drawing, const PrintedPage& page, const SheetSize& sheet);

// True while the drawing has met no error; else false, with the library's
// reason.
bool pdf_drawing_ok(const PdfDrawing& drawing, std::string& reason);

// Completes the PDF, whose last bytes go to the sink. False, with the reason,
// when the drawing has met an error.
bool end_pdf(PdfDrawing& drawing, std::string& reason);

// Leaves the PDF unfinished: nothing of it is wanted.
void drop_pdf(PdfDrawing& drawing);

#endif  // VESK_PREVIEW_PDF_DRAWING_H_
