// With AVX2 a group is two loads: the bit maps come from compares, and
// the four digest lanes are one register, so each 32 bytes are mixed in
// at once. AVX2 has no 64-bit multiply; the low half of the product is
// put together from three 32-bit ones.
#include <immintrin.h>

#include "countryfile/block_sweep.h"

namespace {

#define CTYCONV_AVX2 gnu::target("avx2,bmi,bmi2,popcnt")

[[CTYCONV_AVX2]] inline __m256i Load(const char* in) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
}

[[CTYCONV_AVX2]] inline std::uint64_t Mask(__m256i bytes) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
}

// DigestMix on each of the four lanes.
[[CTYCONV_AVX2]] inline __m256i Mix(__m256i lanes, __m256i words) {
  const __m256i x = _mm256_xor_si256(lanes, words);
  const __m256i factor_low = _mm256_set1_epi64x(kDigestFactor & 0xFFFFFFFF);
  const __m256i factor_high = _mm256_set1_epi64x(kDigestFactor >> 32);
  const __m256i cross = _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(x, 32), factor_low),
                                         _mm256_mul_epu32(x, factor_high));
  const __m256i product =
      _mm256_add_epi64(_mm256_mul_epu32(x, factor_low), _mm256_slli_epi64(cross, 32));
  return _mm256_or_si256(_mm256_slli_epi64(product, kDigestRotation),
                         _mm256_srli_epi64(product, 64 - kDigestRotation));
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

// The line-end bits of the group of `low` and `high`.
[[CTYCONV_AVX2]] inline std::uint64_t LineEndBits(__m256i low, __m256i high) {
  return Mask(LineEndBytes(low)) | Mask(LineEndBytes(high)) << 32;
}

// The sweep with the digest or without it, so that the loop tests
// neither that nor the end of the data: it runs over the whole groups,
// and the group that holds the end comes after it.
template <bool kDigest>
[[CTYCONV_AVX2]] inline SweptBlock SweepWith(const char* data, std::size_t size,
                                             std::uint64_t* line_ends, std::uint64_t* lanes) {
  const __m256i ctrl_z = _mm256_set1_epi8('\x1a');
  __m256i mixed = kDigest ? Load(reinterpret_cast<const char*>(lanes)) : __m256i{};
  const std::size_t whole = size / kSweepGroup * kSweepGroup;
  SweptBlock swept{size, whole};
  std::size_t base = 0;
  for (; base < whole; base += kSweepGroup) {
    const __m256i low = Load(data + base);
    const __m256i high = Load(data + base + 32);
    line_ends[base / kSweepGroup] = LineEndBits(low, high);
    const __m256i low_stops = _mm256_cmpeq_epi8(low, ctrl_z);
    const __m256i high_stops = _mm256_cmpeq_epi8(high, ctrl_z);
    // Nearly every group holds no Ctrl-Z and needs no bit map of them.
    const __m256i any_stop = _mm256_or_si256(low_stops, high_stops);
    if (!_mm256_testz_si256(any_stop, any_stop)) {
      const std::uint64_t stops = Mask(low_stops) | Mask(high_stops) << 32;
      swept = {base + static_cast<std::size_t>(std::countr_zero(stops)), base};
      break;
    }
    if (kDigest) mixed = Mix(Mix(mixed, low), high);
  }
  if (base == whole) {
    const __m256i low = Load(data + base);
    const __m256i high = Load(data + base + 32);
    line_ends[base / kSweepGroup] = LineEndBits(low, high);
    const std::uint64_t stops =
        (Mask(_mm256_cmpeq_epi8(low, ctrl_z)) | Mask(_mm256_cmpeq_epi8(high, ctrl_z)) << 32) &
        ((std::uint64_t{1} << (size - base)) - 1);
    if (stops != 0) swept.Cut = base + static_cast<std::size_t>(std::countr_zero(stops));
  }
  if (kDigest) _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), mixed);
  if (!kDigest) swept.Digested = 0;
  return swept;
}

#undef CTYCONV_AVX2

}  // namespace

[[gnu::target("avx2,bmi,bmi2,popcnt")]] SweptBlock SweepBlockAvx2(const char* data,
                                                                  std::size_t size,
                                                                  std::uint64_t* line_ends,
                                                                  std::uint64_t* lanes) {
  if (lanes != nullptr) return SweepWith<true>(data, size, line_ends, lanes);
  return SweepWith<false>(data, size, line_ends, lanes);
}
