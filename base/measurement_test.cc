#include "base/measurement.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Measurement, ReadsTheLeadingNumberAndOnlyTheLastCharacterMeansInches) {
  struct Case {
    std::string text;
    int per_inch;
    double expected;
  } cases[] = {
      {"11i", 6, 66.0},
      {"11I", 8, 88.0},
      {"66", 8, 66.0},
      {"11in", 6, 11.0},
      {".333i", 6, 1.998},
      {"", 6, 0.0},
      {"abc", 6, 0.0},
      {"  -2.5e1", 6, -25.0},
      {"8i", 12, 96.0},
      {"i", 6, 0.0},
      {"1.5x", 6, 1.5},
      // Read as a C string: the last character before a zero byte decides.
      {std::string("2i\0x", 4), 6, 12.0},
      {std::string("2\0i", 3), 6, 2.0},
      // Held within the 16-bit range after the conversion, fraction kept inside it.
      {"9e99", 6, 32767.0},
      {"inf", 6, 32767.0},
      {"1e308i", 6, 32767.0},
      {"-1e99", 6, -32768.0},
      {"-infi", 6, -32768.0},
      {"5461.5i", 6, 32767.0},
      {"32766.5", 6, 32766.5},
      {"-5461.25i", 6, -32767.5},
      {"32767.5", 6, 32767.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(measurement_value(c.text, c.per_inch), c.expected) << c.text;
  }
}

// The preview's paper follows the printed page: inches as typed where the
// page holds them, the held value where it does not.
TEST(Measurement, InchesAreTheHeldValueOverTheUnitsPerInch) {
  struct Case {
    std::string text;
    int per_inch;
    double expected;
  } cases[] = {
      {"11i", 6, 11.0},
      {"11.69i", 6, 11.69},
      {"0.3333i", 8, 0.3333},
      {"66", 6, 11.0},
      {"132", 10, 13.2},
      {"", 6, 0.0},
      {"11in", 6, 11.0 / 6},
      // Lines or columns beyond the 16-bit range are as many inches as the
      // held value makes.
      {"99999", 10, 3276.7},
      {"8i", 32767, 1.0},
      {"-9e99i", 8, -4096.0},
      // Nothing to divide by: the number as read.
      {"66", 0, 66.0},
      {"8i", 0, 8.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(measurement_inches(c.text, c.per_inch), c.expected) << c.text;
  }
  // Inches typed come back without a change of the last digit.
  EXPECT_EQ(measurement_inches("11.69i", 6), 11.69);
  EXPECT_EQ(measurement_inches("0.1i", 3), 0.1);
}

}  // namespace
