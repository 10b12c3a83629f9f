// The chunk kernel for every x86-64 processor: SSE2 sorts 16 bytes at
// once; the written bytes go out run by run.
#ifndef CTYCONV_KERNELS_CHUNK_SSE2_H_
#define CTYCONV_KERNELS_CHUNK_SSE2_H_

#include <emmintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernels/chunk.h"
#include "kernels/chunk_portable.h"

namespace chunk_sse2 {

// 0xFF in each byte that lies in [low, high]: the unsigned range test
// done with the signed compare that SSE2 has.
inline __m128i InRange(__m128i bytes, char low, char high) {
  const auto bias = static_cast<char>(0x80 - low);
  const auto limit = static_cast<char>(0x80 + (high - low + 1));
  return _mm_cmplt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(bias)), _mm_set1_epi8(limit));
}

inline __m128i Equal(__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); }

inline std::uint64_t Mask(__m128i bytes) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(bytes));
}

// ";" (0x3B) less 0x0F is ",".
inline __m128i SemicolonsAsCommas(__m128i bytes) {
  return _mm_sub_epi8(bytes, _mm_and_si128(Equal(bytes, ';'), _mm_set1_epi8(0x0F)));
}

}  // namespace chunk_sse2

struct Sse2Chunk {
  static constexpr std::size_t kSize = 16;
  using Bytes = __m128i;

  static Bytes Load(const char* in) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  }

  static ChunkMasks Classify(Bytes bytes) {
    using namespace chunk_sse2;
    const __m128i commas = Equal(bytes, ',');
    const __m128i kept =
        _mm_or_si128(_mm_or_si128(InRange(bytes, '/', '9'), InRange(bytes, 'A', 'Z')), commas);
    const __m128i tildes = Equal(bytes, '~');
    // 0x20 set makes "[" of "{" and "]" of "}", and of no other byte.
    const __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
    const __m128i openers =
        _mm_or_si128(_mm_or_si128(Equal(bytes, '('), Equal(bytes, '<')), Equal(folded, '{'));
    const __m128i closers =
        _mm_or_si128(_mm_or_si128(Equal(bytes, ')'), Equal(bytes, '>')), Equal(folded, '}'));
    return {Mask(kept), Mask(commas), Mask(Equal(bytes, ';')), Mask(_mm_or_si128(openers, tildes)),
            Mask(_mm_or_si128(closers, tildes))};
  }

  // Each run is moved as a whole chunk and `out` only advances by its
  // length.
  static char* Write(Bytes bytes, std::uint64_t written, std::uint64_t /*semicolons*/, char* out) {
    char chunk[2 * kSize];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chunk), chunk_sse2::SemicolonsAsCommas(bytes));
    while (written != 0) {
      const auto start = static_cast<unsigned>(std::countr_zero(written));
      const std::uint64_t after_run = written + (written & (0 - written));
      const auto end = static_cast<unsigned>(std::countr_zero(after_run));
      std::memcpy(out, chunk + start, kSize);
      out += end - start;
      written &= after_run;
    }
    return out;
  }

  // SSE2 has nothing better for the masks than the portable arithmetic.
  static unsigned Count(std::uint64_t mask) { return chunk_portable::Popcount(mask); }

  static std::uint64_t PrefixXor(std::uint64_t mask) {
    for (std::size_t shift = 1; shift < 2 * kSize; shift *= 2) mask ^= mask << shift;
    return mask;
  }
};

#endif  // CTYCONV_KERNELS_CHUNK_SSE2_H_
