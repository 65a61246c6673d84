#include "printer/source_coding.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test_support/scratch_test.h"

namespace {

class CodePageFileTest : public InScratchTest {
 protected:
  void SetUp() override {
    InScratchTest::SetUp();
    ASSERT_EQ(open_code_page("CP437", code_page_), CodePageResult::kOpen);
  }

  // Writes |content| as the current file, reads it with a read buffer of
  // |buffer_size| bytes and hands each piece of its lines through
  // convert_source_piece, as the page printer does; a line feed is added
  // back to each line that had one.
  std::vector<std::string> convert_file(const std::string& content, size_t buffer_size = 1 << 20) {
    write("source.c", content);
    TextFile source;
    EXPECT_TRUE(open_text_file("source.c", source).opened);
    set_read_buffer_size(source, buffer_size);
    return convert_open_file(source);
  }

  // Converts the lines of |source|, which is open, as convert_file does, and
  // closes it.
  std::vector<std::string> convert_open_file(TextFile& source) {
    begin_code_page_file(code_page_);
    std::vector<std::string> lines;
    std::string line;
    LinePiece piece;
    while (read_line_piece(source, piece)) {
      line.append(convert_source_piece(code_page_, source, piece.bytes, piece.ends_line));
      if (piece.ends_line) {
        if (piece.line_feed) line += '\n';
        lines.push_back(line);
        line.clear();
      }
    }
    close_text_file(source);
    return lines;
  }

  CodePage code_page_;
};

// The check reads the file that is open, through its descriptor: a name
// that stands for another file by now, or none at all, changes nothing.
TEST_F(CodePageFileTest, TheCheckReadsTheOpenFileNotItsName) {
  const std::string content = "int x;\n// caf\xC3\xA9\n" + std::string(100 * 1024, 'x') + "\n";
  for (bool removed : {false, true}) {
    SCOPED_TRACE(removed ? "name removed" : "name replaced");
    write("source.c", content);
    TextFile source;
    ASSERT_TRUE(open_text_file("source.c", source).opened);
    set_read_buffer_size(source, 16);
    if (removed) {
      ASSERT_EQ(unlink("source.c"), 0);
    } else {
      write("other.c", "caf\xE9 Latin-1\n");
      ASSERT_EQ(rename("other.c", "source.c"), 0);
    }
    std::vector<std::string> lines = convert_open_file(source);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "// caf\x82\n");
    EXPECT_EQ(code_page_.coding, FileCoding::kConverted);
  }
}

TEST_F(CodePageFileTest, LinesOfAFileThatIsUtf8AsAWholeAreConverted) {
  EXPECT_EQ(convert_file("int x;\n// caf\xC3\xA9 \xE2\x82\xAC\n\tx = 1;\n\xE2\x94\x80\n"),
            (std::vector<std::string>{"int x;\n", "// caf\x82 EUR\n", "\tx = 1;\n", "\xC4\n"}));
  EXPECT_EQ(code_page_.coding, FileCoding::kConverted);
}

// The choice waits for the first line with a byte of 128 or more; an invalid
// byte far after it still keeps every line as it is.
TEST_F(CodePageFileTest, LinesOfAFileThatIsNotUtf8AsAWholePassUnchanged) {
  const std::string content =
      "int x;\n// caf\xC3\xA9\n" + std::string(300 * 1024, 'x') + "\n// caf\xE9\n\xE2\x94\x80\n";
  std::vector<std::string> lines = convert_file(content);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "// caf\xC3\xA9\n");
  EXPECT_EQ(lines[3], "// caf\xE9\n");
  EXPECT_EQ(lines[4], "\xE2\x94\x80\n");
  EXPECT_EQ(code_page_.coding, FileCoding::kUnchanged);

  // The next file is judged on its own.
  EXPECT_EQ(convert_file("caf\xC3\xA9\n"), std::vector<std::string>{"caf\x82\n"});
}

// A file whose lines are all ASCII is never checked: its coding stays open.
TEST_F(CodePageFileTest, AllAsciiFilesAreNeverChecked) {
  write("other.c", "plain\tASCII\ncaf\xE9\n");
  TextFile source;
  ASSERT_TRUE(open_text_file("other.c", source).opened);
  begin_code_page_file(code_page_);
  LinePiece piece;
  ASSERT_TRUE(read_line_piece(source, piece));
  EXPECT_EQ(convert_source_piece(code_page_, source, piece.bytes, piece.ends_line), "plain\tASCII");
  EXPECT_EQ(code_page_.coding, FileCoding::kUndecided);
  close_text_file(source);
}

// A long line comes in pieces cut at every place, also inside a character:
// the line converts as it does whole.
TEST_F(CodePageFileTest, LinesInPiecesConvertAsWholeLines) {
  const std::string content =
      "\xEF\xBB\xBF// caf\xC3\xA9 5 \xE2\x82\xAC \xF0\x9F\x98\x80 \xE2\x94\x80!\nint x;\n";
  const std::vector<std::string> whole = {"// caf\x82 5 EUR ? \xC4!\n", "int x;\n"};
  for (size_t piece_size = 3; piece_size < 40; ++piece_size) {
    EXPECT_EQ(convert_file(content, piece_size), whole) << piece_size;
    EXPECT_TRUE(code_page_.held.empty());
  }
  // The check of the rest of the file goes on from a character cut short.
  EXPECT_EQ(convert_file("x\xC3\xA9\n\xE9\n", 2),
            (std::vector<std::string>{"x\xC3\xA9\n", "\xE9\n"}));
}

TEST_F(CodePageFileTest, WithoutACodePageNothingIsConverted) {
  code_page_ = CodePage{};
  EXPECT_EQ(convert_file("caf\xC3\xA9\n"), std::vector<std::string>{"caf\xC3\xA9\n"});
}

TEST_F(CodePageFileTest, AByteOrderMarkAtTheStartIsDropped) {
  EXPECT_EQ(convert_file("\xEF\xBB\xBF// caf\xC3\xA9\n"), std::vector<std::string>{"// caf\x82\n"});
  EXPECT_EQ(convert_file("\xEF\xBB\xBF\n\xE2\x86\x92\n"), (std::vector<std::string>{"\n", "->\n"}));
  EXPECT_EQ(convert_file("\xEF\xBB\xBFint x;\n"), std::vector<std::string>{"int x;\n"});
  // In a file that is not UTF-8 as a whole, it is kept like every other byte.
  EXPECT_EQ(convert_file("\xEF\xBB\xBFx\n\xE9\n"),
            (std::vector<std::string>{"\xEF\xBB\xBFx\n", "\xE9\n"}));
}

// A stream cannot be read twice: it is taken as UTF-8 from its first line,
// and a byte that begins no valid character passes as it is.
TEST_F(CodePageFileTest, AStreamIsTakenAsUtf8AndKeepsBytesThatAreNot) {
  begin_code_page_stream(code_page_);
  const TextFile stream;  // never read: a stream is not checked
  EXPECT_EQ(convert_source_piece(code_page_, stream,
                                 "\xEF\xBB\xBF"
                                 "caf\xC3\xA9 \xE9t\xE9 \xF0\x9F\x98\x80",
                                 true),
            "caf\x82 \xE9t\xE9 ?");
  // A character cut between two pieces, an invalid byte at the end of a line.
  EXPECT_EQ(convert_source_piece(code_page_, stream, "x\xC3", false), "x");
  EXPECT_EQ(convert_source_piece(code_page_, stream, "\xA9\xC3", true), "\x82\xC3");
  // The next file is judged whole again.
  EXPECT_EQ(convert_file("caf\xE9\n"), std::vector<std::string>{"caf\xE9\n"});
}

// For a printer that takes UTF-8 the text stays UTF-8: a file that is not
// UTF-8 as a whole is read as ISO-8859-1, and in a stream each byte that
// begins no character is; pieces hold whole characters however the read
// buffer cuts them.
TEST_F(CodePageFileTest, ForAPrinterThatTakesUtf8TheTextStaysUtf8) {
  ASSERT_EQ(open_code_page("UTF-8", code_page_), CodePageResult::kOpen);
  const std::string utf8 = "// caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\n\tx\n";
  for (size_t buffer_size : {size_t{3}, size_t{5}, size_t{1 << 20}}) {
    SCOPED_TRACE(buffer_size);
    std::vector<std::string> lines = convert_file(utf8, buffer_size);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"// caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\n", "\tx\n"}));
    EXPECT_EQ(convert_file("\xEF\xBB\xBF"
                           "caf\xC3\xA9\n",
                           buffer_size),
              std::vector<std::string>{"caf\xC3\xA9\n"});
    // One Latin-1 byte far on makes the whole file ISO-8859-1.
    EXPECT_EQ(convert_file("caf\xC3\xA9\n\xB1 caf\xE9\n", buffer_size),
              (std::vector<std::string>{"caf\xC3\x83\xC2\xA9\n", "\xC2\xB1 caf\xC3\xA9\n"}));
  }
  EXPECT_EQ(convert_file_name(code_page_, "caf\xC3\xA9.c"), "caf\xC3\xA9.c");
  EXPECT_EQ(convert_file_name(code_page_, "caf\xE9.c"), "caf\xC3\xA9.c");

  begin_code_page_stream(code_page_);
  const TextFile stream;
  EXPECT_EQ(convert_source_piece(code_page_, stream, "caf\xC3\xA9 \xE9t\xE9 \xE6\x97", false),
            "caf\xC3\xA9 \xC3\xA9t\xC3\xA9 ");
  EXPECT_EQ(convert_source_piece(code_page_, stream, "\xA5 \xE2\x82", true),
            "\xE6\x97\xA5 \xC3\xA2\xC2\x82");
}

}  // namespace
