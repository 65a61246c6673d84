/*
 * Runs whole PDFs through the drawing into a sink in memory and checks what arrives. One test
 * closes the PDF with end_pdf, once with a sink that takes the bytes and once with one that
 * refuses them; the other releases the handle without ending and expects a complete file all the
 * same. Both need the preview's fonts to be installed.
 */
#include "preview/pdf_drawing.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// What the drawing hands on; |refuse| makes every handing fail, as a full
// disk does.
struct Taken {
  std::string bytes;
  bool refuse = false;
};

bool take(void* closure, std::string_view bytes) {
  Taken* taken = static_cast<Taken*>(closure);
  if (taken->refuse) return false;
  taken->bytes.append(bytes);
  return true;
}

// Each glyph starts where the one before ends, so put_glyph joins them into a single run: the ten
// characters of "first page" reach from 0.25 to 1.25 inches.
PrintedPage page_with(std::u32string_view text) {
  PrintedPage page;
  for (size_t i = 0; i < text.size(); ++i) {
    put_glyph(page, kLeftEdge + 0.1 * static_cast<double>(i), 0, 0.1, 0, text[i]);
  }
  return page;
}

TEST(PdfDrawing, PagesBecomeACompletePdfHandedOnThroughTheSink) {
  struct Case {
    const char* name;
    bool refuse;
  } cases[] = {{"a sink that takes the bytes", false}, {"a sink that refuses them", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reason;
    PdfDrawingHandle drawing = open_pdf_drawing(reason);
    ASSERT_NE(drawing, nullptr) << reason;
    Taken taken;
    taken.refuse = c.refuse;
    begin_pdf(*drawing, 8.5, 11, take, &taken);
    for (std::u32string_view text : {U"first page", U"second page"}) {
      PrintedPage page = page_with(text);
      draw_pdf_page(*drawing, page, preview_sheet(page));
    }
    bool ended = end_pdf(*drawing, reason);
    if (c.refuse) {
      // The failure to write is the drawing's error, with the library's word.
      EXPECT_FALSE(ended);
      EXPECT_FALSE(reason.empty());
      EXPECT_TRUE(taken.bytes.empty());
    } else {
      EXPECT_TRUE(ended) << reason;
      // Stopping here on a short result also keeps size() - 6 below from wrapping round.
      ASSERT_GT(taken.bytes.size(), 6u);
      EXPECT_EQ(taken.bytes.substr(0, 5), "%PDF-");
      EXPECT_EQ(taken.bytes.substr(taken.bytes.size() - 6), "%%EOF\n");
    }
  }
}

TEST(PdfDrawing, ADrawingLetGoUnfinishedStillHandsOnAWholePdf) {
  std::string reason;
  PdfDrawingHandle drawing = open_pdf_drawing(reason);
  ASSERT_NE(drawing, nullptr) << reason;
  Taken taken;
  begin_pdf(*drawing, 8.5, 11, take, &taken);
  PrintedPage page = page_with(U"text");
  draw_pdf_page(*drawing, page, preview_sheet(page));
  std::string status;
  EXPECT_TRUE(pdf_drawing_ok(*drawing, status)) << status;
  // Released while taken still lives: at the end of the scope taken, declared later, would be
  // destroyed first, and closing the surface writes to it.
  drawing.reset();
  ASSERT_GT(taken.bytes.size(), 6u);
  EXPECT_EQ(taken.bytes.substr(0, 5), "%PDF-");
  EXPECT_EQ(taken.bytes.substr(taken.bytes.size() - 6), "%%EOF\n");
}

}  // namespace
