/*
 * Runs the PDF preview from opening to finishing against real paths: a scratch file, a device that
 * is always full, and a directory that does not exist. The reasons expected for failures are the
 * system's own texts.
 */
#include "output/pdf_preview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "test_support/scratch_test.h"

namespace {

using PdfPreviewFile = ScratchTest;

std::string pages_of_text(int pages) {
  std::string stream = "\x1b@";
  for (int line = 0; line < pages * 66; ++line) {
    stream += "line " + std::to_string(line) + " of a listing that fills the page\r\n";
  }
  return stream;
}

TEST_F(PdfPreviewFile, WritesACompletePdfInPieces) {
  std::string reason;
  std::string path = (dir_ / "out.pdf").string();
  std::unique_ptr<Destination> preview =
      open_pdf_rendering(path, path, "", PreviewLayout{}, reason);
  ASSERT_NE(preview, nullptr) << reason;
  std::string stream = pages_of_text(3);
  // Pieces of 1000 bytes cut through lines, so the printer must carry its state from one write to
  // the next; substr shortens the last piece.
  for (size_t at = 0; at < stream.size(); at += 1000) {
    ASSERT_TRUE(preview->write(std::string_view(stream).substr(at, 1000)));
  }
  ASSERT_TRUE(preview->flush());
  uint64_t device = 0, inode = 0;
  EXPECT_TRUE(preview->identity(device, inode));  // the file's, so it is never read as input
  ASSERT_TRUE(preview->finish()) << preview->reason;
  std::string pdf = read(path);
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
}

TEST_F(PdfPreviewFile, AFileThatRefusesBytesIsAFailureWithTheSystemsReason) {
  std::string reason;
  std::unique_ptr<Destination> preview =
      open_pdf_rendering("/dev/full", "t", "", PreviewLayout{}, reason);
  ASSERT_NE(preview, nullptr) << reason;
  bool ok = preview->write(pages_of_text(40));
  // PDF bytes are gathered before they reach the file, so the failure may show only here. finish()
  // stands first in the condition so that it runs even when write() has failed.
  ok = preview->finish() && ok;
  EXPECT_FALSE(ok);
  EXPECT_EQ(preview->reason, "No space left on device");
}

TEST_F(PdfPreviewFile, ADirectoryThatDoesNotExistCannotBeOpened) {
  std::string reason;
  std::string path = (dir_ / "missing" / "out.pdf").string();
  EXPECT_EQ(open_pdf_rendering(path, path, "", PreviewLayout{}, reason), nullptr);
  EXPECT_EQ(reason, "No such file or directory");
}

}  // namespace
