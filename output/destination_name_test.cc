// Destination names: the kind each stands for, and the file or device that
// each opens.
#include "output/destination_name.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "output/destination.h"
#include "output/run_destination.h"
#include "platform/platform.h"
#include "test_support/scratch_test.h"

namespace {

// Each name stands for one kind; where it leads is what that kind opens.
TEST(DestinationName, EachNameStandsForOneKind) {
  struct Case {
    const char* name;
    DestinationKind kind;
    const char* where;
    int port;
  };
  const Case cases[] = {
      {"out.prn", DestinationKind::kFile, "out.prn", -1},
      {"PRN.TXT", DestinationKind::kFile, "PRN.TXT", -1},
      {"NUL::", DestinationKind::kFile, "NUL::", -1},
      {"LPT4", DestinationKind::kFile, "LPT4", -1},
      {"prn", DestinationKind::kParallelPort, "prn", 0},
      {"LPT1:", DestinationKind::kParallelPort, "LPT1:", 0},
      {"lpt3", DestinationKind::kParallelPort, "lpt3", 2},
      {"com2:", DestinationKind::kDevice, "/dev/ttyS1", -1},
      {"Nul", DestinationKind::kDevice, "/dev/null", -1},
      {"CON", DestinationKind::kDevice, "/dev/tty", -1},
      {"cups:", DestinationKind::kSpooler, "", -1},
      {"CUPS:office.pdf", DestinationKind::kSpooler, "office.pdf", -1},
      {"Socket://host:9100/x.pdf", DestinationKind::kSocket, "host:9100/x.pdf", -1},
      {"out/LISTING.Pdf", DestinationKind::kPdfPreview, "out/LISTING.Pdf", -1},
      {".pdf", DestinationKind::kPdfPreview, ".pdf", -1},
      {"pdf", DestinationKind::kFile, "pdf", -1},
  };
  for (const Case& c : cases) {
    DestinationTarget target = destination_target(c.name);
    EXPECT_EQ(target.kind, c.kind) << c.name;
    EXPECT_EQ(target.where, c.where) << c.name;
    EXPECT_EQ(target.port, c.port) << c.name;
  }
}

// A preview's name gets a PDF document, and so does every name when the
// printer takes PDF documents; a queue or a network printer whose name ends
// in .pdf is no preview.
TEST(DestinationName, APreviewsNameAndAPdfPrinterGetAPdfDocument) {
  struct Case {
    const char* name;
    DocumentType document;
    DestinationContent content;
  };
  const Case cases[] = {
      {"listing.pdf", DOCUMENT_STREAM, DestinationContent::kPdfDocument},
      {"out/LISTING.Pdf", DOCUMENT_STREAM, DestinationContent::kPdfDocument},
      {".pdf", DOCUMENT_STREAM, DestinationContent::kPdfDocument},
      {"pdf", DOCUMENT_STREAM, DestinationContent::kPrinterStream},
      {"listing.pdf.prn", DOCUMENT_STREAM, DestinationContent::kPrinterStream},
      {"listing_pdf", DOCUMENT_STREAM, DestinationContent::kPrinterStream},
      {"PRN", DOCUMENT_STREAM, DestinationContent::kPrinterStream},
      {"CUPS:office.pdf", DOCUMENT_STREAM, DestinationContent::kPrinterStream},
      {"socket://host/x.pdf", DOCUMENT_STREAM, DestinationContent::kPrinterStream},
      {"PRN", DOCUMENT_PDF, DestinationContent::kPdfDocument},
      {"out.prn", DOCUMENT_PDF, DestinationContent::kPdfDocument},
      {"CUPS:office", DOCUMENT_PDF, DestinationContent::kPdfDocument},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(destination_content(c.name, c.document), c.content)
        << c.name << " " << static_cast<int>(c.document);
  }
}

using DestinationTest = InScratchTest;

TEST_F(DestinationTest, DeviceNamesAreNeverFoundFiles) {
  write("two.txt", "two");
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t file_device = 0;
  uint64_t file_inode = 0;
  ASSERT_TRUE(path_identity("two.txt", file_device, file_inode));
  // A device name is never a found file; a file name is the file.
  EXPECT_FALSE(destination_path_identity("NUL", device, inode));
  write("PRN", "a file, not the printer");
  EXPECT_FALSE(destination_path_identity("prn:", device, inode));
  EXPECT_TRUE(destination_path_identity("two.txt", device, inode));
  EXPECT_EQ(device, file_device);
  EXPECT_EQ(inode, file_inode);
}

TEST_F(DestinationTest, LineFeedsBecomePairsAndNothingElseChanges) {
  write("out.prn", "old content that must go");
  PrinterStream destination;
  ASSERT_TRUE(open_destination("out.prn", destination));
  write_text(destination, "a\nb\r\nc");
  write_text(destination, "\n\n\x1a\r");
  write_text(destination, "");
  flush_destination(destination);
  EXPECT_EQ(read("out.prn"), "a\r\nb\r\r\nc\r\n\r\n\x1a\r");
  close_destination(destination);
  EXPECT_FALSE(destination_is_open(destination));
}

TEST_F(DestinationTest, ManyWritesThroughTheBuffer) {
  PrinterStream destination;
  ASSERT_TRUE(open_destination("big.prn", destination));
  std::string expected;
  for (int i = 0; i < 100000; ++i) {
    std::string line = "line " + std::to_string(i) + "\n";
    write_text(destination, line);
    expected += line.substr(0, line.size() - 1) + "\r\n";
  }
  close_destination(destination);
  EXPECT_EQ(read("big.prn"), expected);
}

TEST_F(DestinationTest, FileKeepsTheNameAsTyped) {
  write("OUT.PRN", "keep");
  PrinterStream destination;
  ASSERT_TRUE(open_destination("out.prn", destination));
  write_text(destination, "new\n");
  close_destination(destination);
  EXPECT_EQ(read("OUT.PRN"), "keep");
  EXPECT_EQ(read("out.prn"), "new\r\n");

  EXPECT_FALSE(open_destination("nosuch/out.prn", destination));
  EXPECT_FALSE(destination_is_open(destination));
}

TEST_F(DestinationTest, DeviceNamesOpenDevicesAndCreateNoFile) {
  for (const char* name : {"NUL", "nul", "Nul:", "NUL:"}) {
    PrinterStream destination;
    ASSERT_TRUE(open_destination(name, destination)) << name;
    write_text(destination, "gone\n");
    close_destination(destination);
  }
  // Device names that are missing here fail instead of becoming files.
  struct Case {
    const char* name;
    const char* device;
  };
  const Case missing[] = {{"PRN", "/dev/lp0"},   {"lpt1:", "/dev/lp0"},  {"Lpt2", "/dev/lp1"},
                          {"LPT3:", "/dev/lp2"}, {"com1", "/dev/ttyS0"}, {"COM4:", "/dev/ttyS3"}};
  for (const Case& c : missing) {
    if (std::filesystem::exists(c.device)) continue;
    PrinterStream destination;
    EXPECT_FALSE(open_destination(c.name, destination)) << c.name;
  }
  EXPECT_TRUE(std::filesystem::is_empty(root_));

  // Names that only look like devices are files.
  for (const char* name : {"PRN.TXT", "NUL::", "LPT4", "COM5", "CONSOLE"}) {
    PrinterStream destination;
    ASSERT_TRUE(open_destination(name, destination)) << name;
    close_destination(destination);
    EXPECT_TRUE(std::filesystem::exists(name)) << name;
  }
}

// A PDF document never goes to a device: not to one of this system, nor to
// a parallel port's device.
TEST_F(DestinationTest, APdfDocumentGoesToNoDevice) {
  for (const char* name : {"NUL", "con:", "COM1", "LPT2", "lpt3:"}) {
    std::string reason;
    EXPECT_EQ(open_system_destination(name, "t", "", reason, DestinationContent::kPdfDocument),
              nullptr)
        << name;
    EXPECT_EQ(reason, "a printer that takes PDF documents is never written as a device") << name;
  }
  EXPECT_TRUE(std::filesystem::is_empty(root_));
}

// A file that gets a PDF document, or has a preview's name, is replaced only
// by a complete document with something in it; any other file is written as
// the bytes come.
TEST_F(DestinationTest, AFileIsWrittenWholeForADocumentOrAPreview) {
  struct Case {
    const char* name;
    DestinationContent content;
    const char* after;  // the file once the destination is finished with nothing written
  };
  const Case cases[] = {
      {"doc.prn", DestinationContent::kPdfDocument, "old"},
      {"view.pdf", DestinationContent::kPrinterStream, "old"},
      {"view.PDF", DestinationContent::kPdfDocument, "old"},
      {"plain.prn", DestinationContent::kPrinterStream, ""},
  };
  for (const Case& c : cases) {
    write(c.name, "old");
    std::string reason;
    std::unique_ptr<Destination> sink =
        open_system_destination((dir_ / c.name).string(), "t", "", reason, c.content);
    ASSERT_NE(sink, nullptr) << c.name << ": " << reason;
    EXPECT_TRUE(sink->finish()) << c.name << ": " << sink->reason;
    EXPECT_EQ(read(c.name), c.after) << c.name;
  }
}

}  // namespace
