#include "format/page_printer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "format/format_test_support.h"
#include "format/line_formatter.h"
#include "format/page_geometry.h"
#include "printer/printer_definition.h"
#include "settings/settings.h"
#include "test_support/memory_destination.h"

namespace {

class PagePrinterTest : public testing::Test {
 protected:
  void SetUp() override {
    format_test::reset_run_records("6", "1", "1", "20");
    source_path_ = format_test::scratch_file(".txt");
  }

  // Prints a file holding |content| as "f.c" with the date "d" and gives the
  // bytes that reached the destination; the progress display goes to
  // progress_.
  std::string print(const std::string& content) {
    std::ofstream(source_path_, std::ios::binary) << content;
    uint32_t size = file_size_ != 0 ? file_size_ : static_cast<uint32_t>(content.size());
    TextFile source;
    PrinterStream printer;
    EXPECT_TRUE(open_text_file(source_path_, source).opened);
    if (read_buffer_ != 0) set_read_buffer_size(source, read_buffer_);
    MemoryOutput output;
    attach_destination(printer, std::make_unique<MemoryDestination>(output));
    std::string header, footer, map;
    build_page_geometry("f.c", "d", header, footer, map);
    console_flush();
    testing::internal::CaptureStdout();
    EXPECT_EQ(print_file(source, printer, header, footer, map, size), 0);
    console_flush();
    progress_ = testing::internal::GetCapturedStdout();
    // The destination must already be flushed when print_file returns.
    std::string printed = output.bytes();
    close_destination(printer);
    close_text_file(source);
    return printed;
  }

  std::string source_path_;
  std::string progress_;
  uint32_t file_size_ = 0;  // the size the search found; 0: the content's
  size_t read_buffer_ = 0;  // the source's read buffer; 0: the usual size
};

TEST_F(PagePrinterTest, EmptyFilePrintsNothing) {
  EXPECT_EQ(print(""), "");
  EXPECT_EQ(progress_, "\r00000\r\r00000 \r");
}

TEST_F(PagePrinterTest, LastPageIsCompletedToTheEndOfTheMap) {
  // Map "T....B".
  EXPECT_EQ(print("a\nb\r\nc"), "\r\na\r\nb\r\nc\r\n\r\n\r\n");
  EXPECT_EQ(print("1\n2\n3\n4\n5\n"), "\r\n1\r\n2\r\n3\r\n4\r\n\r\n\r\n5\r\n\r\n\r\n\r\n\r\n");
}

TEST_F(PagePrinterTest, HeaderAndFooterCarryDateNameAndPageNumber) {
  settings.page_length = "8";
  settings.top_margin = "0";
  settings.bottom_margin = "0";
  settings.run_flags = RUN_HEADER | RUN_FOOTER;  // map "THT..BFB"
  std::string header = "D                F.C\r\n";
  std::string page1 = "\r\n" + header + "\r\nl1\r\nl2\r\n\r\n             1\r\n\r\n";
  std::string page2 = "\r\n" + header + "\r\nl3\r\n\r\n\r\n             2\r\n\r\n";
  EXPECT_EQ(print("l1\nl2\nl3\n"), page1 + page2);
}

TEST_F(PagePrinterTest, HeaderAloneEndsAfterThePageNumber) {
  settings.page_length = "4";
  settings.top_margin = "0";
  settings.bottom_margin = "0";
  settings.line_length = "80";
  settings.run_flags = RUN_HEADER;  // map "THT."
  std::string printed = print("1\n2\n3\n4\n5\n6\n7\n");
  std::string header7 = "D" + std::string(42, ' ') + "F.C" + std::string(28, ' ') + "   7";
  ASSERT_EQ(header7.size(), 78u);
  std::string page7 = "\r\n" + header7 + "\r\n\r\n7\r\n";
  ASSERT_GE(printed.size(), page7.size());
  EXPECT_EQ(printed.substr(printed.size() - page7.size()), page7);
}

TEST_F(PagePrinterTest, PageNumbersAreClippedAtColumnZeroAndGrowPastFourDigits) {
  settings.page_length = "4";
  settings.top_margin = "0";
  settings.bottom_margin = "0";
  settings.line_length = "4";  // the marker at column 2
  settings.run_flags = RUN_HEADER;
  EXPECT_EQ(print("a\nb\n"), "\r\n 1\r\n\r\na\r\n\r\n 2\r\n\r\nb\r\n");

  settings.line_length = "8";  // the marker at column 6, the number from column 2
  std::string lines;
  for (int i = 0; i < 10000; ++i) lines += "x\n";
  std::string printed = print(lines);
  EXPECT_EQ(printed.substr(printed.size() - 16), "\r\nD 10000\r\n\r\nx\r\n");
}

TEST_F(PagePrinterTest, FormFeedEndsThePageAtOnce) {
  settings.run_flags = RUN_FOOTER;
  settings.bottom_margin = "0";
  settings.line_length = "10";
  // Map "T..BFB": the form feed skips the rest of page 1, footer included.
  EXPECT_EQ(print("a\n\fb\nc\n"), "\r\na\r\n\fb\r\n\r\nc\r\n\r\n\r\nD.C    2\r\n\r\n");
}

TEST_F(PagePrinterTest, WrapAtThePageBottomUsesTheMarginPositions) {
  settings.page_length = "4";
  settings.line_length = "10";
  // Map "T..B": the continuation takes the bottom margin's place.
  EXPECT_EQ(print("x\nabcdefghijklmno\ny\n"),
            "\r\nx\r\nabcdefghij\r\n     klmno\r\n\r\ny\r\n\r\n\r\n");
}

TEST_F(PagePrinterTest, LongLinesAreReadWholeUnderOneNumber) {
  settings.style_flags = STYLE_LINE_NUMBERS;
  settings.page_length = "9";
  settings.top_margin = "0";
  settings.bottom_margin = "0";
  settings.line_length = "305";
  std::string long_line(300, 'q');
  // The body lines after the end of the file stay empty, without numbers.
  std::string empty_lines;
  for (int i = 0; i < 7; ++i) empty_lines += "\r\n";
  EXPECT_EQ(print(long_line + "\nz\n"), "   1|" + long_line + "\r\n   2|z\r\n" + empty_lines);
}

TEST_F(PagePrinterTest, ProgressCountsDownTheBytesStillToRead) {
  settings.page_length = "4";  // map "T..B"
  EXPECT_EQ(print("ab\ncd\n"), "\r\nab\r\ncd\r\n\r\n");
  EXPECT_EQ(progress_, "\r00006\r\r00003 \r\r00003 \r\r00000 \r\r00000 \r\r00000 \r");

  file_size_ = 100006;
  print("ab\ncd\n");
  EXPECT_EQ(progress_, "\r100006\r\r100003 \r\r100003 \r\r100000 \r\r100000 \r\r100000 \r");
}

// Many short lines are formatted together, more than a batch of counts at a
// time: each printed line still shows the bytes left once its line is read.
TEST_F(PagePrinterTest, ProgressCountsEveryLineOfLongPages) {
  settings.page_length = "100";
  settings.top_margin = "0";
  settings.bottom_margin = "0";
  std::string content;
  std::string expected = "\r01200\r";
  for (int line = 1; line <= 300; ++line) {
    content += "abc\n";
    const std::string left = std::to_string(1200 - 4 * line);
    expected += '\r';
    expected.append(5 - left.size(), '0');
    expected += left;
    expected += " \r";
  }
  expected += "\r00000 \r";
  print(content);
  EXPECT_EQ(progress_, expected);
}

// Lines longer than the read buffer are printed in pieces: the printed bytes
// and the progress counts are those of the same file read whole.
TEST_F(PagePrinterTest, ATinyReadBufferChangesNothing) {
  settings.page_length = "7";
  settings.style_flags = STYLE_LINE_NUMBERS | STYLE_HIGHLIGHT_COMMENTS;
  settings.run_flags = RUN_HEADER | RUN_FOOTER;
  std::string content = "int a; /* one\r\ntwo */ b = c / d;\n\tx\fy\nlonger line " +
                        std::string(40, 'L') + "\r\n\ncut /* here" + std::string(1, '\0') +
                        " gone\r\nlone\rcr\r\r\n*/ ends/\n// last\r";
  std::string whole = print(content);
  std::string whole_progress = progress_;
  for (size_t size = 2; size <= 9; ++size) {
    read_buffer_ = size;
    line_formatter_state = LineFormatterState{};  // numbers run on from file to file
    EXPECT_EQ(print(content), whole) << size;
    EXPECT_EQ(progress_, whole_progress) << size;
  }
}

}  // namespace
