// The run's destination: the stream as it is, or rendered as a PDF document
// for a preview's name and for a printer that takes PDF documents.
#include "output/run_destination.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support/scratch_test.h"

namespace {

using RunDestination = InScratchTest;

// The layout that the renderer is given, so that a test sees it was asked.
int layouts_asked = 0;
PreviewLayout counted_layout() {
  ++layouts_asked;
  return PreviewLayout{};
}

TEST_F(RunDestination, APreviewsNameAndAPdfPrinterGetAPdfTheRestTheStreamAsItIs) {
  struct Case {
    const char* name;
    DocumentType document;
    bool pdf;  // the file holds a PDF document rather than the stream's bytes
  };
  const Case cases[] = {
      {"view.pdf", DOCUMENT_STREAM, true},
      {"VIEW2.PDF", DOCUMENT_STREAM, true},
      {"out.prn", DOCUMENT_PDF, true},
      {"out2.prn", DOCUMENT_STREAM, false},
  };
  for (const Case& c : cases) {
    layouts_asked = 0;
    PrinterStream stream;
    ASSERT_TRUE(open_destination(c.name, stream, "t", "", c.document, counted_layout))
        << c.name << ": " << stream.reason;
    write_text(stream, "\x1b@a listing\n");
    ASSERT_TRUE(close_destination(stream)) << c.name << ": " << stream.reason;
    std::string bytes = read(c.name);
    EXPECT_EQ(layouts_asked, c.pdf ? 1 : 0) << c.name;
    if (c.pdf) {
      EXPECT_EQ(bytes.substr(0, 5), "%PDF-") << c.name;
    } else {
      EXPECT_EQ(bytes, "\x1b@a listing\r\n") << c.name;
    }
  }
}

TEST_F(RunDestination, AFailureLeavesTheReasonInTheStream) {
  PrinterStream stream;
  EXPECT_FALSE(open_destination("missing/view.pdf", stream));
  EXPECT_EQ(stream.reason, "No such file or directory");
  EXPECT_FALSE(destination_is_open(stream));
  EXPECT_FALSE(open_destination("NUL", stream, "", "", DOCUMENT_PDF));
  EXPECT_EQ(stream.reason, "a printer that takes PDF documents is never written as a device");
}

}  // namespace
