// Which bytes of a block of a file may need more than being copied, and how
// far a file's bytes stay ASCII.
#ifndef VESK_FORMAT_BYTE_BLOCKS_H_
#define VESK_FORMAT_BYTE_BLOCKS_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Sixty-four bytes at a time, for the common lines of a file: bit k of the
// mask is set where byte k of |text| is below 32 or is |watched|. Where the
// machine has 16-byte compares, four of them; elsewhere byte by byte.
constexpr size_t kBlock = 64;

inline uint64_t block_candidates_bytes(const char* text, unsigned char watched) {
  uint64_t mask = 0;
  for (size_t k = 0; k < kBlock; ++k) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    if (c < 32 || c == watched) mask |= uint64_t{1} << k;
  }
  return mask;
}

// Copies the block to |out| as well, from the same loads.
[[gnu::always_inline]] inline uint64_t copy_block_candidates(const char* text, char* out, unsigned char watched) {
#if defined(__SSE2__)
  const __m128i below = _mm_set1_epi8(31);
  const __m128i match = _mm_set1_epi8(static_cast<char>(watched));
  auto part = [&](size_t at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), bytes);
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, below), bytes);
    const __m128i flags = _mm_or_si128(control, _mm_cmpeq_epi8(bytes, match));
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(flags))) << at;
  };
  return part(0) | part(16) | part(32) | part(48);
#else
  std::memcpy(out, text, kBlock);
  return block_candidates_bytes(text, watched);
#endif
}

// How many bytes at the start of |text| are below 128, of |size|.
inline size_t ascii_length(const char* text, size_t size) {
  size_t at = 0;
#if defined(__SSE2__)
  for (; size - at >= 16; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    const int high = _mm_movemask_epi8(bytes);
    if (high != 0) return at + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(high)));
  }
#endif
  while (at < size && static_cast<unsigned char>(text[at]) < 128) ++at;
  return at;
}

#endif  // VESK_FORMAT_BYTE_BLOCKS_H_
