#include "output/destination.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "test_support/memory_destination.h"

namespace {

// The buffer grows with the output instead of being handed on early: the
// destination still gets full buffers of 256 KiB, then the rest at the flush,
// with every line feed as carriage return + line feed.
TEST(PrinterStream, HandsOnFullBuffersAndTheRestAtTheFlush) {
  MemoryOutput output;
  const std::vector<std::string>& writes = output.writes;
  PrinterStream stream;
  attach_destination(stream, std::make_unique<MemoryDestination>(output));
  const std::string line = std::string(98, 'x') + "\n";  // 100 bytes on the way out
  std::string expected;
  for (int i = 0; i < 300; ++i) {  // 30,000 bytes: more than a small first buffer
    write_text(stream, line);
    expected += std::string(98, 'x') + "\r\n";
  }
  EXPECT_TRUE(writes.empty());
  for (int i = 0; i < 3000; ++i) {
    write_plain(stream, "ab", 2);
    write_blanks(stream, 97);
    write_line_end(stream);
    expected += "ab" + std::string(97, ' ') + "\r\n";
  }
  ASSERT_TRUE(flush_destination(stream));
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].size(), 256u * 1024u);
  EXPECT_EQ(writes[0] + writes[1], expected);
  EXPECT_EQ(output.flushes, 1);
  EXPECT_TRUE(close_destination(stream));
  EXPECT_TRUE(output.finished);
}

}  // namespace
