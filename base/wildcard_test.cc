/*
 * Runs tables of pattern, text and expected result through the two matchers: wildcard_match with
 * bracket sets on, and file_pattern_matches, which leaves them off and adds the rule for a ".*"
 * ending.
 */
#include "base/wildcard.h"

#include <gtest/gtest.h>

namespace {

TEST(ModelPattern, MatchesWholeInAnyCase) {
  struct {
    const char* pattern;
    const char* text;
    bool matches;
  } const cases[] = {
      {"EPSON LQ-*", "Epson LQ-590", true},
      {"EPSON LQ-*", "Epson LQ", false},
      {"EPSON LQ-*", "My EPSON LQ-590", false},
      {"*LaserJet*", "HP LaserJet Series PCL 4/5", true},
      {"*LaserJet*", "HP Laser Jet", false},
      {"EPSON L[0-9]*", "EPSON L3150 Series", true},
      {"EPSON L[0-9]*", "Epson LQ-590", false},
      {"EPSON L[0-9]*", "EPSON L", false},
      {"[a-c]x", "Bx", true},
      {"[a-c]x", "dx", false},
      {"a[b", "a[b", true},
      {"?-Pin", "9-Pin", true},
      {"?-Pin", "24-Pin", false},
      {"*24-Pin Series", "Epson 24-Pin Series", true},
      {"*a*b*c", "xaxxbxxc", true},
      {"*a*b*c", "xaxxbxxcx", false},
      {"*", "", true},
      {"", "", true},
      {"", "x", false},
  };
  for (const auto& c : cases) {
    // The sets must be asked for: by default "[a-c]x" would match only its own brackets, and "Bx"
    // would fail.
    EXPECT_EQ(wildcard_match(c.pattern, c.text, BracketSets::kSets), c.matches)
        << c.pattern << " / " << c.text;
  }
}

// File names know no sets: a bracket is an ordinary character.
TEST(FilePattern, BracketsAreOrdinaryAndDotStarTakesNamesWithoutADot) {
  // "read*.*" misses "README" at first for want of a dot, then matches as "read*"; "*." does not
  // end in ".*", so it gets no second try and still needs a dot.
  struct {
    const char* pattern;
    const char* name;
    bool matches;
  } const cases[] = {
      {"*.C", "main.c", true},    {"m??n.c", "MAIN.C", true},  {"m?n.c", "main.c", false},
      {"a[1].c", "a[1].c", true}, {"a[0-9].c", "a1.c", false}, {"*.*", "README", true},
      {"*.*", "a.b.c", true},     {"read*.*", "README", true}, {"read*.*", "NOTES", false},
      {"*.c", "README", false},   {"*.", "README", false},     {"*", ".hidden", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(file_pattern_matches(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
  }
}

}  // namespace
