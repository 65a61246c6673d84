#include "base/progress_count.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One prefix serves a run of counts, up and down across ten thousands, as
// the counts of a run come.
TEST(ProgressCount, FiveDigitsAtLeastAndABlankForALaterCount) {
  struct Case {
    uint32_t value;
    bool later;
    const char* text;
  } const cases[] = {
      {0, false, "\r00000\r"},
      {7, true, "\r00007 \r"},
      {9999, true, "\r09999 \r"},
      {10000, true, "\r10000 \r"},
      {123456, false, "\r123456\r"},
      {99999, true, "\r99999 \r"},
      {100000, true, "\r100000 \r"},
      {1234567890, true, "\r1234567890 \r"},
      {4294967295u, true, "\r4294967295 \r"},
      {42, false, "\r00042\r"},
  };
  CountPrefix prefix;
  for (const Case& c : cases) {
    char text[kCountText];
    const size_t length = format_count(text, c.value, c.later, prefix);
    EXPECT_EQ(std::string(text, length), c.text) << c.value;
  }
}

}  // namespace
