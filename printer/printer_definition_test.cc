/*
 * Checks how the text of a printer definition turns into control strings, names and settings, and
 * what is printed when something in it is refused. parse_control_string is called directly; the
 * other tests use a fixture that works in a scratch directory, and most of them write a text there
 * and read it back through settings.definition_path. Results arrive in the globals
 * printer_definition and settings, which the fixture resets before each test.
 * read_printer_definition does not clear what an earlier read left, so a test that reads several
 * texts has to clear printer_definition itself wherever leftovers could show.
 */
#include "printer/printer_definition.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "settings/settings.h"
#include "test_support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

// A number keeps its low 8 bits: 300d is 300 - 256 = 44 (2c), -1D is ff, and -0x1BH is 256 - 27 =
// 229 (e5). A caret pair subtracts 64 from the character as it stands, so ^M gives 13 but ^m gives
// 109 - 64 = 45 (2d). ESC has more than one character and ends in neither D nor H, so it is passed
// over, while bold ends in d, has no digits before it and ends the value.
TEST(ParseControlString, DecodesTokens) {
  struct {
    std::string value;
    // Expected bytes that hold a zero need the constructor with a length, since a plain literal
    // would stop at the first zero. Literals such as "\xff" "A" are split because a hex escape
    // would otherwise take the A as another digit.
    std::string bytes;
  } const cases[] = {
      {"1bh 40h", "\x1b\x40"},
      {"A B ^[ 13D 0AH", "AB\x1b\r\n"},
      {"D H", "DH"},
      {"^D ^M ^m", std::string("\x04\x0d\x2d")},
      {"27D 300d -1D +65d",
       "\x1b\x2c\xff"
       "A"},
      {"1BH 0ch 0x1bh -0x1BH 0X41H",
       "\x1b\x0c\x1b\xe5"
       "A"},
      {"1BH 45H * emphasised 46H", "\x1b\x45"},
      {"ESC A", "A"},
      {"1BH\t\t\r41h\n",
       "\x1b"
       "A"},
      // Tokens of any length keep the low 8 bits of their whole value.
      {"12345678901D 0000000000041H",
       "\x35"
       "A"},
      {"", ""},
      {" \t ", ""},
      // A zero written on purpose is a byte of the string.
      {"1BH ^@ 41H", std::string("\x1b\0A", 3)},
      {"41H 0D 42H", std::string("A\0B", 3)},
      {"1BH 6BH 00H", std::string("\x1b\x6b\0", 3)},
      {"1BH 43H 00H 0BH", std::string("\x1b\x43\0\x0b", 4)},
      {"-0D 256D 100H 0xH", std::string(4, '\0')},
      // A zero from no digits at all (a word in an unmarked comment) ends it.
      {"27D bold 65D", "\x1b"},
      {"1BH 45H bold 41H", "\x1b\x45"},
      {"1BH pitch 41H", "\x1b"},
      {"1BH -D 41H", "\x1b"},
      {"XD", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Starts with text in it, so that a value giving no bytes also proves that the target is
    // replaced and neither kept nor appended to.
    std::string target = "old";
    // The count equals the length because a token gives at most one byte; tokens passed over, like
    // ESC, are not counted.
    EXPECT_EQ(parse_control_string(target, c.value), static_cast<int>(c.bytes.size()));
    EXPECT_EQ(target, c.bytes);
  }
}

// Every control string with its keyword, in the order of the record.
std::vector<std::pair<std::string, std::string>> all_strings(const PrinterDefinition& d) {
  // Holds control strings only. The code page, language, document and options are plain text and
  // have their own checks, so a new control string must be added here or a line that sets it by
  // mistake goes unnoticed.
  std::vector<std::pair<std::string, std::string>> all = {
      {"INIT", d.init},
      {"RESTORE", d.restore},
      {"DOUBLESTRIKEON", d.double_strike_on},
      {"DOUBLESTRIKEOFF", d.double_strike_off},
      {"COMPRESSEDON", d.compressed_on},
      {"COMPRESSEDOFF", d.compressed_off},
      {"10CPI", d.cpi_10},
      {"12CPI", d.cpi_12},
      {"15CPI", d.cpi_15},
      {"17CPI", d.cpi_17},
      {"20CPI", d.cpi_20},
      {"6LPI", d.lpi_6},
      {"8LPI", d.lpi_8},
      {"BOLDON", d.bold_on},
      {"BOLDOFF", d.bold_off},
      {"ITALICON", d.italic_on},
      {"ITALICOFF", d.italic_off},
      {"UNDERSCOREON", d.underscore_on},
      {"UNDERSCOREOFF", d.underscore_off},
      {"HIGHLIGHTON", d.highlight_on},
      {"HIGHLIGHTOFF", d.highlight_off},
      {"NLQ", d.nlq},
      {"DRAFT", d.draft},
  };
  // The array counts from 0 and the keywords from 1, so font[0] is paired with FONT1 and font[8]
  // with FONT9.
  for (size_t i = 0; i < d.font.size(); ++i) {
    all.emplace_back("FONT" + std::to_string(i + 1), d.font[i]);
  }
  return all;
}

// A scratch directory as the current directory, an empty PATH directory beside
// it, and a fresh record; everything is put back afterwards.
class DefinitionFileTest : public ::testing::Test {
 protected:
  // The globals outlive a test, so both are set afresh. PRN is a known destination against which a
  // test can see whether a line changed it. A failed ASSERT here makes the framework skip the test
  // body.
  void SetUp() override {
    printer_definition = PrinterDefinition{};
    settings = Settings{};
    settings.destination = "PRN";
    ASSERT_TRUE(enter_scratch_work_area(area_, "vesk-definition-"));
  }
  // The framework calls this even after SetUp has failed, so it may be handed an area that was not
  // fully entered.
  void TearDown() override { leave_scratch_work_area(area_); }
  // Writes |text| as the definition file and reads it.
  int read(const std::string& text) {
    // The stream is a temporary that is destroyed at the end of this statement, which writes out
    // and closes the file before it is read. Binary mode keeps \r\n as the case spells it, and
    // opening replaces the text of the previous case.
    std::ofstream(area_.root / "work" / "TEST.DEF", std::ios::binary) << text;
    settings.definition_path = "TEST.DEF";
    return read_printer_definition();
  }

  // Below its root, work is the current directory and bin is the directory on PATH.
  ScratchWorkArea area_;
};

// The compared length decides what may follow a keyword. INIT and RESTORE compare 4 characters, so
// INITIALIZE and RESTART match, but RES ends where a T is expected. 10CPI compares its 5
// characters, so 10CPIX matches; 6LPI has 4 characters but compares 5, so the X of 6LPIX meets the
// end of the keyword and fails. FONT10 fails against FONT1 in the same way.
TEST_F(DefinitionFileTest, KeywordMatching) {
  // |keyword| is the one string the line must set to "A"; empty for none.
  struct {
    std::string line;
    std::string keyword;
  } const cases[] = {
      {"init 41h", "INIT"},
      {"INITIALIZE 41h", "INIT"},
      {"Init\t41h", "INIT"},
      {"RESTART 41H", "RESTORE"},
      {"rest 41H", "RESTORE"},
      {"RES 41H", ""},
      {"DOUBLESTRIKEON 41H", "DOUBLESTRIKEON"},
      {"DoubleStrikeOff 41H", "DOUBLESTRIKEOFF"},
      {"COMPRESSEDON 41H", "COMPRESSEDON"},
      {"COMPRESSEDOFF 41H", "COMPRESSEDOFF"},
      {"10CPIX 41H", "10CPI"},
      {"12cpi 41H", "12CPI"},
      {"15CPI 41H", "15CPI"},
      {"17CPI 41H", "17CPI"},
      {"20CPI 41H", "20CPI"},
      {"6lpi 41H", "6LPI"},
      {"8LPI 41H", "8LPI"},
      {"6LPIX 41H", ""},
      {"BOLDON 41H", "BOLDON"},
      {"BOLDOFF 41H", "BOLDOFF"},
      {"ITALICON 41H", "ITALICON"},
      {"ITALICOFF 41H", "ITALICOFF"},
      {"UNDERSCOREON 41H", "UNDERSCOREON"},
      {"UNDERSCOREOFF 41H", "UNDERSCOREOFF"},
      {"HIGHLIGHTON 41H", "HIGHLIGHTON"},
      {"HIGHLIGHTOFF 41H", "HIGHLIGHTOFF"},
      {"font3 41H", "FONT3"},
      {"FONT9 41H", "FONT9"},
      {"FONT10 41H", ""},
      {"NLQ 41H", "NLQ"},
      {"NLQX 41H", ""},
      {"DRAFT 41H", "DRAFT"},
      {"BOLD 41H", ""},
      {" INIT 41H", ""},
      {"\tINIT 41H", ""},
      {"*INIT 41H", ""},
      {"UNKNOWN 41H", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    printer_definition = PrinterDefinition{};
    ASSERT_EQ(read(c.line + "\n"), 0);
    // Looks at every string, not just the expected one, so a line that sets a wrong or a second
    // string fails too. With an empty keyword in the case, all of them must be empty.
    for (const auto& [keyword, value] : all_strings(printer_definition)) {
      EXPECT_EQ(value, keyword == c.keyword ? "A" : "") << keyword;
    }
    EXPECT_EQ(settings.destination, "PRN");
  }
}

TEST_F(DefinitionFileTest, EmptyOrCommentOnlyFileSetsNothing) {
  // No reset is needed between these texts, since none of them may set a string. The indented INIT
  // is skipped because its line begins with a blank.
  for (const std::string text : {"", "* a comment\n\n   INIT 41H\n", "\n"}) {
    ASSERT_EQ(read(text), 0);
    for (const auto& [keyword, value] : all_strings(printer_definition)) {
      EXPECT_EQ(value, "") << keyword;
    }
  }
}

// A keyword without a value still assigns, so the bare RESTORE replaces C with an empty string;
// the bare DESTINATION is the exception and keeps COM1. Only the first token names the
// destination, which drops extra, and the last line counts although no line end follows it.
TEST_F(DefinitionFileTest, LastLineWins) {
  ASSERT_EQ(read("INIT 41h\r\n"
                 "BOLDON 1BH 45H * emphasised\n"
                 "init 42h\n"
                 "Destination LPT2 extra\n"
                 "RESTORE 43H\n"
                 "destination   COM1\n"
                 "RESTORE\n"
                 "DESTINATION\n"
                 "FONT1 44H"),
            0);
  EXPECT_EQ(printer_definition.init, "B");
  EXPECT_EQ(printer_definition.bold_on, "\x1b\x45");
  EXPECT_EQ(printer_definition.restore, "");
  EXPECT_EQ(printer_definition.font[0], "D");
  // A line with no name leaves the destination as it was.
  EXPECT_EQ(settings.destination, "COM1");
}

TEST_F(DefinitionFileTest, LongLinesAreReadWhole) {
  std::string many_bytes;
  for (int i = 0; i < 100; ++i) many_bytes += " 41H";
  const std::string padding(140, ' ');
  ASSERT_EQ(read("INIT" + many_bytes + "\n" + "BOLDON 42H" + padding + "RESTORE 43H\n" +
                 "Destination " + std::string(100, 'p') + "\n"),
            0);
  EXPECT_EQ(printer_definition.init, std::string(100, 'A'));
  // The keyword far along the line is only a token of the value.
  EXPECT_EQ(printer_definition.bold_on, "BC");
  EXPECT_EQ(printer_definition.restore, "");
  EXPECT_EQ(settings.destination, std::string(100, 'p'));  // kept whole
}

TEST_F(DefinitionFileTest, FileIsFoundAlongPath) {
  std::ofstream(area_.root / "bin" / "laser.cfg") << "INIT 41H\n";
  // The case differs from the name of the file on disk, so the search along PATH has to find it
  // regardless of case.
  settings.definition_path = "LASER.CFG";
  EXPECT_EQ(read_printer_definition(), 0);
  EXPECT_EQ(printer_definition.init, "A");
}

TEST_F(DefinitionFileTest, MissingFileIsReportedUnderItsOwnName) {
  settings.definition_path = "NoSuch.Def";
  ::testing::internal::CaptureStdout();
  // 4 is STATUS_FILE_NOT_OPENED. The message must carry the name as the setting spells it.
  EXPECT_EQ(read_printer_definition(), 4);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "\nPrinter definition file NoSuch.Def could not be opened\n");
}

// The first token is stored with its case unchanged, and a later line without a value empties it
// again. CODEPAGE compares 12 characters, more than it has, so both CODEPAGES and CODE fail to
// match.
TEST_F(DefinitionFileTest, CodePageNamesTheCharacterSet) {
  struct {
    std::string text;
    std::string code_page;
  } const cases[] = {
      {"CODEPAGE CP858\n", "CP858"},
      {"codepage\tiso-8859-15  * Western Europe with the euro\n", "iso-8859-15"},
      {"CodePage CP437\r\n", "CP437"},
      // The value is a name, not a control string.
      {"CODEPAGE 1BH\n", "1BH"},
      {"CODEPAGES CP437\n", ""},
      {"CODE CP437\n", ""},
      {" CODEPAGE CP437\n", ""},
      {"CODEPAGE CP437\nCODEPAGE CP850\n", "CP850"},
      {"CODEPAGE CP437\nCODEPAGE\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    printer_definition = PrinterDefinition{};
    ASSERT_EQ(read(c.text), 0);
    EXPECT_EQ(printer_definition.code_page, c.code_page);
    for (const auto& [keyword, value] : all_strings(printer_definition)) {
      EXPECT_EQ(value, "") << keyword;
    }
  }
}

TEST_F(DefinitionFileTest, CodePageIsOpenedForTheRun) {
  ASSERT_EQ(read("CODEPAGE CP858\n"), 0);
  CodePage code_page;
  EXPECT_EQ(open_definition_code_page(code_page), 0);
  ASSERT_TRUE(code_page_is_open(code_page));
  std::string out;
  transcode_utf8(code_page, "5 \u20AC", out);
  // The euro sign takes three bytes in UTF-8 and the single byte D5 in CP858; the ASCII characters
  // before it stay as they are.
  EXPECT_EQ(out, "5 \xD5");

  // Without a CODEPAGE line bytes pass as they are.
  printer_definition = PrinterDefinition{};
  ASSERT_EQ(read("INIT 41H\n"), 0);
  // The conversion is still open from the first half, so this also proves that the call closes it
  // when no code page is named.
  EXPECT_EQ(open_definition_code_page(code_page), 0);
  EXPECT_FALSE(code_page_is_open(code_page));
}

TEST_F(DefinitionFileTest, UnknownCodePageIsReported) {
  // Reading accepts any name and returns 0; the name is looked up only when the conversion is
  // opened.
  ASSERT_EQ(read("CODEPAGE CP9999X\n"), 0);
  CodePage code_page;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(open_definition_code_page(code_page), 4);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "\nUnknown code page CP9999X in printer definition file\n");
  EXPECT_FALSE(code_page_is_open(code_page));
}

// OPTIONS keeps its value as the spooler's syntax has it, up to a lone *.
TEST_F(DefinitionFileTest, OptionsAreTheSpoolersOwnText) {
  // The value runs from the start of the first token to the end of the last one before a lone *.
  // The three blanks inside the media=A4 case therefore stay, while the two before the * are
  // dropped.
  struct {
    std::string text;
    std::string options;
  } const cases[] = {
      {"OPTIONS number-up=2 orientation-requested=4 sides=two-sided-long-edge\n",
       "number-up=2 orientation-requested=4 sides=two-sided-long-edge"},
      {"options\tmedia=A4   sides=one-sided  * one page a sheet\r\n", "media=A4   sides=one-sided"},
      {"OPTIONS page-label='two words' number-up=4\n", "page-label='two words' number-up=4"},
      // A * inside a token is the spooler's, not a comment.
      {"OPTIONS page-ranges=1-2 job-name=*a*\n", "page-ranges=1-2 job-name=*a*"},
      {"OPTIONS * nothing but a comment\n", ""},
      {"OPTIONS\n", ""},
      {"OPTION number-up=2\n", ""},
      {"OPTIONSX number-up=2\n", ""},
      {" OPTIONS number-up=2\n", ""},
      // The last line wins, as for every keyword.
      {"OPTIONS number-up=2\nOPTIONS sides=one-sided\n", "sides=one-sided"},
      {"OPTIONS number-up=2\nOPTIONS\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    printer_definition = PrinterDefinition{};
    ASSERT_EQ(read(c.text), 0);
    EXPECT_EQ(printer_definition.options, c.options);
    for (const auto& [keyword, value] : all_strings(printer_definition)) {
      EXPECT_EQ(value, "") << keyword;
    }
    EXPECT_EQ(settings.destination, "PRN");
  }
}

}  // namespace

// Names must match in full, so PCL6 is not taken for PCL. They are resolved after the last line
// has been read, which is why only the final LANGUAGE line counts.
TEST_F(DefinitionFileTest, LanguageAndDocument) {
  // |out| is what the run says; empty when the file is read.
  struct {
    std::string text;
    PrinterLanguage language;
    DocumentType document;
    std::string out;
  } const cases[] = {
      {"INIT 41H\n", LANGUAGE_ESCP, DOCUMENT_STREAM, ""},
      {"LANGUAGE ESCP\n", LANGUAGE_ESCP, DOCUMENT_STREAM, ""},
      {"language pcl\n", LANGUAGE_PCL, DOCUMENT_STREAM, ""},
      {"LANGUAGE Proprinter * IBM\n", LANGUAGE_PROPRINTER, DOCUMENT_STREAM, ""},
      {"LANGUAGE TEXT\nDOCUMENT pdf\n", LANGUAGE_TEXT, DOCUMENT_PDF, ""},
      // The last line wins, as for every keyword.
      {"LANGUAGE PCL\nLANGUAGE ESCP\n", LANGUAGE_ESCP, DOCUMENT_STREAM, ""},
      {"LANGUAGE PCL6\n", LANGUAGE_ESCP, DOCUMENT_STREAM,
       "\nUnknown printer language PCL6 in printer definition file\n"},
      {"LANGUAGE ESC/P\n", LANGUAGE_ESCP, DOCUMENT_STREAM,
       "\nUnknown printer language ESC/P in printer definition file\n"},
      {"DOCUMENT PS\n", LANGUAGE_ESCP, DOCUMENT_STREAM,
       "\nUnknown document type PS in printer definition file\n"},
      {"DOCUMENT PDFX\n", LANGUAGE_ESCP, DOCUMENT_STREAM,
       "\nUnknown document type PDFX in printer definition file\n"},
      // A line that names nothing is as if there were none.
      {"LANGUAGE\nDOCUMENT\n", LANGUAGE_ESCP, DOCUMENT_STREAM, ""},
  };
  for (const auto& c : cases) {
    printer_definition = PrinterDefinition{};
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Both captures are ended before anything is checked, so that failure messages are not
    // swallowed by them.
    const int status = read(c.text);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.out.empty() ? 0 : 4) << c.text;
    EXPECT_EQ(out, c.out) << c.text;
    if (c.out.empty()) {
      EXPECT_EQ(printer_definition.language, c.language) << c.text;
      EXPECT_EQ(printer_definition.document, c.document) << c.text;
      EXPECT_EQ(err, "") << c.text;
    } else {
      // Searching backwards from position 0 can only match at the start, so this asks whether the
      // reason begins with the prefix.
      EXPECT_EQ(err.rfind("vesk: ", 0), 0u) << c.text << err;
    }
  }
}

// AUTO only sets a flag while the remaining lines are still read. At the end the record is
// replaced by an empty one and the names are never resolved, so PCL6 goes unreported; the
// destination survives because it is kept in settings.
TEST_F(DefinitionFileTest, ChooserKeepsOnlyItsDestination) {
  // Wherever AUTO stands, the strings and names beside it are not the
  // chooser's to give; an unknown language there is no error.
  for (const std::string text :
       {"INIT 41H\nAUTO\nDestination out.prn\nLANGUAGE PCL6\nCODEPAGE CP437\n",
        "Destination out.prn\nINIT 41H\nauto\n"}) {
    printer_definition = PrinterDefinition{};
    settings.destination = "PRN";
    EXPECT_EQ(read(text), 0) << text;
    EXPECT_TRUE(printer_definition.chooser) << text;
    EXPECT_EQ(printer_definition.init, "") << text;
    EXPECT_EQ(printer_definition.code_page, "") << text;
    EXPECT_EQ(settings.destination, "out.prn") << text;
  }
  // AUTO is a whole word: AUTOMATIC names no keyword.
  printer_definition = PrinterDefinition{};
  EXPECT_EQ(read("AUTOMATIC\nINIT 41H\n"), 0);
  EXPECT_FALSE(printer_definition.chooser);
  EXPECT_EQ(printer_definition.init, "A");
}

TEST_F(DefinitionFileTest, ChosenDefinitionNamesNoDestination) {
  std::ofstream(area_.root / "work" / "chosen.def", std::ios::binary)
      << "INIT 41H\nAUTO\nDestination elsewhere.prn\nLANGUAGE PCL\n";
  settings.destination = "PRN";
  // Stands for the state after a chooser was read; read_chosen_definition must clear it, and the
  // AUTO line in the chosen file must not set it again.
  printer_definition.chooser = true;
  EXPECT_EQ(read_chosen_definition("chosen.def"), 0);
  EXPECT_FALSE(printer_definition.chooser);
  EXPECT_EQ(printer_definition.init, "A");
  EXPECT_EQ(printer_definition.language, LANGUAGE_PCL);
  EXPECT_EQ(settings.destination, "PRN");

  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(read_chosen_definition("missing.def"), 4);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "\nPrinter definition file missing.def could not be opened\n");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "vesk: missing.def: No such file or directory\n");
}
