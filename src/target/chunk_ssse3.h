// The chunk kernel for x86-64 processors with SSSE3 and POPCNT: sorted
// as by SSE2, the written bytes packed by one shuffle per half chunk.
#ifndef CTYCONV_TARGET_CHUNK_SSSE3_H_
#define CTYCONV_TARGET_CHUNK_SSSE3_H_

#include <tmmintrin.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "target/chunk.h"
#include "target/chunk_sse2.h"

namespace chunk_ssse3 {

// For each 8-bit mask, the positions of its set bits in order: the
// shuffle that packs the written bytes of 8 to their start. 0x80 makes
// pshufb write a zero, which no one reads.
using PackOrders = std::array<std::array<std::uint8_t, 8>, 256>;

constexpr PackOrders MakePackOrders() {
  PackOrders orders{};
  for (std::size_t mask = 0; mask < orders.size(); ++mask) {
    std::size_t kept = 0;
    for (std::uint8_t bit = 0; bit < 8; ++bit) {
      if (mask >> bit & 1) orders[mask][kept++] = bit;
    }
    while (kept < 8) orders[mask][kept++] = 0x80;
  }
  return orders;
}

inline constexpr PackOrders kPackOrders = MakePackOrders();

inline __m128i PackOrder(std::uint64_t written, unsigned eighth) {
  return _mm_loadl_epi64(
      reinterpret_cast<const __m128i*>(&kPackOrders[written >> 8 * eighth & 0xFF]));
}

}  // namespace chunk_ssse3

struct Ssse3Chunk {
  static constexpr std::size_t kSize = 16;
  using Bytes = __m128i;

  static Bytes Load(const char* in) { return Sse2Chunk::Load(in); }

  static ChunkMasks Classify(Bytes bytes) { return Sse2Chunk::Classify(bytes); }

  // The halves go out as two 8-byte stores.
  [[gnu::target("ssse3,popcnt")]] static char* Write(Bytes bytes, std::uint64_t written,
                                                     char* out) {
    using namespace chunk_ssse3;
    const __m128i order = _mm_unpacklo_epi64(PackOrder(written, 0),
                                             _mm_add_epi8(PackOrder(written, 1), _mm_set1_epi8(8)));
    const __m128i packed = _mm_shuffle_epi8(chunk_sse2::SemicolonsAsCommas(bytes), order);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
    out += std::popcount(written & 0xFF);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_unpackhi_epi64(packed, packed));
    return out + std::popcount(written >> 8);
  }

  [[gnu::target("popcnt")]] static unsigned Count(std::uint64_t mask) {
    return static_cast<unsigned>(std::popcount(mask));
  }

  static std::uint64_t PrefixXor(std::uint64_t mask) { return Sse2Chunk::PrefixXor(mask); }
};

#endif  // CTYCONV_TARGET_CHUNK_SSSE3_H_
