// End-to-end: printers that take UTF-8 (CODEPAGE UTF-8): the text stays
// UTF-8, each character takes its display width, and the preview draws every
// character of the source.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e_support.h"

namespace {

using e2e::crlf;
using e2e::kBanner;
using e2e::RunResult;

// A printer of plain text that takes UTF-8.
constexpr const char* kTextUtf8 = "LANGUAGE TEXT\nCODEPAGE UTF-8\n";

// The characters of the trial: accents, the ambiguous dash, quotes, euro and
// omega, and three ideographs of two columns each.
const std::string kSample =
    "\xC3\xA9 \xE2\x80\x94 \xE2\x80\x9C \xE2\x80\x9D \xE2\x82\xAC \xCE\xA9 "
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
const std::string kSun = "\xE6\x97\xA5";
const std::string kBook = "\xE6\x9C\xAC";
const std::string kWord = "\xE8\xAA\x9E";

// A word of a page as pdftotext -bbox finds it: its text and the left edge
// of its first character.
struct PageWord {
  std::string text;
  double x = 0;
  double y = 0;
};

class Utf8Printer : public e2e::ProgramTest {
 protected:
  // Runs a poppler tool in the scratch directory and gives its output.
  std::string tool(const std::string& command) {
    std::string full = "cd '" + dir_.string() + "' && " + command + " > .tool 2>&1";
    EXPECT_EQ(std::system(full.c_str()), 0) << command;
    return read(".tool");
  }

  void copy_shipped(const std::string& name) {
    std::ifstream in(std::string(VESK_SOURCE_DIR) + "/printers/" + name, std::ios::binary);
    write(name, std::string(std::istreambuf_iterator<char>(in), {}));
  }

  // The words of the first page of |pdf|, in the order pdftotext reads them.
  std::vector<PageWord> words(const std::string& pdf) {
    const std::string xml = tool("pdftotext -f 1 -l 1 -bbox " + pdf + " -");
    const std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
    std::vector<PageWord> found;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), word); it != std::sregex_iterator();
         ++it) {
      found.push_back(PageWord{(*it)[3], std::stod((*it)[1]), std::stod((*it)[2])});
    }
    return found;
  }
};

// The column of a word of the preview at 10 characters per inch, counted from
// the quarter-inch edge.
long column_of(const PageWord& word) { return std::lround((word.x - 18.0) / 7.2); }

// A plain-text printer gets the UTF-8 bytes, the columns counted by display
// width: a line of ambiguous characters is as long as it has characters, the
// tab after two wide characters goes to the stop after four columns, and a
// wide character in the last column wraps whole.
TEST_F(Utf8Printer, APlainTextPrinterGetsUtf8OnItsColumns) {
  write("VESK.DEF", kTextUtf8);
  write("u.c", kSample + "\n" + kSun + kBook + "\tx\n" + "abcdefghi" + kSun + kBook + kWord + kSun +
                   kBook + kWord + "\n");
  ASSERT_EQ(run("u.c /PL:5 /TM:0 /BM:0 /LL:16 /PD:u.prn").status, 0);
  EXPECT_EQ(read("u.prn"), crlf(kSample.substr(0, kSample.size() - 3) + "\n" +  // 16 columns
                                "     " + kWord + "\n" +                        // the continuation
                                kSun + kBook + "    x\n" +                   // the stop at column 8
                                "abcdefghi" + kSun + kBook + kWord + "\n" +  // the next would pass
                                "     " + kSun + kBook + kWord + "\n"));
}

// The shipped pdf.def draws every character, each where its columns put it:
// pdftotext reads the source's characters back, at the cells of their
// columns.
TEST_F(Utf8Printer, ThePdfDefinitionDrawsEveryCharacterInItsCells) {
  copy_shipped("pdf.def");
  write("u.c", "// " + kSample + "\n" + kSun + "\tx\n" + "abcdefghijklmno" + kSun + "z\n");
  RunResult result = run("u.c /PF:pdf.def /LL:16 /PD:out.pdf");
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  const std::string text = tool("pdftotext -f 1 -l 1 out.pdf -");
  const std::vector<PageWord> found = words("out.pdf");
  struct Expected {
    std::string text;
    long column;
  };
  // The wide characters of the first line and the one after fifteen letters
  // would pass the line length of 16: they wrap whole, to column 5.
  const std::vector<Expected> expected = {
      {"//", 0},
      {"\xC3\xA9", 3},
      {"\xE2\x80\x94", 5},
      {"\xE2\x80\x9C", 7},
      {"\xE2\x80\x9D", 9},
      {"\xE2\x82\xAC", 11},
      {"\xCE\xA9", 13},
      {kSun + kBook + kWord, 5},
      {kSun, 0},
      {"x", 8},
      {"abcdefghijklmno", 0},
      {kSun + "z", 5},
  };
  ASSERT_EQ(found.size(), expected.size()) << text;
  for (size_t at = 0; at < expected.size(); ++at) {
    EXPECT_EQ(found[at].text, expected[at].text) << at;
    EXPECT_EQ(column_of(found[at]), expected[at].column) << expected[at].text;
  }
  // The ideographs come from a font that has them, not from boxes.
  EXPECT_NE(tool("pdffonts out.pdf").find("WenQuanYi"), std::string::npos);
}

// A file that is not UTF-8 is read as ISO-8859-1, every byte one character;
// so is a name in the header that is not UTF-8, while a UTF-8 name stands
// where a name of as many columns would.
TEST_F(Utf8Printer, Latin1FilesAndNamesAreReadAsIso88591) {
  write("VESK.DEF", kTextUtf8);
  write("l.c", "caf\xE9 \xB1 \xC3\xA9\tx\n");
  ASSERT_EQ(run("l.c /PL:1 /TM:0 /BM:0 /PD:out.prn").status, 0);
  // Nine columns before the tab, whose stop is at 16.
  EXPECT_EQ(read("out.prn"), crlf("caf\xC3\xA9 \xC2\xB1 \xC3\x83\xC2\xA9       x\n"));

  copy_shipped("pdf.def");
  ASSERT_EQ(run("l.c /PF:pdf.def /PD:out.pdf").status, 0);
  const std::string text = tool("pdftotext out.pdf -");
  EXPECT_EQ(text.substr(0, text.find('\n')), "caf\xC3\xA9 \xC2\xB1 \xC3\x83\xC2\xA9");

  write("abcd.c", "x\n");
  write(kSun + kBook + ".c", "x\n");
  write("\xE9t\xE9.c", "x\n");
  const std::string layout = " /HD /PL:4 /TM:0 /BM:0 /LL:40 /PD:";
  ASSERT_EQ(run("abcd.c" + layout + "ascii.prn").status, 0);
  ASSERT_EQ(run("'" + kSun + kBook + ".c'" + layout + "wide.prn").status, 0);
  ASSERT_EQ(run("'\xE9t\xE9.c'" + layout + "latin1.prn").status, 0);
  std::string ascii = read("ascii.prn");
  const size_t name = ascii.find("ABCD.C");
  ASSERT_NE(name, std::string::npos);
  EXPECT_EQ(read("wide.prn"), ascii.substr(0, name) + kSun + kBook + ascii.substr(name + 4));
  // Three characters, one column each: one blank more before it, as "ABC.C"
  // would have.
  const std::string latin1 = read("latin1.prn");
  EXPECT_NE(latin1.find(" \xC3\xA9T\xC3\xA9.C "), std::string::npos) << latin1;
  EXPECT_EQ(latin1.size(), ascii.size() + 2);
}

// Only a printer that takes documents or plain text takes UTF-8; any other
// ends the run as an unknown code page does.
TEST_F(Utf8Printer, OnlyDocumentAndPlainTextPrintersTakeUtf8) {
  write("a.c", "caf\xC3\xA9\n");
  struct Case {
    std::string definition;
    std::string name;
  };
  const Case refused[] = {
      {"CODEPAGE UTF-8\n", "UTF-8"},
      {"LANGUAGE ESCP\nCODEPAGE UTF-8\n", "UTF-8"},
      {"LANGUAGE PCL\nCODEPAGE utf-8\n", "utf-8"},
      {"LANGUAGE PROPRINTER\nCODEPAGE UTF8\n", "UTF8"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.definition);
    write("VESK.DEF", "INIT 1BH 40H\n" + c.definition);
    RunResult result = run("a.c /PD:out.prn");
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(result.out,
              kBanner + "\nUnknown code page " + c.name + " in printer definition file\n");
    EXPECT_EQ(result.err,
              "vesk: " + c.name +
                  ": only a printer that takes documents or plain text can print UTF-8\n");
    EXPECT_FALSE(exists("out.prn"));
  }
  for (const char* definition :
       {"LANGUAGE TEXT\nCODEPAGE UTF-8\n", "DOCUMENT PDF\nCODEPAGE UTF-8\n",
        "DOCUMENT PDF\nLANGUAGE PCL\nCODEPAGE utf8\n"}) {
    SCOPED_TRACE(definition);
    write("VESK.DEF", definition);
    RunResult result = run("a.c /PD:out.prn");
    EXPECT_EQ(result.status, 0) << result.err;
    // No reason; a leak checker may report the fonts' configuration.
    EXPECT_EQ(result.err.find("vesk: "), std::string::npos) << result.err;
    EXPECT_TRUE(exists("out.prn"));
  }
}

}  // namespace
