// The PDF preview, checked with poppler's tools: pages and their size, the
// text, the faces, the ink of an underline.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "tests/e2e_support.h"

namespace {

using e2e::RunResult;

// An ESC/P printer. The reset is followed by two commands whose parameters
// are letters, which would print if they were taken as text.
constexpr const char* kEscp =
    "INIT 1BH 40H 1BH 3FH K A 1BH 58H 01H H A\n"
    "BOLDON 1BH 45H\n"
    "BOLDOFF 1BH 46H\n"
    "UNDERSCOREON 1BH 2DH 31H\n"
    "UNDERSCOREOFF 1BH 2DH 30H\n"
    "HIGHLIGHTON 1BH 34H\n"
    "HIGHLIGHTOFF 1BH 35H\n"
    "6LPI 1BH 32H\n"
    "8LPI 1BH 30H\n";

std::string numbered_lines(int count, int first = 1) {
  std::string text;
  for (int i = first; i < first + count; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// Collapses every run of blanks to one and drops empty lines, keeping page
// breaks: pdftotext's layout guesses the width of wide gaps.
std::string words_by_line(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::string out;
  while (std::getline(in, line)) {
    std::string squeezed;
    for (char c : line) {
      if (c == '\f') {
        out += "<page>\n";
        continue;
      }
      if (c == ' ' && (squeezed.empty() || squeezed.back() == ' ')) continue;
      squeezed += c;
    }
    while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
    if (!squeezed.empty()) out += squeezed + "\n";
  }
  return out;
}

class Preview : public e2e::ProgramTest {
 protected:
  // Runs a poppler tool (or any command) in the scratch directory.
  std::string tool(const std::string& command) {
    std::string full = "cd '" + dir_.string() + "' && " + command + " > .tool 2>&1";
    EXPECT_EQ(std::system(full.c_str()), 0) << command;
    return read(".tool");
  }

  // Prints |source| as a.c with |switches| into out.pdf, on the paper that
  // |environment| names (Letter, whatever this machine's paper is).
  void preview(const std::string& source, const std::string& switches,
               const std::string& environment = "PAPERSIZE=letter") {
    write("escp.def", kEscp);
    write("a.c", source);
    RunResult result = run("a.c /PF:escp.def /PD:out.pdf " + switches, environment);
    ASSERT_EQ(result.status, 0) << result.out;
  }

  // The size of every page of out.pdf, each once.
  std::set<std::string> page_sizes() {
    return e2e::pdf_page_sizes(tool("pdfinfo -f 1 -l 10000 out.pdf"));
  }

  std::string info_line(const std::string& key) {
    std::istringstream in(tool("pdfinfo out.pdf"));
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind(key, 0) == 0) return line.substr(line.find_first_not_of(' ', key.size()));
    }
    return "";
  }

  // The faces embedded in out.pdf, such as "DejaVuSansMono-Bold".
  std::set<std::string> faces() {
    std::istringstream in(tool("pdffonts out.pdf"));
    std::string line;
    std::set<std::string> names;
    while (std::getline(in, line)) {
      size_t plus = line.find('+');
      if (plus == std::string::npos || plus > 7) continue;
      names.insert(line.substr(plus + 1, line.find(' ') - plus - 1));
    }
    return names;
  }
};

TEST_F(Preview, PagesAndTheirSizeFollowTheLayout) {
  struct Case {
    std::string switches;
    std::string source;
    std::string pages;
    std::string size;
  } cases[] = {
      // 62 body lines a page at 6 lines per inch.
      {"", numbered_lines(63), "2", "612 x 792 pts (letter)"},
      // 66 lines at 8 per inch are 8.25 inches, at the top of the sheet.
      {"/PL:66 /S8", numbered_lines(63), "2", "612 x 792 pts (letter)"},
      // 11 inches at 8 per inch hold 82 body lines.
      {"/S8", numbered_lines(82), "1", "612 x 792 pts (letter)"},
      // 132 columns at 10 per inch and the edges: 13.7 inches.
      {"/LL:132", numbered_lines(3), "1", "986.4 x 792 pts"},
      // A form feed ends the page on paper as it does in the layout.
      {"", "before\nab\fcd\nafter\n", "2", "612 x 792 pts (letter)"},
  };
  for (const Case& c : cases) {
    preview(c.source, c.switches);
    EXPECT_EQ(info_line("Pages:"), c.pages) << c.switches;
    EXPECT_EQ(info_line("Page size:"), c.size) << c.switches;
  }
  // The text after the form feed stands at the top of the second page.
  std::string second = tool("pdftotext -f 2 -l 2 -layout out.pdf -");
  EXPECT_EQ(second.substr(0, second.find('\n')), "cd");
}

// The sheet is the system's paper: PAPERSIZE, else the file PAPERCONF
// names, a name that is no paper's counting as unset. The page stands at its
// top left; a longer page, or wider text, makes the sheet larger.
TEST_F(Preview, TheSheetIsTheSystemsPaper) {
  write("a4.conf", "# the paper of this machine\na4\n");
  write("legal.conf", "legal\n");
  const std::string a4 = "595.276 x 841.89 pts (A4)";
  struct Case {
    std::string environment;
    std::string switches;
    std::string size;
  } cases[] = {
      {"PAPERSIZE=a4", "", a4},
      {"PAPERSIZE=A4 PAPERCONF=legal.conf", "", a4},
      {"PAPERCONF=a4.conf", "", a4},
      {"PAPERSIZE=foolscap PAPERCONF=legal.conf", "", "612 x 1008 pts"},
      {"PAPERSIZE= PAPERCONF=a4.conf", "", a4},
      {"PAPERSIZE=letter PAPERCONF=a4.conf", "", "612 x 792 pts (letter)"},
      // 80 columns and the left edge fit on A4; 132 do not.
      {"PAPERSIZE=a4", "/LL:80", a4},
      {"PAPERSIZE=a4", "/LL:132", "986.4 x 841.89 pts"},
      // A page of 14 inches on A4 paper.
      {"PAPERSIZE=a4", "/PL:14i", "595.276 x 1008 pts"},
      // A5 is narrower than 80 columns and shorter than 11 inches.
      {"PAPERSIZE=a5", "", "612 x 792 pts (letter)"},
      {"PAPERSIZE=a5", "/LL:50 /PL:48", "419.528 x 595.276 pts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment + " " + c.switches);
    preview(numbered_lines(70), c.switches, c.environment);
    EXPECT_EQ(page_sizes(), std::set<std::string>{c.size});
  }
}

// Lengths in inches give the page those inches; where the printed page
// holds a measurement to its 16-bit range of lines or columns, the preview's
// page holds it too.
TEST_F(Preview, InchesMeasureThePageAsTheyMeasureThePrintedPage) {
  struct Case {
    std::string switches;
    std::set<std::string> sizes;
  } cases[] = {
      {"/PL:14i", {"612 x 1008 pts"}},
      {"/PL:11.69i /S8", {"612 x 841.6 pts"}},
      // The margin, the line and the two quarter-inch edges: 9.5 inches.
      {"/LL:8.5i /LM:0.5i", {"684 x 792 pts"}},
      {"/LM:1.25i /LL:9.75i /PL:8.5i", {"828 x 792 pts"}},
      {"/LL:13.6i /PL:17i /12", {"1015.2 x 1224 pts"}},
      {"/PL:66 /TM:1i", {"612 x 792 pts (letter)"}},
      // 12 inches at 32767 columns an inch are held to 32767 columns: one inch.
      {"/LL:12i /32767", {"612 x 792 pts (letter)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.switches);
    preview(numbered_lines(70), c.switches);
    EXPECT_EQ(page_sizes(), c.sizes);
  }
}

TEST_F(Preview, TextIsTheListingWithoutItsControlStrings) {
  std::string source =
      "/* a comment */\n"
      "int main(void)\n"
      "{\n"
      "\treturn 0;\t// \x02"
      "bold\x02 and \x13underlined\x13\n"
      "}\n" +
      numbered_lines(70);
  write("escp.def", kEscp);
  write("a.c", source);
  ASSERT_EQ(run("a.c /PF:escp.def /PD:out.prn /N /HD /HC /WS").status, 0);
  ASSERT_EQ(run("a.c /PF:escp.def /PD:out.pdf /N /HD /HC /WS").status, 0);

  // The printer's text: every control string gone, lines ending in CR LF.
  std::string expected = read("out.prn");
  for (const char* control : {"\033@\033?KA\033X\001HA", "\0332", "\033E", "\033F", "\033-1",
                              "\033-0", "\0334", "\0335", "\r"}) {
    for (size_t at; (at = expected.find(control)) != std::string::npos;) {
      expected.erase(at, std::string(control).size());
    }
  }
  ASSERT_EQ(expected.find('\x1b'), std::string::npos);
  // pdftotext ends every page with a form feed.
  std::string pages;
  for (size_t line = 0, begin = 0; begin < expected.size(); ++line) {
    size_t end = expected.find('\n', begin);
    pages += expected.substr(begin, end - begin + 1);
    if ((line + 1) % 66 == 0) pages += "\f";
    begin = end + 1;
  }
  std::string text = tool("pdftotext -layout out.pdf -");
  EXPECT_EQ(words_by_line(text), words_by_line(pages));
}

TEST_F(Preview, BoldAndObliqueFacesExactlyWhenUsed) {
  struct Case {
    std::string source;
    std::set<std::string> faces;
  } cases[] = {
      {"int x;\n", {"DejaVuSansMono"}},
      {"int x; /* note */\n", {"DejaVuSansMono", "DejaVuSansMono-Oblique"}},
      {"int \x02x\x02;\n", {"DejaVuSansMono", "DejaVuSansMono-Bold"}},
      {"// \x02x\x02\n", {"DejaVuSansMono-Oblique", "DejaVuSansMono-BoldOblique"}},
  };
  for (const Case& c : cases) {
    preview(c.source, "/HC /WS");
    EXPECT_EQ(faces(), c.faces) << c.source;
  }
}

TEST_F(Preview, UnderlineLeavesInkUnderItsWordOnly) {
  // One line at the top of the page: cells of 7.2 points from 18 points on,
  // the underline a little below the baseline.
  preview("PLAIN \x13MARKED\x13\n", "/TM:0 /WS");
  tool("pdftoppm -r 72 -gray -f 1 -l 1 out.pdf page");
  std::string image = read("page-1.pgm");
  std::istringstream header(image);
  std::string magic;
  int width = 0, height = 0, depth = 0;
  header >> magic >> width >> height >> depth;
  ASSERT_EQ(magic, "P5");
  size_t pixels = static_cast<size_t>(header.tellg()) + 1;
  auto pixel = [&](int x, int y) {
    return static_cast<unsigned char>(image[pixels + static_cast<size_t>(y * width + x)]);
  };
  auto darkest_under = [&](int first_column, int columns) {
    int darkest = 255;
    for (int y = 9; y <= 11; ++y) {
      for (int x = 18 + first_column * 72 / 10 + 1; x < 18 + (first_column + columns) * 72 / 10;
           ++x) {
        darkest = std::min(darkest, static_cast<int>(pixel(x, y)));
      }
    }
    return darkest;
  };
  EXPECT_LT(darkest_under(6, 6), 100);  // MARKED
  EXPECT_EQ(darkest_under(0, 5), 255);  // PLAIN
}

TEST_F(Preview, UnknownCommandsInTheTextPrintNoParameters) {
  // ESC ? and ESC X, each with letters for parameters.
  preview("x\x1b?KAy\x1bX\x01HAz\n", "");
  std::string text = tool("pdftotext out.pdf -");
  EXPECT_EQ(text.substr(0, text.find('\n')), "xyz");
}

// Every character that is not a blank, in order.
std::string ink_of(const std::string& text) {
  std::string ink;
  for (char c : text) {
    if (c != ' ' && c != '\n' && c != '\f' && c != '\r') ink += c;
  }
  return ink;
}

TEST_F(Preview, NoPrintedCharacterIsLost) {
  std::string short_form = numbered_lines(50) +
                           "\x1b"
                           "C\x1e" +
                           numbered_lines(70, 51);
  std::string long_form =
      "\x1b"
      "C\xff" +
      numbered_lines(600);
  struct Case {
    std::string name;
    std::string definition;
    std::string source;
    std::string switches;
    std::string second_page;  // its first words; empty: not checked
  } cases[] = {
      // The page ends where ESC C 30 comes and pages of 30 lines follow.
      {"ESC C mid-page", kEscp, short_form, "", "line 51"},
      // Pages of 255 lines, and a reset after the file that brings the form
      // back to 11 inches below the last line.
      {"ESC C 255, reset after", "INIT 1BH 40H\nRESTORE 1BH 40H\n", long_form, "", ""},
      // The text stands 20 inches from the edge: the page is as wide.
      {"/LM:20i", kEscp, numbered_lines(30), "/LM:20i", ""},
  };
  for (const Case& c : cases) {
    write("escp.def", c.definition);
    write("a.c", c.source);
    RunResult result = run("a.c /PF:escp.def /PD:out.pdf " + c.switches);
    ASSERT_EQ(result.status, 0) << c.name << result.out;
    // The source without its ESC C commands.
    std::string expected = c.source;
    for (size_t at; (at = expected.find('\x1b')) != std::string::npos;) expected.erase(at, 3);
    EXPECT_EQ(ink_of(tool("pdftotext -layout out.pdf -")), ink_of(expected)) << c.name;
    if (!c.second_page.empty()) {
      std::string second = words_by_line(tool("pdftotext -f 2 -l 2 -layout out.pdf -"));
      EXPECT_EQ(second.substr(0, second.find('\n')), c.second_page) << c.name;
    }
  }
  // Each page of the 20-inch margin is wide enough for its text.
  std::istringstream sizes(tool("pdfinfo -f 1 -l 1 out.pdf"));
  std::string line;
  double width = 0;
  while (std::getline(sizes, line)) {
    if (line.rfind("Page    1 size:", 0) == 0) width = std::stod(line.substr(15));
  }
  EXPECT_GT(width, 20.25 * 72);
  EXPECT_LE(width, 200 * 72);
}

TEST_F(Preview, APreviewThatCannotBeMadeIsADestinationThatCannotBeOpened) {
  write("escp.def", kEscp);
  write("a.c", "int x;\n");
  // A directory that does not exist, and a machine without the fonts.
  std::string no_fonts = (dir_ / "no-fonts").string();
  write("no-fonts/fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + no_fonts +
                                   "</dir><cachedir>" + no_fonts + "</cachedir></fontconfig>\n");
  struct Case {
    std::string destination;
    std::string env;
    std::string reason;
  } cases[] = {
      {"no/such/dir/out.PDF", "", "vesk: no/such/dir/out.PDF: No such file or directory\n"},
      {"out.pdf", "FONTCONFIG_FILE=" + no_fonts + "/fonts.conf",
       "vesk: out.pdf: font DejaVu Sans Mono Book is not installed (Debian package "
       "fonts-dejavu-core)\n"},
  };
  for (const Case& c : cases) {
    RunResult result = run("a.c /PF:escp.def /PD:" + c.destination, c.env);
    EXPECT_EQ(result.status, 1);
    // The sanitizer build may add its own report after it.
    EXPECT_TRUE(result.err.starts_with(c.reason)) << result.err;
    EXPECT_NE(result.out.find("Destination " + c.destination + " could not be opened"),
              std::string::npos)
        << result.out;
  }
  EXPECT_FALSE(exists("out.pdf"));
}

// A listing of some length, with comments and bold marks: in every shipped
// language the preview holds each of its lines, on as many pages as the
// printer's 66 lines make, in the faces the definition asks for.
TEST_F(Preview, EveryShippedLanguageRendersTheWholeListing) {
  std::string source;
  for (int i = 1; i <= 150; ++i) {
    source += "int value_" + std::to_string(i) + " = " + std::to_string(i * 7) + ";";
    if (i % 10 == 0) source += " /* note " + std::to_string(i) + " */";
    if (i % 25 == 0) source += " \x02strong_" + std::to_string(i) + "\x02";
    source += "\n";
  }
  write("a.c", source);
  for (const char* name : {"escp.def", "pcl5.def", "proprinter.def"}) {
    SCOPED_TRACE(name);
    std::ifstream in(std::string(VESK_SOURCE_DIR) + "/printers/" + name, std::ios::binary);
    write(name, std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_EQ(run(std::string("a.c /PF:") + name + " /PD:out.prn /HD /N /HC /WS").status, 0);
    RunResult result = run(std::string("a.c /PF:") + name + " /PD:out.pdf /HD /N /HC /WS");
    ASSERT_EQ(result.status, 0) << result.out << result.err;

    // The printer gets 66 lines a page and no form feed of the program's own.
    std::string stream = read("out.prn");
    size_t lines = static_cast<size_t>(std::count(stream.begin(), stream.end(), '\n'));
    EXPECT_EQ(info_line("Pages:"), std::to_string((lines + 65) / 66));

    std::string text = words_by_line(tool("pdftotext -layout out.pdf -"));
    for (int i = 1; i <= 150; ++i) {
      std::string words = "int value_" + std::to_string(i) + " = " + std::to_string(i * 7) + ";";
      EXPECT_NE(text.find(words), std::string::npos) << words;
    }
    // Nothing of a command prints: no escape and no stray parameter letters
    // between the listing's own words.
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.find("(s"), std::string::npos);
    EXPECT_EQ(text.find("&l"), std::string::npos);
    EXPECT_EQ(faces(), (std::set<std::string>{"DejaVuSansMono", "DejaVuSansMono-Bold",
                                              "DejaVuSansMono-Oblique"}));
  }
}

// The processor seconds that the programs run so far have taken.
double children_seconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The printable ASCII characters that every language prints as themselves
// (the grave accent is an accent alone in PCL's symbol set): letters of every
// height and marks high and low, so that the lines' ink has many outlines.
constexpr char kGlyphs[] =
    "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "abcdefghijklmnopqrstuvwxyz{|}~";

// A page of 60 lines of 450 characters each, every character placed by a
// command at its own column of an 850-inch line, in random order.
// |place(column, glyph)| is the command and the character.
template <typename Place>
std::string scattered_page(Place place, std::string& ink) {
  std::mt19937 random(29);
  auto next = [&random](uint32_t below) { return static_cast<uint32_t>(random() % below); };
  std::string source;
  for (int line = 0; line < 60; ++line) {
    std::set<uint32_t> taken;
    for (int i = 0; i < 450; ++i) {
      uint32_t column = next(8500);
      if (!taken.insert(column).second) continue;
      char glyph = kGlyphs[next(sizeof kGlyphs - 1)];
      std::string command = place(column, glyph, i);
      if (command.empty()) continue;
      source += command;
      ink += glyph;
    }
    source += "\n";
  }
  return source;
}

// Bytes that the listing would not pass on as they are.
bool passes(uint32_t byte) {
  for (uint32_t special : {0, 2, 4, 9, 10, 12, 13, 19, 25, 26, 27}) {
    if (byte == special) return false;
  }
  return true;
}

// ESC $: the column in 1/60 inch, 0.1 inch apart.
std::string escp_place(uint32_t column, char glyph, const std::string& before = "") {
  uint32_t at = column * 6;
  if (!passes(at & 0xFF) || !passes(at >> 8)) return "";
  return before + "\x1b$" + static_cast<char>(at & 0xFF) + static_cast<char>(at >> 8) + glyph;
}

// Characters scattered over a wide page, tens of thousands of them, are drawn
// in time proportional to their count: when each drawing call was kept apart,
// one such page took a quarter of a minute and more.
TEST_F(Preview, ScatteredCharactersDrawInTimeProportionalToTheirCount) {
  struct Case {
    std::string name;
    std::string definition;  // in printers/
    std::string (*place)(uint32_t column, char glyph, int index);
    std::string first;  // before the page
  } cases[] = {
      {"ESC/P, one style", "escp.def",
       [](uint32_t column, char glyph, int) { return escp_place(column, glyph); }, ""},
      // Bold and regular in turn: consecutive characters never share a call.
      {"ESC/P, bold every other character", "escp.def",
       [](uint32_t column, char glyph, int index) {
         return escp_place(column, glyph,
                           index % 2 ? "\x1b"
                                       "E"
                                     : "\x1b"
                                       "F");
       },
       ""},
      // Each underlined character is drawn with its underline.
      {"ESC/P, underlined", "escp.def",
       [](uint32_t column, char glyph, int) { return escp_place(column, glyph); }, "\x1b-1"},
      // A width of its own for each character, in decipoints.
      {"PCL, a width each", "pcl5.def",
       [](uint32_t column, char glyph, int index) {
         char command[64];
         std::snprintf(command, sizeof command, "\x1b&k%d.%03dH\x1b&a%uH%c", 6 + index % 6,
                       (index * 7919) % 1000, column * 72, glyph);
         return std::string(command);
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ifstream in(std::string(VESK_SOURCE_DIR) + "/printers/" + c.definition, std::ios::binary);
    write(c.definition, std::string(std::istreambuf_iterator<char>(in), {}));
    std::string ink;
    write("a.c", c.first + scattered_page(c.place, ink));
    double before = children_seconds();
    RunResult result = run("a.c /PF:" + c.definition + " /PD:out.pdf /LL:1000i");
    double took = children_seconds() - before;
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_LT(took, 5.0);
    EXPECT_EQ(info_line("Pages:"), "1");
    // Every character is on the page, once.
    std::string text = ink_of(tool("pdftotext -raw out.pdf -"));
    std::sort(text.begin(), text.end());
    std::sort(ink.begin(), ink.end());
    EXPECT_TRUE(text == ink) << text.size() << " characters drawn of " << ink.size();
    // The paper below the last line stays white.
    tool("pdftoppm -r 20 -gray out.pdf page");
    std::istringstream image(read("page-1.pgm"));
    std::string magic;
    int width = 0, height = 0, depth = 0;
    image >> magic >> width >> height >> depth;
    image.get();
    std::string pixels(std::istreambuf_iterator<char>(image), {});
    ASSERT_EQ(pixels.size(), static_cast<size_t>(width) * static_cast<size_t>(height));
    EXPECT_EQ(pixels.substr(pixels.size() - static_cast<size_t>(width)),
              std::string(static_cast<size_t>(width), '\xff'));
  }
}

// The plain definition sends no command, and its preview draws the text
// alone: an escape in a source file is no command there.
TEST_F(Preview, ThePlainDefinitionDrawsTextOnly) {
  std::ifstream in(std::string(VESK_SOURCE_DIR) + "/printers/plain.def", std::ios::binary);
  write("plain.def", std::string(std::istreambuf_iterator<char>(in), {}));
  write("a.c",
        "a\x1b"
        "4b\n");
  ASSERT_EQ(run("a.c /PF:plain.def /PD:out.pdf").status, 0);
  std::string text = tool("pdftotext out.pdf -");
  EXPECT_EQ(text.substr(0, text.find('\n')), "a4b");
  EXPECT_EQ(faces(), std::set<std::string>{"DejaVuSansMono"});
}

TEST_F(Preview, UnknownLanguageOrDocumentEndsTheRun) {
  struct {
    std::string line;
    std::string out;
    std::string err;
  } const cases[] = {
      {"LANGUAGE POSTSCRIPT", "\nUnknown printer language POSTSCRIPT in printer definition file\n",
       "vesk: POSTSCRIPT: the languages are ESCP, PROPRINTER, PCL and TEXT\n"},
      {"LANGUAGE PCL5", "\nUnknown printer language PCL5 in printer definition file\n",
       "vesk: PCL5: the languages are ESCP, PROPRINTER, PCL and TEXT\n"},
      {"DOCUMENT RASTER", "\nUnknown document type RASTER in printer definition file\n",
       "vesk: RASTER: the one document type is PDF\n"},
  };
  write("a.c", "x\n");
  for (const auto& c : cases) {
    write("odd.def", "INIT 1BH 40H\n" + c.line + "\n");
    RunResult result = run("a.c /PF:odd.def /PD:out.pdf");
    EXPECT_EQ(result.status, 4) << c.line;
    EXPECT_EQ(result.out, e2e::kBanner + c.out) << c.line;
    EXPECT_EQ(result.err, c.err) << c.line;
    EXPECT_FALSE(exists("out.pdf")) << c.line;
  }
}

}  // namespace
