// The chunk kernel for x86-64 processors with AVX2: 32 bytes sorted at
// once, the written bytes packed by one shuffle per 8.
#ifndef CTYCONV_KERNELS_CHUNK_AVX2_H_
#define CTYCONV_KERNELS_CHUNK_AVX2_H_

#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include "kernels/chunk.h"
#include "kernels/pack_orders.h"

// What the AVX2 level asks of the processor, for every routine of its
// unit. Only the raw bytes cross the kernel's interface: a 256-bit value
// handed between routines compiled for different processors would change
// how it is passed.
#define CTYCONV_AVX2 gnu::target("avx2,bmi,bmi2,popcnt,pclmul")

namespace chunk_avx2 {

// The constants as vectors in memory, defined in chunk_avx2.cc out of
// the compiler's sight: one that it sees it builds by instructions, and
// again for every line, after each call in the loop; one that it cannot
// see is an operand in memory.
enum Constant : unsigned {
  kCommas,
  kSemicolons,
  kDigitsBias,  // "/" to "9", moved to the bottom of the signed range
  kDigitsLast,
  kCapitalsBias,
  kCapitalsLast,
  kSemicolonToComma,
  kUpperEighths,  // 8 in the second and fourth eighth: their pack orders
  // Lookup tables by the low four bits, 0x80 elsewhere; "[" and "{",
  // "]" and "}", ">" and "~" share theirs, so braces take a second look.
  kOpenerTable,       // "(", "[", "<" and "~"
  kOpenBraces,        // "{"
  kCloserTable,       // ")", "]" and ">"
  kBraceCloserTable,  // "}" and "~"
  kConstantCount
};

struct alignas(32) Vector {
  std::int8_t Bytes[32];
};

extern const Vector kVectors[kConstantCount];

[[CTYCONV_AVX2]] inline __m256i Constant(unsigned which) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(kVectors[which].Bytes));
}

// 0xFF in each byte that lies outside a range: the unsigned range test
// done with the signed compare that AVX2 has, the constant its second
// operand, which may stay in memory.
[[CTYCONV_AVX2]] inline __m256i OutOfRange(__m256i bytes, unsigned bias, unsigned last) {
  return _mm256_cmpgt_epi8(_mm256_add_epi8(bytes, Constant(bias)), Constant(last));
}

[[CTYCONV_AVX2]] inline __m256i Equal(__m256i bytes, unsigned which) {
  return _mm256_cmpeq_epi8(bytes, Constant(which));
}

// 0xFF where a byte is one of the table's: each byte looks itself up by
// its low four bits, and no byte below 0x80 equals 0x80; bytes from 0x80
// up look up 0.
[[CTYCONV_AVX2]] inline __m256i InTable(__m256i bytes, unsigned table) {
  return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(Constant(table), bytes), bytes);
}

[[CTYCONV_AVX2]] inline __m256i Load(const char* in) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
}

// The upper 8 bytes of `bytes` at `out`, by one store.
[[CTYCONV_AVX2]] inline void StoreHigh(__m128i bytes, char* out) {
  _mm_storeh_pd(reinterpret_cast<double*>(out), _mm_castsi128_pd(bytes));
}

[[CTYCONV_AVX2]] inline std::uint64_t Mask(__m256i bytes) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
}

}  // namespace chunk_avx2

// The last bytes of a line, when they are no more than 8: sorted as by
// the 16-byte kernel below, and packed by one pack order, fetched by one
// load instead of a gather.
struct Avx2QuarterChunk {
  static constexpr std::size_t kSize = 8;
  using Bytes = const char*;

  static Bytes Load(const char* in) { return in; }

  [[CTYCONV_AVX2]] static __m128i Eight(Bytes in) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
  }

  [[CTYCONV_AVX2]] static ChunkMasks Classify(Bytes in);

  [[CTYCONV_AVX2]] static char* Write(Bytes in, std::uint64_t written, std::uint64_t /*semicolons*/,
                                      char* out);

  [[CTYCONV_AVX2]] static unsigned Count(std::uint64_t mask) {
    return static_cast<unsigned>(std::popcount(mask));
  }

  [[CTYCONV_AVX2]] static std::uint64_t PrefixXor(std::uint64_t mask);
};

// The last bytes of a line, when they are no more than 16: the same work
// on one 128-bit lane, with the same constants.
struct Avx2HalfChunk {
  static constexpr std::size_t kSize = 16;
  using Bytes = const char*;
  using Half = Avx2QuarterChunk;

  static Bytes Load(const char* in) { return in; }

  // A constant's first 16 bytes.
  [[CTYCONV_AVX2]] static __m128i Low(unsigned which) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(chunk_avx2::kVectors[which].Bytes));
  }

  [[CTYCONV_AVX2]] static __m128i Equal(__m128i bytes, unsigned which) {
    return _mm_cmpeq_epi8(bytes, Low(which));
  }

  [[CTYCONV_AVX2]] static __m128i InTable(__m128i bytes, unsigned table) {
    return _mm_cmpeq_epi8(_mm_shuffle_epi8(Low(table), bytes), bytes);
  }

  [[CTYCONV_AVX2]] static __m128i OutOfRange(__m128i bytes, unsigned bias, unsigned last) {
    return _mm_cmpgt_epi8(_mm_add_epi8(bytes, Low(bias)), Low(last));
  }

  [[CTYCONV_AVX2]] static std::uint64_t Mask(__m128i bytes) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(bytes));
  }

  [[CTYCONV_AVX2]] static ChunkMasks Classify(Bytes in) {
    using namespace chunk_avx2;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const std::uint64_t commas = Mask(Equal(bytes, kCommas));
    const __m128i dropped = _mm_and_si128(OutOfRange(bytes, kDigitsBias, kDigitsLast),
                                          OutOfRange(bytes, kCapitalsBias, kCapitalsLast));
    const std::uint64_t kept = (~Mask(dropped) & 0xFFFF) | commas;
    const __m128i openers = _mm_or_si128(InTable(bytes, kOpenerTable), Equal(bytes, kOpenBraces));
    const __m128i closers =
        _mm_or_si128(InTable(bytes, kCloserTable), InTable(bytes, kBraceCloserTable));
    return {kept, commas, Mask(Equal(bytes, kSemicolons)), Mask(openers), Mask(closers)};
  }

  // The two pack orders fetched by one gather, as the whole chunk's are.
  [[CTYCONV_AVX2]] static char* Write(Bytes in, std::uint64_t written, std::uint64_t /*semicolons*/,
                                      char* out) {
    using namespace chunk_avx2;
    const auto mask = static_cast<std::uint32_t>(written & 0xFFFF);
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i patched =
        _mm_sub_epi8(bytes, _mm_and_si128(Equal(bytes, kSemicolons), Low(kSemicolonToComma)));
    const __m128i eighths = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(mask)));
    const __m128i orders = _mm_i32gather_epi64(
        reinterpret_cast<const long long*>(pack_orders::kPackOrders.data()), eighths, 8);
    const __m128i packed = _mm_shuffle_epi8(patched, _mm_add_epi8(orders, Low(kUpperEighths)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
    StoreHigh(packed, out + std::popcount(mask & 0xFF));
    return out + std::popcount(mask);
  }

  [[CTYCONV_AVX2]] static unsigned Count(std::uint64_t mask) {
    return static_cast<unsigned>(std::popcount(mask));
  }

  // A carry-less multiply by all ones: bit i of the product is the XOR of
  // the mask's bits 0 to i.
  [[CTYCONV_AVX2]] static std::uint64_t PrefixXor(std::uint64_t mask) {
    const __m128i product = _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(mask)),
                                                 _mm_set1_epi8(-1), 0x00);
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(product));
  }
};

[[CTYCONV_AVX2]] inline ChunkMasks Avx2QuarterChunk::Classify(Bytes in) {
  using H = Avx2HalfChunk;
  using namespace chunk_avx2;
  const __m128i bytes = Eight(in);
  const std::uint64_t commas = H::Mask(H::Equal(bytes, kCommas));
  const __m128i dropped = _mm_and_si128(H::OutOfRange(bytes, kDigitsBias, kDigitsLast),
                                        H::OutOfRange(bytes, kCapitalsBias, kCapitalsLast));
  const std::uint64_t kept = (~H::Mask(dropped) & 0xFF) | commas;
  const __m128i openers =
      _mm_or_si128(H::InTable(bytes, kOpenerTable), H::Equal(bytes, kOpenBraces));
  const __m128i closers =
      _mm_or_si128(H::InTable(bytes, kCloserTable), H::InTable(bytes, kBraceCloserTable));
  return {kept, commas, H::Mask(H::Equal(bytes, kSemicolons)), H::Mask(openers), H::Mask(closers)};
}

[[CTYCONV_AVX2]] inline char* Avx2QuarterChunk::Write(Bytes in, std::uint64_t written,
                                                      std::uint64_t /*semicolons*/, char* out) {
  using H = Avx2HalfChunk;
  using namespace chunk_avx2;
  const __m128i bytes = Eight(in);
  const __m128i patched =
      _mm_sub_epi8(bytes, _mm_and_si128(H::Equal(bytes, kSemicolons), H::Low(kSemicolonToComma)));
  const __m128i order = pack_orders::PackOrder(written, 0);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(patched, order));
  return out + std::popcount(written & 0xFF);
}

[[CTYCONV_AVX2]] inline std::uint64_t Avx2QuarterChunk::PrefixXor(std::uint64_t mask) {
  return Avx2HalfChunk::PrefixXor(mask);
}

struct Avx2Chunk {
  static constexpr std::size_t kSize = 32;
  using Bytes = const char*;
  // The kernel for a line's last bytes when they fit it.
  using Half = Avx2HalfChunk;

  static Bytes Load(const char* in) { return in; }

  [[CTYCONV_AVX2]] static ChunkMasks Classify(Bytes in) {
    using namespace chunk_avx2;
    const __m256i bytes = chunk_avx2::Load(in);
    const std::uint64_t commas = Mask(Equal(bytes, kCommas));
    const __m256i dropped = _mm256_and_si256(OutOfRange(bytes, kDigitsBias, kDigitsLast),
                                             OutOfRange(bytes, kCapitalsBias, kCapitalsLast));
    const std::uint64_t kept = (~Mask(dropped) & 0xFFFFFFFF) | commas;
    const __m256i openers =
        _mm256_or_si256(InTable(bytes, kOpenerTable), Equal(bytes, kOpenBraces));
    const __m256i closers =
        _mm256_or_si256(InTable(bytes, kCloserTable), InTable(bytes, kBraceCloserTable));
    return {kept, commas, Mask(Equal(bytes, kSemicolons)), Mask(openers), Mask(closers)};
  }

  // pshufb works within each 16-byte lane, so each lane packs its two
  // eighths by the pack orders, and the four eighths go out as 8-byte stores.
  // One gather fetches the four pack orders, each into the 64 bits where
  // its lane's shuffle wants it; each store lands after the bytes written
  // by the eighths before it.
  [[CTYCONV_AVX2]] static char* Write(Bytes in, std::uint64_t written, std::uint64_t /*semicolons*/,
                                      char* out) {
    using namespace chunk_avx2;
    const auto mask = static_cast<std::uint32_t>(written);
    const __m256i bytes = chunk_avx2::Load(in);
    const __m256i patched = _mm256_sub_epi8(
        bytes, _mm256_and_si256(Equal(bytes, kSemicolons), Constant(kSemicolonToComma)));
    const __m128i eighths = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(mask)));
    const __m256i orders = _mm256_i32gather_epi64(
        reinterpret_cast<const long long*>(pack_orders::kPackOrders.data()), eighths, 8);
    const __m256i packed =
        _mm256_shuffle_epi8(patched, _mm256_add_epi8(orders, Constant(kUpperEighths)));
    const __m128i low = _mm256_castsi256_si128(packed);
    const __m128i high = _mm256_extracti128_si256(packed, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), low);
    StoreHigh(low, out + std::popcount(mask & 0xFF));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + std::popcount(mask & 0xFFFF)), high);
    StoreHigh(high, out + std::popcount(mask & 0xFFFFFF));
    return out + std::popcount(mask);
  }

  // The masks' arithmetic does not depend on the chunk's width.
  [[CTYCONV_AVX2]] static unsigned Count(std::uint64_t mask) { return Half::Count(mask); }

  [[CTYCONV_AVX2]] static std::uint64_t PrefixXor(std::uint64_t mask) {
    return Half::PrefixXor(mask);
  }
};

#endif  // CTYCONV_KERNELS_CHUNK_AVX2_H_
