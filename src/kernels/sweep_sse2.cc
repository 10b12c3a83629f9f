// The SSE2 level's block sweep: the bit maps 16 bytes at a time, and the
// digest four lanes at a time. SSE2 multiplies only two 32-bit words
// at once, into 64 bits, so each four products take two multiplies.
#include <emmintrin.h>

#include "kernels/block_sweep.h"

namespace {

// DigestMix on each of the four lanes.
__m128i Mix(__m128i lanes, __m128i words) {
  const __m128i factor = _mm_set1_epi32(static_cast<int>(kDigestFactor));
  const __m128i x = _mm_xor_si128(lanes, words);
  const __m128i even = _mm_mul_epu32(x, factor);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(x, 32), factor);
  const __m128i product = _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                             _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
  // The rotation by 16 swaps each lane's halves.
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(product, _MM_SHUFFLE(2, 3, 0, 1)),
                             _MM_SHUFFLE(2, 3, 0, 1));
}

}  // namespace

SweptBlock SweepBlockSse2(const char* data, std::size_t size, std::uint64_t* line_ends,
                          DigestWord* lanes) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i ctrl_z = _mm_set1_epi8('\x1a');
  __m128i mixed[kDigestLanes / 4] = {};
  if (lanes != nullptr) {
    for (std::size_t i = 0; i < kDigestLanes / 4; ++i)
      mixed[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes + 4 * i));
  }
  SweptBlock swept{size, 0};
  for (std::size_t base = 0;; base += kSweepGroup) {
    const char* group = data + base;
    __m128i bytes[kSweepGroup / 16];
    std::uint64_t ends = 0;
    std::uint64_t stops = 0;
    for (std::size_t i = 0; i < kSweepGroup / 16; ++i) {
      bytes[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group + 16 * i));
      const __m128i end = _mm_or_si128(_mm_cmpeq_epi8(bytes[i], cr), _mm_cmpeq_epi8(bytes[i], lf));
      ends |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(end))} << 16 * i;
      stops |= std::uint64_t{static_cast<std::uint32_t>(
                   _mm_movemask_epi8(_mm_cmpeq_epi8(bytes[i], ctrl_z)))}
               << 16 * i;
    }
    const std::size_t in_data = size - base;
    if (in_data < kSweepGroup) stops &= (std::uint64_t{1} << in_data) - 1;
    line_ends[base / kSweepGroup] = ends;
    if (stops != 0) {
      swept.Cut = base + static_cast<std::size_t>(std::countr_zero(stops));
      break;
    }
    if (in_data < kSweepGroup) break;
    if (lanes != nullptr) {
      for (std::size_t i = 0; i < kDigestLanes / 4; ++i) mixed[i] = Mix(mixed[i], bytes[i]);
      swept.Digested += kSweepGroup;
    }
  }
  if (lanes != nullptr) {
    for (std::size_t i = 0; i < kDigestLanes / 4; ++i)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes + 4 * i), mixed[i]);
  }
  return swept;
}
