#include "format/byte_blocks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>

// The block is copied whole, and its mask flags the bytes that a look at
// each byte flags: those below 32 and the watched one, and neither 32 nor
// the bytes above 127.
TEST(ByteBlocksTest, MaskFlagsTheBytesALookAtEachByteFlags) {
  // Bytes around each edge the compares have.
  const unsigned char edges[] = {0,  1,   9,   10,   13,   25,   30,   31,  32,
                                 33, '*', '/', 0x7f, 0x80, 0x9f, 0xe0, 0xff};
  std::mt19937 random(12);
  std::array<char, 2 * kBlock> text{};
  for (int round = 0; round < 2000; ++round) {
    for (char& c : text) {
      c = static_cast<char>(round % 2 == 0 ? edges[random() % sizeof(edges)] : random() % 256);
    }
    for (unsigned char watched : {'\0', '/', '*'}) {
      for (size_t start : {size_t{0}, size_t{1}, size_t{15}, kBlock - 1}) {
        const uint64_t expected = block_candidates_bytes(text.data() + start, watched);
        std::array<char, kBlock> copy{};
        ASSERT_EQ(copy_block_candidates(text.data() + start, copy.data(), watched), expected)
            << "round " << round << " start " << start << " watched " << int{watched};
        ASSERT_EQ(std::string(copy.data(), kBlock), std::string(text.data() + start, kBlock));
      }
    }
  }
  // Each byte at each place of a block.
  for (size_t place = 0; place < kBlock; ++place) {
    for (int byte = 0; byte < 256; ++byte) {
      text.fill('a');
      text[place] = static_cast<char>(byte);
      const bool flagged = byte < 32 || byte == '/';
      std::array<char, kBlock> copy{};
      EXPECT_EQ(copy_block_candidates(text.data(), copy.data(), '/'),
                flagged ? uint64_t{1} << place : 0u)
          << "byte " << byte << " at " << place;
    }
  }
}

// The ASCII length stops at the first byte above 127, wherever it stands,
// and at the end given.
TEST(ByteBlocksTest, AsciiLengthStopsAtTheFirstHighByte) {
  std::array<char, 70> text{};
  for (size_t size = 0; size <= text.size(); ++size) {
    text.fill('a');
    EXPECT_EQ(ascii_length(text.data(), size), size);
    for (size_t place = 0; place < size; ++place) {
      for (int byte : {0x7f, 0x80, 0xc3, 0xff}) {
        text.fill(0x7f);
        text[place] = static_cast<char>(byte);
        EXPECT_EQ(ascii_length(text.data(), size), byte < 128 ? size : place)
            << "byte " << byte << " at " << place << " of " << size;
      }
    }
  }
}
