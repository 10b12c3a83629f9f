// With AVX2 a group is two loads: the bit maps come from compares, and
// the 16 digest lanes are two registers, so a group is mixed in with two
// multiplies. A block almost never holds a Ctrl-Z, so the loop only
// gathers whether it saw one; when it did, the block is swept again
// group by group to the first.
#include <immintrin.h>

#include "kernels/block_sweep.h"
#include "kernels/level_avx2.h"

namespace {

[[CTYCONV_AVX2]] inline __m256i Load(const void* in) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(in));
}

[[CTYCONV_AVX2]] inline std::uint32_t Mask(__m256i bytes) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
}

// DigestMix on each of the eight lanes; the rotation by 16 swaps each
// lane's halves.
[[CTYCONV_AVX2]] inline __m256i Mix(__m256i lanes, __m256i words) {
  const __m256i factor = _mm256_set1_epi32(static_cast<int>(kDigestFactor));
  const __m256i halves_swapped =
      _mm256_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13, 2, 3, 0, 1, 6, 7, 4, 5,
                       10, 11, 8, 9, 14, 15, 12, 13);
  return _mm256_shuffle_epi8(_mm256_mullo_epi32(_mm256_xor_si256(lanes, words), factor),
                             halves_swapped);
}

// 0xFF where a byte is CR or LF: a byte looks itself up by its low four
// bits in a table that holds CR and LF at theirs and 0x80, which no byte
// below 0x80 equals, elsewhere; bytes from 0x80 up look up 0.
[[CTYCONV_AVX2]] inline __m256i LineEndBytes(__m256i bytes) {
  const __m256i kTable =
      _mm256_setr_epi8(-128, -128, -128, -128, -128, -128, -128, -128, -128, -128, '\n', -128, -128,
                       '\r', -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128,
                       '\n', -128, -128, '\r', -128, -128);
  return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(kTable, bytes), bytes);
}

// The line-end bits of the group of `low` and `high`, stored as the two
// halves of the group's word (x86 is little-endian), which saves putting
// them together.
[[CTYCONV_AVX2]] inline void StoreLineEnds(std::uint64_t* word, __m256i low, __m256i high) {
  const std::uint32_t low_bits = Mask(LineEndBytes(low));
  const std::uint32_t high_bits = Mask(LineEndBytes(high));
  char* const bytes = reinterpret_cast<char*>(word);
  std::memcpy(bytes, &low_bits, sizeof low_bits);
  std::memcpy(bytes + sizeof low_bits, &high_bits, sizeof high_bits);
}

[[CTYCONV_AVX2]] inline std::uint64_t Stops(__m256i low, __m256i high) {
  const __m256i ctrl_z = _mm256_set1_epi8('\x1a');
  return Mask(_mm256_cmpeq_epi8(low, ctrl_z)) | std::uint64_t{Mask(_mm256_cmpeq_epi8(high, ctrl_z))}
                                                    << 32;
}

// The group that holds the end of the data, which may hold a Ctrl-Z
// only in the bytes that count.
[[CTYCONV_AVX2]] inline std::size_t CutInLastGroup(const char* data, std::size_t size,
                                                   std::size_t base, std::uint64_t* line_ends) {
  const __m256i low = Load(data + base);
  const __m256i high = Load(data + base + 32);
  StoreLineEnds(line_ends + base / kSweepGroup, low, high);
  const std::uint64_t stops = Stops(low, high) & ((std::uint64_t{1} << (size - base)) - 1);
  return stops != 0 ? base + static_cast<std::size_t>(std::countr_zero(stops)) : size;
}

// The block that holds a Ctrl-Z, group by group to the first.
template <bool kDigest>
[[CTYCONV_AVX2]] SweptBlock SweepToStop(const char* data, std::size_t size,
                                        std::uint64_t* line_ends, DigestWord* lanes) {
  __m256i mixed_low = kDigest ? Load(lanes) : __m256i{};
  __m256i mixed_high = kDigest ? Load(lanes + 8) : __m256i{};
  const std::size_t whole = size / kSweepGroup * kSweepGroup;
  SweptBlock swept{size, whole};
  std::size_t base = 0;
  for (; base < whole; base += kSweepGroup) {
    const __m256i low = Load(data + base);
    const __m256i high = Load(data + base + 32);
    StoreLineEnds(line_ends + base / kSweepGroup, low, high);
    const std::uint64_t stops = Stops(low, high);
    if (stops != 0) {
      swept = {base + static_cast<std::size_t>(std::countr_zero(stops)), base};
      break;
    }
    if (kDigest) {
      mixed_low = Mix(mixed_low, low);
      mixed_high = Mix(mixed_high, high);
    }
  }
  if (base == whole) swept.Cut = CutInLastGroup(data, size, base, line_ends);
  if (kDigest) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), mixed_low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes + 8), mixed_high);
  }
  if (!kDigest) swept.Digested = 0;
  return swept;
}

// One group of the sweep that leaves the Ctrl-Z for later: their bytes
// are only gathered into `any_stop`.
template <bool kDigest>
[[CTYCONV_AVX2]] inline void SweepGroup(const char* group, std::uint64_t* group_ends,
                                        __m256i& any_stop, __m256i& mixed_low,
                                        __m256i& mixed_high) {
  const __m256i ctrl_z = _mm256_set1_epi8('\x1a');
  const __m256i low = Load(group);
  const __m256i high = Load(group + 32);
  StoreLineEnds(group_ends, low, high);
  any_stop = _mm256_or_si256(
      any_stop, _mm256_or_si256(_mm256_cmpeq_epi8(low, ctrl_z), _mm256_cmpeq_epi8(high, ctrl_z)));
  if (kDigest) {
    mixed_low = Mix(mixed_low, low);
    mixed_high = Mix(mixed_high, high);
  }
}

// The sweep with the digest or without it, so that the loop tests
// neither that nor the end of the data: it runs over the whole groups,
// and the group that holds the end comes after it.
template <bool kDigest>
[[CTYCONV_AVX2]] inline SweptBlock SweepWith(const char* data, std::size_t size,
                                             std::uint64_t* line_ends, DigestWord* lanes) {
  __m256i mixed_low = kDigest ? Load(lanes) : __m256i{};
  __m256i mixed_high = kDigest ? Load(lanes + 8) : __m256i{};
  __m256i any_stop = _mm256_setzero_si256();
  const std::size_t whole = size / kSweepGroup * kSweepGroup;
  // Four groups a round leave the loop's own instructions a quarter.
  constexpr std::size_t kRound = 4;
  const char* group = data;
  std::uint64_t* group_ends = line_ends;
  const char* const rounds_end = data + whole / (kRound * kSweepGroup) * (kRound * kSweepGroup);
  for (; group != rounds_end; group += kRound * kSweepGroup, group_ends += kRound) {
    for (std::size_t i = 0; i < kRound; ++i) {
      SweepGroup<kDigest>(group + i * kSweepGroup, group_ends + i, any_stop, mixed_low, mixed_high);
    }
  }
  for (; group != data + whole; group += kSweepGroup, ++group_ends) {
    SweepGroup<kDigest>(group, group_ends, any_stop, mixed_low, mixed_high);
  }
  if (!_mm256_testz_si256(any_stop, any_stop)) {
    return SweepToStop<kDigest>(data, size, line_ends, lanes);
  }
  if (kDigest) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), mixed_low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes + 8), mixed_high);
  }
  return {CutInLastGroup(data, size, whole, line_ends), kDigest ? whole : 0};
}

}  // namespace

[[CTYCONV_AVX2]] SweptBlock SweepBlockAvx2(const char* data, std::size_t size,
                                           std::uint64_t* line_ends, DigestWord* lanes) {
  if (lanes != nullptr) return SweepWith<true>(data, size, line_ends, lanes);
  return SweepWith<false>(data, size, line_ends, lanes);
}
