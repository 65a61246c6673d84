// The shipped printer definitions in printers/ hold the commands of the
// makers' command references, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printer/printer_definition.h"
#include "settings/settings.h"

namespace {

// Kept apart from the text that follows because a hex escape takes in the hex digits after it:
// "\x1bE" would be read as the single value 1BE, while kEsc + "E" is the two bytes 1B 45.
const std::string kEsc = "\x1b";

// Loads one file of printers/ through the globals: read_printer_definition takes its path from
// settings and fills printer_definition. Both are reset first, so no value left by an earlier
// definition can pass for one of this file. The result is a copy, which a later call leaves alone.
// ASSERT_EQ cannot be used in a function that returns a value, so after a failed read the caller
// still goes on.
PrinterDefinition read_shipped(const std::string& name) {
  settings = Settings{};
  printer_definition = PrinterDefinition{};
  settings.definition_path = std::string(VESK_SOURCE_DIR) + "/printers/" + name;
  EXPECT_EQ(read_printer_definition(), 0) << settings.definition_path;
  return printer_definition;
}

// One row of a test table. The field is given as a pointer to member, so a single loop can compare
// different strings of a definition, and |what| labels the row in the failure message.
struct Expected {
  const char* what;
  std::string PrinterDefinition::*member;
  std::string bytes;
};

void expect_strings(const PrinterDefinition& d, const std::vector<Expected>& table) {
  for (const Expected& e : table) EXPECT_EQ(d.*(e.member), e.bytes) << e.what;
}

using PD = PrinterDefinition;

TEST(ShippedDefinitions, EscP24Pin) {
  PrinterDefinition d = read_shipped("escp.def");
  // Reset first, and the PC character table for the codes 128-255.
  EXPECT_EQ(d.init.substr(0, 2), kEsc + "@");
  // Only the reset has a fixed place; the table command is looked for anywhere in init. It has to
  // come after ESC @, which would undo it.
  EXPECT_NE(d.init.find(kEsc + "t1"), std::string::npos);
  // 17 and 20 cpi are built from two commands, 10 or 12 cpi followed by the condensed byte, so 17
  // cpi is ESC P 0F.
  expect_strings(d, {{"reset after a file", &PD::restore, kEsc + "@"},
                     {"bold", &PD::bold_on, kEsc + "E"},
                     {"bold off", &PD::bold_off, kEsc + "F"},
                     {"double strike", &PD::double_strike_on, kEsc + "G"},
                     {"double strike off", &PD::double_strike_off, kEsc + "H"},
                     {"underline", &PD::underscore_on, kEsc + "-1"},
                     {"underline off", &PD::underscore_off, kEsc + "-0"},
                     {"italic", &PD::italic_on, kEsc + "4"},
                     {"italic off", &PD::italic_off, kEsc + "5"},
                     {"condensed", &PD::compressed_on, "\x0f"},
                     {"condensed off", &PD::compressed_off, "\x12"},
                     {"10 cpi", &PD::cpi_10, kEsc + "P"},
                     {"12 cpi", &PD::cpi_12, kEsc + "M"},
                     {"15 cpi", &PD::cpi_15, kEsc + "g"},
                     {"17 cpi", &PD::cpi_17, kEsc + "P\x0f"},
                     {"20 cpi", &PD::cpi_20, kEsc + "M\x0f"},
                     {"6 lpi", &PD::lpi_6, kEsc + "2"},
                     {"8 lpi", &PD::lpi_8, kEsc + "0"},
                     {"NLQ", &PD::nlq, kEsc + "x1"},
                     {"draft", &PD::draft, kEsc + "x0"}});
  EXPECT_FALSE(d.highlight_on.empty());
  for (int font = 1; font <= 9; ++font) {
    // The font goes out as a binary byte, not a digit: FONT3 is held in font[2] and ends in the
    // byte 03, not in '3' (33 hex).
    EXPECT_EQ(d.font[font - 1], kEsc + "k" + static_cast<char>(font)) << "FONT" << font;
  }
}

TEST(ShippedDefinitions, EscP9Pin) {
  PrinterDefinition d = read_shipped("escp9.def");
  EXPECT_EQ(d.init.substr(0, 2), kEsc + "@");
  EXPECT_NE(d.init.find(kEsc + "t1"), std::string::npos);
  // cpi_15 has to be empty, so that a pitch of 15 adds nothing to the set-up instead of the ESC g
  // that escp.def holds.
  expect_strings(d, {{"bold", &PD::bold_on, kEsc + "E"},
                     {"double strike", &PD::double_strike_on, kEsc + "G"},
                     {"underline", &PD::underscore_on, kEsc + "-1"},
                     {"italic", &PD::italic_on, kEsc + "4"},
                     {"condensed", &PD::compressed_on, "\x0f"},
                     {"10 cpi", &PD::cpi_10, kEsc + "P"},
                     {"12 cpi", &PD::cpi_12, kEsc + "M"},
                     {"no 15 cpi on 9 pins", &PD::cpi_15, ""},
                     {"8 lpi", &PD::lpi_8, kEsc + "0"},
                     {"NLQ", &PD::nlq, kEsc + "x1"}});
  EXPECT_EQ(d.font[0], kEsc + "k\x01");
}

TEST(ShippedDefinitions, Proprinter) {
  PrinterDefinition d = read_shipped("proprinter.def");
  // A byte can mean something else here than in escp.def: 12 hex is the 10 cpi command, where
  // escp.def has it as condensed off.
  expect_strings(d, {{"bold", &PD::bold_on, kEsc + "E"},
                     {"bold off", &PD::bold_off, kEsc + "F"},
                     {"double strike", &PD::double_strike_on, kEsc + "G"},
                     {"double strike off", &PD::double_strike_off, kEsc + "H"},
                     {"italic", &PD::italic_on, kEsc + "%G"},
                     {"italic off", &PD::italic_off, kEsc + "%H"},
                     {"10 cpi", &PD::cpi_10, "\x12"},
                     {"12 cpi", &PD::cpi_12, kEsc + ":"},
                     {"8 lpi", &PD::lpi_8, kEsc + "0"},
                     {"condensed", &PD::compressed_on, "\x0f"}});
  // Character set 2: the codes 128-255 print as the PC character set.
  EXPECT_NE(d.init.find(kEsc + "6"), std::string::npos);
}

TEST(ShippedDefinitions, Pcl5) {
  PrinterDefinition d = read_shipped("pcl5.def");
  // ESC E restores the defaults, so the page command has to follow it. In that command 6d sets 6
  // lines per inch ahead of 0e and 66f, which count in lines of that spacing: 66 lines are 11
  // inches.
  EXPECT_EQ(d.init.substr(0, 2), kEsc + "E");
  // The page is the program's 66 lines: top margin 0, text length 66,
  // perforation skip off (combined in one &l command, in that order).
  EXPECT_NE(d.init.find(kEsc + "&l6d0e66f0L"), std::string::npos);
  // The number before the last letter carries the value: stroke weight 3 is bold and 0 returns to
  // medium, and 17 cpi asks for 16.67 characters per inch. Underline off is the exception, with @
  // in place of a number and letter.
  expect_strings(d, {{"reset after a file", &PD::restore, kEsc + "E"},
                     {"bold", &PD::bold_on, kEsc + "(s3B"},
                     {"bold off", &PD::bold_off, kEsc + "(s0B"},
                     {"italic", &PD::italic_on, kEsc + "(s1S"},
                     {"italic off", &PD::italic_off, kEsc + "(s0S"},
                     {"underline", &PD::underscore_on, kEsc + "&d0D"},
                     {"underline off", &PD::underscore_off, kEsc + "&d@"},
                     {"10 cpi", &PD::cpi_10, kEsc + "(s10H"},
                     {"12 cpi", &PD::cpi_12, kEsc + "(s12H"},
                     {"15 cpi", &PD::cpi_15, kEsc + "(s15H"},
                     {"17 cpi", &PD::cpi_17, kEsc + "(s16.67H"},
                     {"20 cpi", &PD::cpi_20, kEsc + "(s20H"},
                     {"6 lpi", &PD::lpi_6, kEsc + "&l6D"},
                     {"8 lpi", &PD::lpi_8, kEsc + "&l8D"}});
}

TEST(ShippedDefinitions, PlainSendsNothing) {
  PrinterDefinition d = read_shipped("plain.def");
  for (const std::string* s : {&d.init, &d.restore, &d.bold_on, &d.italic_on, &d.underscore_on,
                               &d.highlight_on, &d.compressed_on, &d.lpi_8, &d.cpi_12}) {
    EXPECT_EQ(*s, "");
  }
  // read_shipped starts from default settings, so a difference here could only come from reading
  // plain.def.
  EXPECT_EQ(settings.destination, Settings{}.destination);
}

// Every shipped definition names its language; each that selects a
// character set names it, and the plain one converts nothing.
TEST(ShippedDefinitions, LanguageAndCodePage) {
  // Language and document type are independent: both PDF definitions pair LANGUAGE_ESCP with
  // DOCUMENT_PDF.
  struct {
    const char* name;
    PrinterLanguage language;
    const char* code_page;
    DocumentType document;
  } const cases[] = {
      {"escp.def", LANGUAGE_ESCP, "CP437", DOCUMENT_STREAM},
      {"escp9.def", LANGUAGE_ESCP, "CP437", DOCUMENT_STREAM},
      {"escp-cp858.def", LANGUAGE_ESCP, "CP858", DOCUMENT_STREAM},
      {"pcl5.def", LANGUAGE_PCL, "CP437", DOCUMENT_STREAM},
      {"proprinter.def", LANGUAGE_PROPRINTER, "CP437", DOCUMENT_STREAM},
      {"plain.def", LANGUAGE_TEXT, "", DOCUMENT_STREAM},
      {"pdf.def", LANGUAGE_ESCP, "UTF-8", DOCUMENT_PDF},
      {"pdf-2up.def", LANGUAGE_ESCP, "UTF-8", DOCUMENT_PDF},
  };
  for (const auto& c : cases) {
    PrinterDefinition d = read_shipped(c.name);
    EXPECT_EQ(d.language_name.empty(), false) << c.name;
    EXPECT_EQ(d.language, c.language) << c.name;
    EXPECT_EQ(d.code_page, c.code_page) << c.name;
    EXPECT_EQ(d.document, c.document) << c.name;
  }
}

// pdf-2up.def is pdf.def with the spooler's options for two pages a sheet,
// landscape, both sides; every other line of the two is the same.
TEST(ShippedDefinitions, PdfTwoUpIsPdfWithTheSpoolersOptions) {
  PrinterDefinition pdf = read_shipped("pdf.def");
  PrinterDefinition two_up = read_shipped("pdf-2up.def");
  EXPECT_EQ(pdf.options, "");
  EXPECT_EQ(two_up.options, "number-up=2 orientation-requested=4 sides=two-sided-long-edge");
  // options is left out because it is meant to differ. A string field added to PrinterDefinition
  // is compared only once it is listed here; language and document are checked for both files in
  // LanguageAndCodePage.
  for (std::string PD::*member : {&PD::init,
                                  &PD::restore,
                                  &PD::double_strike_on,
                                  &PD::double_strike_off,
                                  &PD::compressed_on,
                                  &PD::compressed_off,
                                  &PD::cpi_10,
                                  &PD::cpi_12,
                                  &PD::cpi_15,
                                  &PD::cpi_17,
                                  &PD::cpi_20,
                                  &PD::lpi_6,
                                  &PD::lpi_8,
                                  &PD::bold_on,
                                  &PD::bold_off,
                                  &PD::italic_on,
                                  &PD::italic_off,
                                  &PD::underscore_on,
                                  &PD::underscore_off,
                                  &PD::highlight_on,
                                  &PD::highlight_off,
                                  &PD::nlq,
                                  &PD::draft,
                                  &PD::code_page,
                                  &PD::language_name,
                                  &PD::document_name}) {
    EXPECT_EQ(two_up.*member, pdf.*member);
  }
  // font holds several strings, which the std::string member pointers above cannot name, so it is
  // compared whole.
  EXPECT_EQ(two_up.font, pdf.font);
}

}  // namespace
