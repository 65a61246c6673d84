#include "format/page_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "format/format_test_support.h"
#include "settings/settings.h"
#include "settings/switches.h"

namespace {

class PageGeometryTest : public testing::Test {
 protected:
  void SetUp() override { format_test::reset_run_records("11i", ".333i", ".5i", "8i"); }

  static std::string map_with(uint8_t run_flags) {
    settings.run_flags = run_flags;
    return make_page_map();
  }

  std::string header, footer, map;
  void build(const std::string& name, const std::string& date,
             ColumnRule rule = ColumnRule::kBytes) {
    build_page_geometry(name, date, header, footer, map, rule);
  }
};

TEST_F(PageGeometryTest, TabWidthIsTruncatedBeforeTheInchesAndZeroBecomesEight) {
  struct Case {
    const char* text;
    int pitch;
    int16_t expected;
  } cases[] = {
      {"8", 10, 8},           {"0", 10, 8},         {"1.5i", 10, 10},     {".5i", 10, 8},
      {"4.9", 10, 4},         {"2I", 12, 24},       {"", 10, 8},          {"-3", 10, -3},
      {"99999", 10, 32767},   {"1e9i", 10, 32767},  {"-1e9", 10, -32768}, {"9e99i", 10, 32767},
      {"-9e99i", 17, -32768}, {"4000i", 10, 32767}, {"-3i", 10, -30},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tab_width_columns(c.text, c.pitch), c.expected) << c.text;
  }
}

TEST_F(PageGeometryTest, DefaultsGiveTheDocumentedCountsAndStops) {
  make_page_map();
  EXPECT_DOUBLE_EQ(page_geometry.page_lines, 66.0);
  EXPECT_DOUBLE_EQ(page_geometry.top_lines, 1.998);
  EXPECT_DOUBLE_EQ(page_geometry.bottom_lines, 3.0);
  EXPECT_DOUBLE_EQ(page_geometry.line_columns, 80.0);
  EXPECT_DOUBLE_EQ(page_geometry.left_columns, 0.0);
  EXPECT_EQ(page_geometry.tab_columns, 8);
  std::string expected(256, '.');
  for (int stop = 0; stop <= 72; stop += 8) expected[stop] = '!';
  EXPECT_EQ(std::string(page_geometry.ruler.begin(), page_geometry.ruler.end()), expected);
}

TEST_F(PageGeometryTest, StopsBeyondTheRulerAreDroppedAndNegativeWidthsHaveNone) {
  settings.line_length = "1000";
  make_page_map();
  std::string expected(256, '.');
  for (int stop = 0; stop < 256; stop += 8) expected[stop] = '!';
  EXPECT_EQ(std::string(page_geometry.ruler.begin(), page_geometry.ruler.end()), expected);

  settings.tab_width = "-4";
  make_page_map();
  EXPECT_EQ(std::string(page_geometry.ruler.begin(), page_geometry.ruler.end()),
            std::string(256, '.'));
}

// A measurement switch keeps its whole text, so that the length is the one
// typed: /PL:11.69i is an A4 page, not 11 lines; the 16-bit hold applies to
// the converted value.
TEST_F(PageGeometryTest, SwitchedMeasurementsGiveTheLengthTyped) {
  struct Case {
    std::vector<std::string> switches;
    double page_lines;
    size_t body_lines;
    double left_columns;
    int16_t tab_columns;
  } cases[] = {
      {{"/PL:11.69i"}, 70.14, 66, 0.0, 8},
      {{"/PL:11.25i", "/TM:0", "/BM:0"}, 67.5, 67, 0.0, 8},
      {{"/PL:66.25", "/TM:0.0000", "/BM:0.500i"}, 66.25, 63, 0.0, 8},
      {{"/TL:00000004"}, 66.0, 62, 0.0, 4},
      {{"/LM:0.750i"}, 66.0, 62, 7.5, 8},
      {{"/PL:100000000i", "/TM:0", "/BM:0"}, 32767.0, 32767, 0.0, 8},
      // Five characters or fewer read as before.
      {{"/PL:11.5i", "/LM:1.5i", "/TL:4"}, 69.0, 65, 15.0, 4},
  };
  for (const Case& c : cases) {
    format_test::reset_run_records("11i", ".333i", ".5i", "8i");
    std::string typed;
    for (const std::string& text : c.switches) {
      EXPECT_EQ(parse_switch(text), 0) << text;
      typed += text + " ";
    }
    SCOPED_TRACE(typed);
    const std::string map = make_page_map();
    EXPECT_NEAR(page_geometry.page_lines, c.page_lines, 1e-9);
    EXPECT_EQ(static_cast<size_t>(std::count(map.begin(), map.end(), kMapBody)), c.body_lines);
    EXPECT_DOUBLE_EQ(page_geometry.left_columns, c.left_columns);
    EXPECT_EQ(page_geometry.tab_columns, c.tab_columns);
  }
}

TEST_F(PageGeometryTest, MapsOfTheWorkedLayouts) {
  EXPECT_EQ(map_with(0), "T" + std::string(62, '.') + "BBB");
  EXPECT_EQ(map_with(RUN_HEADER | RUN_FOOTER), "THT" + std::string(58, '.') + "BFBBB");
  EXPECT_EQ(map_with(RUN_HEADER), "THT" + std::string(60, '.') + "BBB");
  EXPECT_EQ(map_with(RUN_FOOTER), "T" + std::string(60, '.') + "BFBBB");
  settings.lines_per_inch = 8;
  EXPECT_EQ(map_with(0).size(), 88u);
}

TEST_F(PageGeometryTest, HeaderRowsFollowTheTopMargin) {
  struct Case {
    const char* top;
    const char* start;
  } cases[] = {
      {"2", "THT."}, {"2.5", "TTHT."}, {"0", "THT."}, {".333i", "THT."}, {"4", "TTTTHT."},
  };
  for (const Case& c : cases) {
    settings.top_margin = c.top;
    std::string start = c.start;
    EXPECT_EQ(map_with(RUN_HEADER).substr(0, start.size()), start) << c.top;
  }
}

TEST_F(PageGeometryTest, FooterRowsPrecedeTheBottomMargin) {
  struct Case {
    const char* bottom;
    const char* end;
  } cases[] = {
      {".5i", ".BFBBB"},
      {"2", ".BFB"},
      {"0", ".BFB"},
      {"1", ".BFB"},
      {"2.5", "BFBB."}  // the margin's two rows stop short of the last line,
  };
  for (const Case& c : cases) {
    settings.bottom_margin = c.bottom;
    std::string map = map_with(RUN_FOOTER);
    std::string end = c.end;
    EXPECT_EQ(map.size(), 66u) << c.bottom;
    EXPECT_EQ(map.substr(map.size() - end.size()), end) << c.bottom;
  }
}

TEST_F(PageGeometryTest, RowsOutsideTheMapAreDropped) {
  struct Case {
    const char* page;
    const char* top;
    const char* bottom;
    uint8_t flags;
    const char* map;
  } cases[] = {
      {"2", "0", "0", RUN_HEADER | RUN_FOOTER, "FB"},  // the footer's first row is before the page
      {"2", "0", "0", RUN_HEADER, "TH"},
      {"4", "3", "0", RUN_HEADER, "TTTH"},
      {"3", "0", "9", RUN_FOOTER, "BBB"},  // both footer rows before the page
      {"-5", "1", "1", RUN_HEADER | RUN_FOOTER, ""},
      {"5", "1e99", "0", 0, "TTTTT"},
      {"5", "0", "1e99", 0, "BBBBB"},  // the margin, held to 32767 lines, covers the page
      {"5", "-3", "-3", 0, "....."},
      {"nan", "1", "1", RUN_HEADER, ""},
  };
  for (const Case& c : cases) {
    settings.page_length = c.page;
    settings.top_margin = c.top;
    settings.bottom_margin = c.bottom;
    EXPECT_EQ(map_with(c.flags), c.map) << c.page << " " << c.top << " " << c.bottom;
  }
}

TEST_F(PageGeometryTest, HeaderAloneHasDateNameAndMarker) {
  settings.run_flags = RUN_HEADER;
  build("abc.c", "16dec24 02:30:00pm");
  ASSERT_EQ(header.size(), 80u);
  std::string expected(80, ' ');
  expected.replace(0, 18, "16DEC24 02:30:00PM");
  expected.replace(40 + 4 - 2, 5, "ABC.C");
  expected[78] = '#';
  EXPECT_EQ(header, expected);
  EXPECT_EQ(footer, "");
  EXPECT_EQ(map.substr(0, 3), "THT");
}

TEST_F(PageGeometryTest, SixCharacterNameStandsInColumns41To46) {
  settings.run_flags = RUN_HEADER;
  build("name.c", "D");
  EXPECT_EQ(header.substr(41, 6), "NAME.C");
  EXPECT_EQ(header[40], ' ');
  EXPECT_EQ(header[47], ' ');
}

TEST_F(PageGeometryTest, FooterAloneHasNameLeftOfMiddleAndMarker) {
  settings.run_flags = RUN_FOOTER;
  settings.left_margin = "3";
  build("abcd", "date");
  std::string expected(80, ' ');
  expected.replace(3, 4, "DATE");
  expected.replace(40 - 2 - 4, 4, "ABCD");
  expected[78] = '#';
  EXPECT_EQ(footer, expected);
  EXPECT_EQ(header, "");
}

TEST_F(PageGeometryTest, BothSwitchesPutTheNameRightAndTheMarkerInTheFooter) {
  settings.run_flags = RUN_HEADER | RUN_FOOTER;
  build("prog.c", "date");
  std::string expected_header(80, ' ');
  expected_header.replace(0, 4, "DATE");
  expected_header.replace(74, 6, "PROG.C");
  EXPECT_EQ(header, expected_header);
  std::string expected_footer(80, ' ');
  expected_footer[44] = '#';
  EXPECT_EQ(footer, expected_footer);
}

TEST_F(PageGeometryTest, PlacementsAreClippedToTheTemplate) {
  settings.run_flags = RUN_HEADER | RUN_FOOTER;
  settings.line_length = "10";
  settings.left_margin = "7";
  build("a-very-long-name.c", "dates");
  EXPECT_EQ(header, "ONG-NAMDAT");  // the name's head falls before column 0, the date's tail past 9

  settings.run_flags = RUN_FOOTER;
  settings.line_length = "1";
  settings.left_margin = "-2";
  build("name", "xyz");
  EXPECT_EQ(footer, "Z");  // marker at -1 dropped, the date from column -2

  settings.line_length = "-5";
  build("name", "xyz");
  EXPECT_EQ(footer, "");
}

TEST_F(PageGeometryTest, HashInTheNameIsKeptInTheTemplate) {
  settings.run_flags = RUN_HEADER;
  build("a#b", "d");
  EXPECT_EQ(header.find('#'), 44u);
  EXPECT_EQ(header.rfind('#'), 78u);
}

// Under UTF-8 a name takes the display width of its characters: it stands
// where an ASCII name of as many columns does, and where another placement
// covers part of a wide character, the rest of it is a blank.
TEST_F(PageGeometryTest, Utf8NamesTakeTheirDisplayWidth) {
  const std::string sun = "\xE6\x97\xA5";  // two columns
  const std::string e_acute = "\xC3\xA9";
  const std::string acute = "\xCC\x81";  // no column
  struct Case {
    uint8_t flags;
    std::string name;
    std::string ascii;  // an ASCII name of as many columns
  };
  const Case cases[] = {
      {RUN_HEADER, sun + sun + ".c", "abcd.c"},
      {RUN_HEADER, e_acute + "t" + e_acute + ".c", "ete.c"},
      {RUN_HEADER | RUN_FOOTER, sun + "x" + e_acute + ".c", "abxy.c"},
      {RUN_FOOTER, "e" + acute + sun + ".c", "abc.c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ascii);
    settings.run_flags = c.flags;
    build(c.ascii, "date", ColumnRule::kUtf8);
    const std::string ascii_header = header;
    const std::string ascii_footer = footer;
    build(c.name, "date", ColumnRule::kUtf8);
    std::string upper = c.ascii;
    for (char& ch : upper) ch = upper_ascii(ch);
    std::string name = c.name;
    for (char& ch : name) ch = upper_ascii(ch);
    auto swapped = [&](std::string line) {
      const size_t at = line.find(upper);
      if (at != std::string::npos) line.replace(at, upper.size(), name);
      return line;
    };
    EXPECT_EQ(header, swapped(ascii_header));
    EXPECT_EQ(footer, swapped(ascii_footer));
  }

  // The date covers the first half of a wide character at the line's start:
  // its second column is a blank.
  settings.run_flags = RUN_HEADER | RUN_FOOTER;
  settings.line_length = "6";
  settings.left_margin = "0";
  build(sun + sun + sun, "d", ColumnRule::kUtf8);
  EXPECT_EQ(header, "D " + sun + sun);
  // Counted a byte a column, the same name is cut inside its characters.
  build(sun + sun + sun, "d");
  EXPECT_EQ(header, "D" + (sun + sun).substr(1));

  // The four columns of the page number hold no part of a character, so
  // that the number takes their bytes whole.
  settings.run_flags = RUN_HEADER;
  settings.line_length = "30";  // the marker at 28, the name from 13 to 24
  build(sun + sun + sun + sun + sun + sun, "", ColumnRule::kUtf8);
  const size_t marker = header.find('#');
  ASSERT_NE(marker, std::string::npos);
  EXPECT_EQ(header.substr(marker - 4, 5), "    #");
  EXPECT_TRUE(header.substr(0, marker - 4).ends_with(sun + " ")) << header;
}

}  // namespace
