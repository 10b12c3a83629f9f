// Every x86-64 processor has SSE2: the bit maps 16 bytes at a time, the
// digest a word at a time.
#include <emmintrin.h>

#include "countryfile/block_sweep.h"

SweptBlock SweepBlockSse2(const char* data, std::size_t size, std::uint64_t* line_ends,
                          std::uint64_t* lanes) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i ctrl_z = _mm_set1_epi8('\x1a');
  std::size_t digested = 0;
  // The loop leaves at a Ctrl-Z or at the first group that is not whole. With a size of 128 that
  // is a third group without any data, so line_ends needs size / 64 + 1 words.
  for (std::size_t base = 0;; base += kSweepGroup) {
    const char* group = data + base;
    std::uint64_t ends = 0;
    std::uint64_t stops = 0;
    for (unsigned i = 0; i < kSweepGroup; i += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group + i));
      const __m128i end = _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf));
      ends |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(end))} << i;
      stops |= std::uint64_t{static_cast<std::uint32_t>(
                   _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, ctrl_z)))}
               << i;
    }
    const std::size_t in_data = size - base;
    // Bytes past the end must not count as a Ctrl-Z: with 36 bytes left the mask keeps bits 0 to
    // 35. A whole group skips this, since a shift by 64 is undefined.
    if (in_data < kSweepGroup) stops &= (std::uint64_t{1} << in_data) - 1;
    line_ends[base / kSweepGroup] = ends;
    // Leaves before the mixing, so the group with the Ctrl-Z stays out of the digest.
    if (stops != 0) return {base + static_cast<std::size_t>(std::countr_zero(stops)), digested};
    if (in_data < kSweepGroup) return {size, digested};
    if (lanes != nullptr) {
      for (std::size_t i = 0; i < kSweepGroup / 8; ++i) {
        std::uint64_t& lane = lanes[i % kDigestLanes];
        lane = DigestMix(lane, LoadWord(group + 8 * i));
      }
      digested += kSweepGroup;
    }
  }
}
