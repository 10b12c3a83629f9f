// The prefix-line conversion for x86-64 processors with AVX2: 32 bytes
// sorted at once by nibble lookups into three bit maps, the written bytes
// packed by one shuffle per 16.
#ifndef CTYCONV_KERNELS_CHUNK_AVX2_H_
#define CTYCONV_KERNELS_CHUNK_AVX2_H_

#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kernels/pack_orders.h"
#include "kernels/prefix_chars.h"

// What the AVX2 level asks of the processor, for every routine of its
// unit. Only the raw bytes cross the kernel's interface: a 256-bit value
// handed between routines compiled for different processors would change
// how it is passed.
#define CTYCONV_AVX2 gnu::target("avx2,bmi,bmi2,popcnt,pclmul")

namespace chunk_avx2 {

// Each byte is sorted by two lookups of its low and two of its high four
// bits, ANDed in pairs: the first pair gives a nonzero byte for what may
// be written, the second for separators and brackets, at least 0x10 for
// ";" and the openers, and its top bit for ";" alone among the bytes
// that may be written. So three bits tell every kind apart:
//
//   kind                        may be written  mark  opens
//   digits, capitals, "/"             1           0     0
//   ","                               1           1     0
//   ";"                               1           1     1
//   "(", "[", "<", "{", "~"           0           1     1
//   ")", "]", ">", "}"                0           1     0
//   anything else                     0           0     0
//
// "~" closes as well; the rare line where one does is sorted again
// (Avx2Overrides).
enum Constant : unsigned {
  kWrittenByLow,
  kWrittenByHigh,
  kMarksByLow,
  kMarksByHigh,
  kLowNibbles,  // 0x0F
  kAnyBit,      // 0x7F: added with saturation, sets the top bit of any nonzero byte
  kUpperBits,   // 0x70: the same for bytes of 0x10 and up
  kCommas,
  // The dword indices of the odd eighths of each lane into the second
  // half of the pack orders, which is offset by 8.
  kOddEighths,
  kConstantCount
};

// The constants as vectors in memory, defined in chunk_avx2_constants.cc
// out of the compiler's sight: one that it sees it builds by
// instructions, again for every line; one that it cannot see is an
// operand in memory.
struct alignas(32) Vector {
  std::uint8_t Bytes[32];
};

extern const Vector kVectors[kConstantCount];

[[CTYCONV_AVX2]] inline __m256i Constant(unsigned which) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(kVectors[which].Bytes));
}

// The constants in registers, loaded at a line's start, before its first
// store: as far as the compiler can tell, a store through `out` may
// change kVectors, and every later use would load them again.
struct Constants {
  __m256i WrittenByLow;
  __m256i WrittenByHigh;
  __m256i MarksByLow;
  __m256i MarksByHigh;
  __m256i LowNibbles;
  __m256i AnyBit;
  __m256i UpperBits;
  __m256i Commas;
  __m256i OddEighths;
};

[[CTYCONV_AVX2, gnu::always_inline]] inline Constants LoadConstants() {
  return {Constant(kWrittenByLow), Constant(kWrittenByHigh), Constant(kMarksByLow),
          Constant(kMarksByHigh),  Constant(kLowNibbles),    Constant(kAnyBit),
          Constant(kUpperBits),    Constant(kCommas),        Constant(kOddEighths)};
}

[[CTYCONV_AVX2]] inline __m256i Load(const char* in) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
}

[[CTYCONV_AVX2]] inline std::uint32_t Mask(__m256i bytes) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
}

// The three bit maps of 32 bytes.
struct Sorted {
  std::uint32_t Written;  // may be written
  std::uint32_t Marks;    // separators and brackets
  std::uint32_t Opens;    // ";" and the openers
};

// Also sets `patched` to the bytes with each ";" made ",". (A struct
// with a vector in it would make the compiler align the stack for it.)
[[CTYCONV_AVX2]] inline Sorted Sort(const Constants& k, const char* in, __m256i& patched) {
  const __m256i bytes = Load(in);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), k.LowNibbles);
  const __m256i written = _mm256_and_si256(_mm256_shuffle_epi8(k.WrittenByLow, bytes),
                                           _mm256_shuffle_epi8(k.WrittenByHigh, high));
  const __m256i marks = _mm256_and_si256(_mm256_shuffle_epi8(k.MarksByLow, bytes),
                                         _mm256_shuffle_epi8(k.MarksByHigh, high));
  patched = _mm256_blendv_epi8(bytes, k.Commas, marks);
  return {Mask(_mm256_adds_epu8(written, k.AnyBit)), Mask(_mm256_adds_epu8(marks, k.AnyBit)),
          Mask(_mm256_adds_epu8(marks, k.UpperBits))};
}

// Bit i set where an odd number of bits up to i is set in `mask`: a
// carry-less multiply by all ones.
[[CTYCONV_AVX2]] inline std::uint64_t PrefixXor(std::uint64_t mask) {
  const __m128i product = _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(mask)),
                                               _mm_set1_epi8(-1), 0x00);
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(product));
}

// The bytes inside overrides of a step whose brackets do not take turns,
// with the "~" told from the other openers: it closes as well. Also
// whether an override runs on out of them, all ones if so. The brackets
// are looked at one by one, without vectors, so that the rare line that
// comes here adds no vector spills to every other.
struct Overrides {
  std::uint64_t Inside;
  std::uint64_t Open;
};

template <std::size_t kWidth>
[[CTYCONV_AVX2, gnu::always_inline]] inline Overrides FindOverrides(const char* in,
                                                                    std::uint64_t brackets,
                                                                    std::uint64_t opens,
                                                                    std::uint64_t open) {
  std::uint64_t tildes = 0;
  for (std::uint64_t left = brackets & opens; left != 0; left &= left - 1) {
    if (in[std::countr_zero(left)] == '~') tildes |= left & (0 - left);
  }
  const prefix_chars::ChunkOverrides overrides = prefix_chars::FindOverrides<kWidth>(
      brackets & opens, brackets & (~opens | tildes), open != 0);
  return {overrides.Inside, 0 - std::uint64_t{overrides.LeftOpen}};
}

// The bytes to write among the `kWidth` bytes at `in` (their bit maps
// cleared past the line's end), with `open` all ones while an override
// runs on into them and then out of them. A ";" inside an override still
// writes ",", and each such "," counts.
template <std::size_t kWidth>
[[CTYCONV_AVX2, gnu::always_inline]] inline std::uint64_t WrittenBytes(
    const char* in, std::uint64_t written, std::uint64_t marks, std::uint64_t opens,
    std::uint64_t& open, std::uint64_t& count) {
  constexpr std::uint64_t kAll = ~std::uint64_t{0} >> (64 - kWidth);
  const std::uint64_t brackets = marks & ~written;
  // Without brackets and outside an override nothing is left out. Where
  // there are brackets they nearly always take turns: each flips the
  // state, and each opener must open and each closer close.
  if ((brackets | open) != 0) {
    std::uint64_t inside = (PrefixXor(brackets) ^ open) & kAll;
    if (((inside ^ opens) & brackets) == 0) [[likely]] {
      open = 0 - (inside >> (kWidth - 1));
    } else {
      const Overrides overrides = FindOverrides<kWidth>(in, brackets, opens, open);
      inside = overrides.Inside;
      open = overrides.Open;
    }
    written &= ~(inside & ~opens);
  }
  count += static_cast<unsigned>(std::popcount(written & marks));
  return written;
}

// The upper 8 bytes of `bytes` at `out`, by one store.
[[CTYCONV_AVX2]] inline void StoreHigh(__m128i bytes, char* out) {
  _mm_storeh_pd(reinterpret_cast<double*>(out), _mm_castsi128_pd(bytes));
}

[[CTYCONV_AVX2]] inline void StoreLow(__m128i bytes, char* out) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
}

[[CTYCONV_AVX2]] inline const long long* PackOrderTable() {
  return reinterpret_cast<const long long*>(pack_orders::kLanePackOrders.data());
}

// pshufb works within each 16-byte lane, so each lane packs its two
// eighths by their pack orders, and the four eighths go out as 8-byte
// stores, each behind the bytes written by the eighths before it.
[[CTYCONV_AVX2]] inline char* StoreEighths(__m256i packed, std::uint32_t written, char* out) {
  const __m128i low = _mm256_castsi256_si128(packed);
  StoreLow(low, out);
  StoreHigh(low, out + std::popcount(written & 0xFF));
  const __m128i high = _mm256_extracti128_si256(packed, 1);
  StoreLow(high, out + std::popcount(written & 0xFFFF));
  StoreHigh(high, out + std::popcount(_bzhi_u32(written, 24)));
  return out + std::popcount(written);
}

// 64 bytes: the eight pack orders fetched by two gathers.
[[CTYCONV_AVX2]] inline char* WriteStep(const Constants& k, __m256i first, __m256i second,
                                        std::uint64_t written, char* out) {
  const __m256i eighths = _mm256_or_si256(
      _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(written))), k.OddEighths);
  const __m256i first_orders =
      _mm256_i32gather_epi64(PackOrderTable(), _mm256_castsi256_si128(eighths), 8);
  const __m256i second_orders =
      _mm256_i32gather_epi64(PackOrderTable(), _mm256_extracti128_si256(eighths, 1), 8);
  out = StoreEighths(_mm256_shuffle_epi8(first, first_orders), static_cast<std::uint32_t>(written),
                     out);
  return StoreEighths(_mm256_shuffle_epi8(second, second_orders),
                      static_cast<std::uint32_t>(written >> 32), out);
}

// The last 32 bytes of a line: by one 128-bit shuffle when none of the
// upper 16 is written.
[[CTYCONV_AVX2]] inline char* WriteLast(const Constants& k, __m256i bytes, std::uint32_t written,
                                        char* out) {
  const __m128i eighths =
      _mm_or_si128(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(written))),
                   _mm256_castsi256_si128(k.OddEighths));
  if (written <= 0xFFFF) {
    const __m128i orders = _mm_i32gather_epi64(PackOrderTable(), eighths, 8);
    const __m128i packed = _mm_shuffle_epi8(_mm256_castsi256_si128(bytes), orders);
    StoreLow(packed, out);
    StoreHigh(packed, out + std::popcount(written & 0xFF));
    return out + std::popcount(written);
  }
  const __m256i orders = _mm256_i32gather_epi64(PackOrderTable(), eighths, 8);
  return StoreEighths(_mm256_shuffle_epi8(bytes, orders), written, out);
}

// 64 bytes of a line, their bits past `inside_line` cleared.
[[CTYCONV_AVX2, gnu::always_inline]] inline char* ConvertStep(const Constants& k, const char* in,
                                                              std::uint64_t inside_line,
                                                              std::uint64_t& open,
                                                              std::uint64_t& count, char* out) {
  __m256i first_bytes;
  __m256i second_bytes;
  const Sorted first = Sort(k, in, first_bytes);
  const Sorted second = Sort(k, in + 32, second_bytes);
  const std::uint64_t written = (first.Written | std::uint64_t{second.Written} << 32) & inside_line;
  const std::uint64_t marks = (first.Marks | std::uint64_t{second.Marks} << 32) & inside_line;
  const std::uint64_t opens = first.Opens | std::uint64_t{second.Opens} << 32;
  return WriteStep(k, first_bytes, second_bytes,
                   WrittenBytes<64>(in, written, marks, opens, open, count), out);
}

// The last 1 to 32 bytes of a line.
[[CTYCONV_AVX2, gnu::always_inline]] inline char* ConvertLast(const Constants& k, const char* in,
                                                              std::size_t left, std::uint64_t& open,
                                                              std::uint64_t& count, char* out) {
  __m256i bytes;
  const Sorted sorted = Sort(k, in, bytes);
  const auto end = static_cast<unsigned>(left);
  const std::uint64_t written = WrittenBytes<32>(
      in, _bzhi_u32(sorted.Written, end), _bzhi_u32(sorted.Marks, end), sorted.Opens, open, count);
  return WriteLast(k, bytes, static_cast<std::uint32_t>(written), out);
}

// Any line after its indent: steps of 64 bytes, then the rest, with
// brackets that need not take turns. It takes the lines that
// ConvertPrefixLine does not, whole.
[[CTYCONV_AVX2, gnu::noinline]] inline char* ConvertCarefully(const char* in, std::size_t left,
                                                              std::uint64_t& count, char* out) {
  const Constants k = LoadConstants();
  std::uint64_t open = 0;
  std::uint64_t prefixes = 0;
  for (; left > 64; in += 64, left -= 64) {
    out = ConvertStep(k, in, ~std::uint64_t{0}, open, prefixes, out);
  }
  if (left > 32) {
    out = ConvertStep(k, in, _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(left)), open,
                      prefixes, out);
  } else if (left > 0) {
    out = ConvertLast(k, in, left, open, prefixes, out);
  }
  count += prefixes;
  return out;
}

// The last chunk of a line whose step took turns, when its own brackets
// do not, with `open` carried in from the step.
[[CTYCONV_AVX2, gnu::noinline]] inline char* FinishCarefully(const char* in, std::size_t left,
                                                             std::uint64_t open,
                                                             std::uint64_t& count, char* out) {
  const Constants k = LoadConstants();
  std::uint64_t prefixes = 0;
  out = ConvertLast(k, in, left, open, prefixes, out);
  count += prefixes;
  return out;
}

// WrittenBytes for brackets that take turns, false where they do not.
template <std::size_t kWidth>
[[CTYCONV_AVX2, gnu::always_inline]] inline bool TakeTurns(std::uint64_t& written,
                                                           std::uint64_t marks, std::uint64_t opens,
                                                           std::uint64_t& open,
                                                           std::uint64_t& count) {
  constexpr std::uint64_t kAll = ~std::uint64_t{0} >> (64 - kWidth);
  const std::uint64_t brackets = marks & ~written;
  if ((brackets | open) != 0) {
    const std::uint64_t inside = (PrefixXor(brackets) ^ open) & kAll;
    if (((inside ^ opens) & brackets) != 0) return false;
    open = 0 - (inside >> (kWidth - 1));
    written = _andn_u64(_andn_u64(opens, inside), written);
  }
  count += static_cast<unsigned>(std::popcount(written & marks));
  return true;
}

// The bytes to write of the last 1 to 32 bytes of a line, false where
// their brackets do not take turns.
[[CTYCONV_AVX2, gnu::always_inline]] inline bool SortLast(const Constants& k, const char* in,
                                                          std::size_t left, std::uint64_t& open,
                                                          std::uint64_t& count, __m256i& bytes,
                                                          std::uint64_t& written) {
  const Sorted sorted = Sort(k, in, bytes);
  const auto end = static_cast<unsigned>(left);
  written = _bzhi_u32(sorted.Written, end);
  return TakeTurns<32>(written, _bzhi_u32(sorted.Marks, end), sorted.Opens, open, count);
}

// The same for the first 64 bytes of a line of `size` bytes, all of them
// its own if `kWhole`.
template <bool kWhole>
[[CTYCONV_AVX2, gnu::always_inline]] inline bool SortStep(
    const Constants& k, const char* in, std::size_t size, std::uint64_t& open, std::uint64_t& count,
    __m256i& first_bytes, __m256i& second_bytes, std::uint64_t& written) {
  const Sorted first = Sort(k, in, first_bytes);
  const Sorted second = Sort(k, in + 32, second_bytes);
  written = first.Written | std::uint64_t{second.Written} << 32;
  std::uint64_t marks = first.Marks | std::uint64_t{second.Marks} << 32;
  if (!kWhole) {
    written = _bzhi_u64(written, static_cast<unsigned>(size));
    marks = _bzhi_u64(marks, static_cast<unsigned>(size));
  }
  return TakeTurns<64>(written, marks, first.Opens | std::uint64_t{second.Opens} << 32, open,
                       count);
}

// A line of up to 96 bytes after its indent, as nearly all are, whose
// brackets take turns: at most one step and a last chunk, in one routine
// whose constants the caller loads.
// The step goes out once its own brackets are known to take turns; a
// line whose step does not goes whole to ConvertCarefully, and a last
// chunk that does not to FinishCarefully.
[[CTYCONV_AVX2, gnu::always_inline]] inline char* ConvertPrefixLine(const Constants& k,
                                                                    std::string_view line,
                                                                    std::uint64_t& count,
                                                                    char* out) {
  // The blanks that begin a prefix line change nothing.
  constexpr std::string_view kIndent = "    ";
  if (line.starts_with(kIndent)) line.remove_prefix(kIndent.size());
  const char* const in = line.data();
  const std::size_t size = line.size();
  if (size > 96) [[unlikely]] {
    return ConvertCarefully(in, size, count, out);
  }
  std::uint64_t open = 0;
  std::uint64_t prefixes = 0;
  __m256i last_bytes;
  std::uint64_t last_written;
  if (size <= 32) {
    if (size == 0) return out;
    if (!SortLast(k, in, size, open, prefixes, last_bytes, last_written)) [[unlikely]] {
      return ConvertCarefully(in, size, count, out);
    }
    count += prefixes;
    return WriteLast(k, last_bytes, static_cast<std::uint32_t>(last_written), out);
  }
  __m256i first_bytes;
  __m256i second_bytes;
  std::uint64_t written;
  if (size <= 64) {
    if (!SortStep<false>(k, in, size, open, prefixes, first_bytes, second_bytes, written))
        [[unlikely]] {
      return ConvertCarefully(in, size, count, out);
    }
    count += prefixes;
    return WriteStep(k, first_bytes, second_bytes, written, out);
  }
  if (!SortStep<true>(k, in, size, open, prefixes, first_bytes, second_bytes, written))
      [[unlikely]] {
    return ConvertCarefully(in, size, count, out);
  }
  count += prefixes;
  out = WriteStep(k, first_bytes, second_bytes, written, out);
  prefixes = 0;
  if (!SortLast(k, in + 64, size - 64, open, prefixes, last_bytes, last_written)) [[unlikely]] {
    return FinishCarefully(in + 64, size - 64, open, count, out);
  }
  count += prefixes;
  return WriteLast(k, last_bytes, static_cast<std::uint32_t>(last_written), out);
}

}  // namespace chunk_avx2

#endif  // CTYCONV_KERNELS_CHUNK_AVX2_H_
