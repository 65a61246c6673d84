// End-to-end: UTF-8 sources on a printer with a code page.
#include <cstdlib>
#include <string>

#include "tests/e2e_support.h"

namespace {

using e2e::crlf;
using e2e::kBanner;

class CodePageRun : public e2e::ProgramTest {};

// Each character replaced by another text throughout |text|.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

TEST_F(CodePageRun, AnUnknownCodePageEndsTheRunBeforeAnythingIsPrinted) {
  write("VESK.DEF", "INIT 1BH 40H\nCODEPAGE CP9999X\n");
  write("a.c", "caf\xC3\xA9\n");
  auto result = run("a.c /PD:out.prn");
  EXPECT_EQ(result.status, 4);
  EXPECT_EQ(result.out, kBanner + "\nUnknown code page CP9999X in printer definition file\n");
  EXPECT_FALSE(exists("out.prn"));
}

// A code page that is not one byte per character keeping ASCII ends the run
// as an unknown one does, with the reason on standard error; one that is,
// bytes it leaves undefined and all, is taken.
TEST_F(CodePageRun, OnlySingleByteCodePagesThatKeepAsciiAreTaken) {
  write("a.c", "caf\xC3\xA9\t5 \xE2\x82\xAC\n");
  for (const char* name : {"UTF-16", "UCS-4", "EBCDIC-US", "ISO-2022-JP"}) {
    SCOPED_TRACE(name);
    write("VESK.DEF", std::string("INIT 1BH 40H\nCODEPAGE ") + name + "\n");
    auto result = run("a.c /PD:out.prn");
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(result.out,
              kBanner + "\nUnknown code page " + name + " in printer definition file\n");
    EXPECT_EQ(result.err,
              std::string("vesk: ") + name + ": not a single-byte code page that keeps ASCII\n");
    EXPECT_FALSE(exists("out.prn"));
  }
  write("VESK.DEF", "CODEPAGE CP1252\n");
  auto result = run("a.c /PL:1 /TM:0 /BM:0 /PD:out.prn");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(read("out.prn"), "caf\xE9    5 \x80\r\n");
}

// The file name in the header goes to the printer in its code page too, when
// it is UTF-8, and stands where a name of as many characters would.
TEST_F(CodePageRun, AUtf8FileNameInTheHeaderIsConverted) {
  write("VESK.DEF", "CODEPAGE CP437\n");
  write("cafx.c", "x\n");
  // The body of the second file is Latin-1, not UTF-8: the name converts all the same.
  write("caf\xC3\xA9.c", "\xE9\n");
  const std::string layout = " /HD /PL:4 /TM:0 /BM:0 /PD:";
  ASSERT_EQ(run("cafx.c" + layout + "ascii.prn").status, 0);
  ASSERT_EQ(run("'caf\xC3\xA9.c'" + layout + "utf8.prn").status, 0);
  std::string expected = replace_all(read("ascii.prn"), "CAFX.C", "CAF\x82.C");
  expected = replace_all(expected, "x\r\n", "\xE9\r\n");
  EXPECT_EQ(read("utf8.prn"), expected);
  EXPECT_NE(expected.find("CAF\x82.C"), std::string::npos);

  // Without a code page the name's bytes stand as they are.
  write("VESK.DEF", "INIT\n");
  ASSERT_EQ(run("'caf\xC3\xA9.c'" + layout + "raw.prn").status, 0);
  EXPECT_NE(read("raw.prn").find("CAF\xC3\xA9.C"), std::string::npos);
}

// Tabs and wraps land where they land for the same text in ASCII, with one
// column per character: the UTF-8 file prints as an ASCII file of the same
// shape whose stand-in characters are then swapped for the code page's bytes.
TEST_F(CodePageRun, ColumnsAreCountedPerCharacter) {
  const std::string utf8 =
      "\tcaf\xC3\xA9\tx\n"
      "// Gr\xC3\xB6\xC3\x9F\xC3\xA9 \xE2\x94\x80\xE2\x94\x80 5 \xE2\x82\xAC \xE2\x86\x92 long "
      "text\n"
      "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\tz\n";
  const std::string ascii =
      "\tcaf#\tx\n"
      "// Gr@$# %% 5 EUR -> long text\n"
      "####\tz\n";
  write("VESK.DEF", "CODEPAGE CP437\n");
  write("u.c", utf8);
  write("a.c", ascii);
  const std::string layout = " /N /PL:8 /TM:0 /BM:0 /LL:20 /PD:";
  ASSERT_EQ(run("a.c" + layout + "ascii.prn").status, 0);
  ASSERT_EQ(run("u.c" + layout + "utf8.prn").status, 0);
  std::string expected = read("ascii.prn");
  expected = replace_all(expected, "#", "\x82");
  expected = replace_all(expected, "@", "\x94");
  expected = replace_all(expected, "$", "\xE1");
  expected = replace_all(expected, "%", "\xC4");
  EXPECT_EQ(read("utf8.prn"), expected);
  // The second line wraps after its fifteenth character, as the ASCII one does.
  EXPECT_NE(expected.find("   2|// Gr\x94\xE1\x82 \xC4\xC4 5 E\r\n     UR -> long text\r\n"),
            std::string::npos);

  // Without CODEPAGE the bytes pass as they are.
  write("VESK.DEF", "INIT\n");
  ASSERT_EQ(run("u.c /PL:3 /TM:0 /BM:0 /PD:raw.prn").status, 0);
  EXPECT_EQ(
      read("raw.prn"),
      crlf(
          "        caf\xC3\xA9   x\n"
          "// Gr\xC3\xB6\xC3\x9F\xC3\xA9 \xE2\x94\x80\xE2\x94\x80 5 \xE2\x82\xAC \xE2\x86\x92 long "
          "text\n"
          "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9        z\n"));
}

// The shipped code page 858 definition: its INIT assigns the code page to a
// character table with a command that holds zero bytes, and a UTF-8 source
// arrives in that code page, the euro sign included.
TEST_F(CodePageRun, TheShippedCp858DefinitionPrintsEuroAccentsAndBoxDrawing) {
  write("a.c", "caf\xC3\xA9 5 \xE2\x82\xAC \xE2\x94\x80\xE2\x94\xBC\xE2\x94\x80\n");
  auto result = run("a.c /PF:escp-cp858.def /PL:2 /TM:0 /BM:0 /PD:out.prn");
  ASSERT_EQ(result.status, 0) << result.out;
  const std::string init(
      "\x1B@\x1B(t\x03\x00\x01\x2C\x00\x1Bt\x01\x1B"
      "6",
      15);
  EXPECT_EQ(read("out.prn"), init +
                                 "\x1B"
                                 "2\x1BP"
                                 "caf\x82 5 \xD5 \xC4\xC5\xC4\r\n\r\n\x1B@");
}

// The ASCII lines of a UTF-8 file print as they stand, those around its
// converted lines too, with the comment state carried across.
TEST_F(CodePageRun, AsciiLinesAroundConvertedOnesPrintAsTheyStand) {
  std::string utf8;
  std::string ascii;
  auto both = [&](const std::string& text) {
    utf8 += text;
    ascii += text;
  };
  for (int i = 0; i < 150; ++i) both(std::string("\tint x") + std::to_string(i) + " = 1;\n");
  both("int a;\t/* opens\n");
  utf8 += "  Gr\xC3\xB6\xC3\x9F\xC3\xA9\tx */ b; // \xC3\xA9\n";
  ascii += "  Gr@$#\tx */ b; // #\n";
  both("\tclosed /* again\n");
  utf8 += "\xC3\xA9\xC3\xA9 */\n";
  ascii += "## */\n";
  for (int i = 0; i < 150; ++i) both(std::string("y") + std::to_string(i) + "\t// tail\n");
  const std::string definition = "HIGHLIGHTON 1BH 45H\nHIGHLIGHTOFF 1BH 46H\n";
  write("u.c", utf8);
  write("a.c", ascii);
  const std::string layout = " /N /HC /PL:40 /TM:2 /BM:2 /LL:30 /PD:";
  write("VESK.DEF", definition);
  ASSERT_EQ(run("a.c" + layout + "plain.prn").status, 0);
  write("VESK.DEF", definition + "CODEPAGE CP437\n");
  ASSERT_EQ(run("a.c" + layout + "ascii.prn").status, 0);
  ASSERT_EQ(run("u.c" + layout + "utf8.prn").status, 0);
  EXPECT_EQ(read("ascii.prn"), read("plain.prn"));
  std::string expected = read("ascii.prn");
  expected = replace_all(expected, "#", "\x82");
  expected = replace_all(expected, "@", "\x94");
  expected = replace_all(expected, "$", "\xE1");
  EXPECT_EQ(read("utf8.prn"), expected);
}

TEST_F(CodePageRun, AFileThatIsNotUtf8AsAWholePassesUnchanged) {
  write("VESK.DEF", "CODEPAGE CP858\n");
  // Valid UTF-8 up to a Latin-1 byte far into the file.
  const std::string early = "caf\xC3\xA9 \xE2\x82\xAC\n";
  std::string text = early;
  for (int i = 0; i < 20000; ++i) text += "int x" + std::to_string(i) + ";\n";
  text += "caf\xE9 \x80\n";
  write("latin1.c", text);
  ASSERT_EQ(run("latin1.c /PL:1 /TM:0 /BM:0 /PD:out.prn").status, 0);
  EXPECT_EQ(read("out.prn"), crlf(text));
}

TEST_F(CodePageRun, AByteOrderMarkIsDropped) {
  write("VESK.DEF", "CODEPAGE CP858\n");
  write("bom.c", "\xEF\xBB\xBFint e = 5;\t// \xE2\x82\xAC\r\n}\r\n");
  ASSERT_EQ(run("bom.c /PL:2 /TM:0 /BM:0 /PD:out.prn").status, 0);
  EXPECT_EQ(read("out.prn"), crlf("int e = 5;      // \xD5\n}\n"));
}

// The preview draws the bytes 128 to 255 with the glyphs of the code page.
TEST_F(CodePageRun, ThePreviewShowsTheCodePagesGlyphs) {
  write("VESK.DEF", "INIT 1BH 40H 1BH 74H 01H\nCODEPAGE CP858\n");
  write("a.c", "caf\xC3\xA9 5 \xE2\x82\xAC \xE2\x94\x80\xE2\x94\x80 \xE2\x86\x92 \xC3\x97\n");
  ASSERT_EQ(run("a.c /PD:out.pdf").status, 0);
  ASSERT_EQ(run("a.c /PD:out.prn").status, 0);
  EXPECT_NE(read("out.prn").find("caf\x82 5 \xD5 \xC4\xC4 -> \x9E\r\n"), std::string::npos);
  ASSERT_EQ(std::system(("cd '" + dir_.string() + "' && pdftotext out.pdf out.txt").c_str()), 0);
  const std::string text = read("out.txt");
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "caf\xC3\xA9 5 \xE2\x82\xAC \xE2\x94\x80\xE2\x94\x80 -> \xC3\x97");
}

// A line longer than the read buffer comes in pieces that may cut a
// character in two; it prints as the same line in ASCII does.
TEST_F(CodePageRun, ALineLongerThanTheReadBufferConvertsWhole) {
  std::string utf8 = "xy";  // the first piece ends inside a euro sign
  std::string ascii = "xy";
  for (int i = 0; i < 50000; ++i) {
    utf8 += "\xC3\xA9\xE2\x82\xAC";
    ascii += "#EUR";
  }
  write("VESK.DEF", "CODEPAGE CP437\n");
  write("u.c", utf8 + "\n");
  write("a.c", ascii + "\n");
  ASSERT_EQ(run("a.c /PD:ascii.prn").status, 0);
  ASSERT_EQ(run("u.c /PD:utf8.prn").status, 0);
  EXPECT_EQ(read("utf8.prn"), replace_all(read("ascii.prn"), "#", "\x82"));
}

}  // namespace
