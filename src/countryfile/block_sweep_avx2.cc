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

#undef CTYCONV_AVX2

}  // namespace

[[gnu::target("avx2,bmi,bmi2,popcnt")]] SweptBlock SweepBlockAvx2(const char* data,
                                                                  std::size_t size,
                                                                  std::uint64_t* line_ends,
                                                                  std::uint64_t* lanes) {
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i ctrl_z = _mm256_set1_epi8('\x1a');
  __m256i mixed = lanes != nullptr ? Load(reinterpret_cast<const char*>(lanes)) : __m256i{};
  std::size_t digested = 0;
  SweptBlock swept{size, 0};
  for (std::size_t base = 0;; base += kSweepGroup) {
    const __m256i low = Load(data + base);
    const __m256i high = Load(data + base + 32);
    line_ends[base / kSweepGroup] =
        Mask(_mm256_or_si256(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(low, lf))) |
        Mask(_mm256_or_si256(_mm256_cmpeq_epi8(high, cr), _mm256_cmpeq_epi8(high, lf))) << 32;
    std::uint64_t stops =
        Mask(_mm256_cmpeq_epi8(low, ctrl_z)) | Mask(_mm256_cmpeq_epi8(high, ctrl_z)) << 32;
    const std::size_t in_data = size - base;
    if (in_data < kSweepGroup) stops &= (std::uint64_t{1} << in_data) - 1;
    if (stops != 0) {
      swept.Cut = base + static_cast<std::size_t>(std::countr_zero(stops));
      break;
    }
    if (in_data < kSweepGroup) break;
    if (lanes != nullptr) {
      mixed = Mix(Mix(mixed, low), high);
      digested += kSweepGroup;
    }
  }
  if (lanes != nullptr) _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), mixed);
  swept.Digested = digested;
  return swept;
}
