// Sorts 16 bytes of a prefix line at once into the kinds of character
// that the conversion treats apart, as bit masks (bit i for byte i), so a
// line is converted a chunk at a time instead of a byte at a time.
//
// SSE2 is part of every x86-64 processor and both GCC and MinGW define
// __SSE2__ there; anywhere else the portable loop does the same work.
// SSSE3 and POPCNT are not in that baseline: the routines that use them
// carry their own target attribute and run only after HasShuffles().
#ifndef CTYCONV_TARGET_PREFIX_CHUNK_H_
#define CTYCONV_TARGET_PREFIX_CHUNK_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

constexpr std::size_t kChunkSize = 16;

// The kinds of character a chunk is sorted into; the rest (blanks, the
// "=" of exact calls, lower case, ...) is only dropped.
struct ChunkClasses {
  std::uint32_t Kept;  // digits, capitals, "/" and ","
  std::uint32_t Commas;
  std::uint32_t Semicolons;
  std::uint32_t Openers;  // "(" and "["
  std::uint32_t Closers;  // ")" and "]"
};

namespace prefix_chunk {

enum : std::uint8_t { kKept = 1, kComma = 2, kSemicolon = 4, kOpener = 8, kCloser = 16 };

constexpr std::array<std::uint8_t, 256> MakeClassTable() {
  std::array<std::uint8_t, 256> table{};
  for (int c = '0'; c <= '9'; ++c) table[c] = kKept;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = kKept;
  table['/'] = kKept;
  table[','] = kKept | kComma;
  table[';'] = kSemicolon;
  table['('] = kOpener;
  table['['] = kOpener;
  table[')'] = kCloser;
  table[']'] = kCloser;
  return table;
}

inline constexpr std::array<std::uint8_t, 256> kClassTable = MakeClassTable();

// Bit i set where byte i of the chunk is of the `kind`.
inline std::uint32_t PortableMask(const char* in, std::uint8_t kind) {
  std::uint32_t mask = 0;
  for (std::size_t i = 0; i < kChunkSize; ++i) {
    if (kClassTable[static_cast<unsigned char>(in[i])] & kind) mask |= std::uint32_t{1} << i;
  }
  return mask;
}

#if defined(__SSE2__)
// 0xFF in each byte that lies in [low, high]: the unsigned range test
// done with the signed compare that SSE2 has.
inline __m128i InRange(__m128i bytes, char low, char high) {
  const auto bias = static_cast<char>(0x80 - low);
  const auto limit = static_cast<char>(0x80 + (high - low + 1));
  return _mm_cmplt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(bias)), _mm_set1_epi8(limit));
}

inline __m128i Equal(__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); }

inline std::uint32_t Mask(__m128i bytes) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(bytes));
}

inline __m128i Load(const char* in) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
}
#endif

}  // namespace prefix_chunk

// The byte-by-byte reference that the SSE2 path is tested against.
inline ChunkClasses ClassifyChunkPortable(const char* in) {
  using namespace prefix_chunk;
  return {PortableMask(in, kKept), PortableMask(in, kComma), PortableMask(in, kSemicolon),
          PortableMask(in, kOpener), PortableMask(in, kCloser)};
}

// Classifies the 16 bytes at `in`.
inline ChunkClasses ClassifyChunk(const char* in) {
#if defined(__SSE2__)
  using namespace prefix_chunk;
  const __m128i bytes = Load(in);
  const __m128i commas = Equal(bytes, ',');
  const __m128i kept =
      _mm_or_si128(_mm_or_si128(InRange(bytes, '/', '9'), InRange(bytes, 'A', 'Z')), commas);
  return {Mask(kept), Mask(commas), Mask(Equal(bytes, ';')),
          Mask(_mm_or_si128(Equal(bytes, '('), Equal(bytes, '['))),
          Mask(_mm_or_si128(Equal(bytes, ')'), Equal(bytes, ']')))};
#else
  return ClassifyChunkPortable(in);
#endif
}

// Copies the 16 bytes at `in` to `chunk` with the first `from` of them
// set to 0, which every class leaves out: the bytes that an earlier chunk
// already did need no masking afterwards.
inline void LoadChunk(const char* in, unsigned from, char* chunk) {
  if (from == 0) {
    std::memcpy(chunk, in, kChunkSize);
    return;
  }
#if defined(__SSE2__)
  using namespace prefix_chunk;
  static constexpr unsigned char kWindow[2 * kChunkSize] = {
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
      0,    0,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const __m128i keep = Load(reinterpret_cast<const char*>(kWindow) + kChunkSize - from);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(chunk), _mm_and_si128(Load(in), keep));
#else
  std::memcpy(chunk, in, kChunkSize);
  for (unsigned i = 0; i < from; ++i) chunk[i] = 0;
#endif
}

// The written bytes of a chunk go out as runs: each run is moved as a
// whole chunk and `out` only advances by its length, so up to 16 bytes
// past the end it gives are scratch, and `chunk` must hold 32 readable
// bytes.
inline char* WriteRuns(const char* chunk, std::uint32_t written, char* out) {
  while (written != 0) {
    const auto start = static_cast<unsigned>(std::countr_zero(written));
    const std::uint32_t after_run = written + (written & (0 - written));
    const auto end = static_cast<unsigned>(std::countr_zero(after_run));
    std::memcpy(out, chunk + start, kChunkSize);
    out += end - start;
    written &= after_run;
  }
  return out;
}

namespace prefix_chunk {

using BitCounts = std::array<std::uint8_t, std::size_t{1} << kChunkSize>;

constexpr BitCounts MakeBitCounts() {
  BitCounts counts{};
  for (std::size_t i = 1; i < counts.size(); ++i) counts[i] = counts[i / 2] + (i & 1);
  return counts;
}

}  // namespace prefix_chunk

// Set bits of a chunk mask. Without POPCNT, a table for every mask is one
// load where the library would loop.
inline unsigned BitCountByTable(std::uint32_t mask) {
  static constexpr prefix_chunk::BitCounts kBitCounts = prefix_chunk::MakeBitCounts();
  return kBitCounts[mask];
}

#if defined(__SSE2__)
namespace prefix_chunk {

// For each 8-bit mask, the positions of its set bits in order: the
// shuffle that packs the kept bytes of half a chunk to its start. 0x80
// makes pshufb write a zero, which no one reads.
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

}  // namespace prefix_chunk

// True when the processor has SSSE3 and POPCNT; asked once.
inline bool HasShuffles() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
  }();
  return has;
}

// WriteRuns in a fixed number of steps: one pshufb packs the written
// bytes of each half to the start of that half, and the halves go out as
// two 8-byte stores, so up to 8 bytes past the end it gives are scratch.
// Only `chunk`'s 16 bytes are read.
[[gnu::target("ssse3,popcnt")]] inline char* WriteShuffled(const char* chunk, std::uint32_t written,
                                                           char* out) {
  using namespace prefix_chunk;
  const std::uint32_t low = written & 0xFF;
  const std::uint32_t high = written >> 8 & 0xFF;
  const __m128i low_order = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&kPackOrders[low]));
  const __m128i high_order = _mm_add_epi8(
      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&kPackOrders[high])), _mm_set1_epi8(8));
  const __m128i packed = _mm_shuffle_epi8(Load(chunk), _mm_unpacklo_epi64(low_order, high_order));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
  out += std::popcount(low);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_unpackhi_epi64(packed, packed));
  return out + std::popcount(high);
}

[[gnu::target("popcnt")]] inline unsigned BitCountByPopcnt(std::uint32_t mask) {
  return static_cast<unsigned>(std::popcount(mask));
}
#endif

#endif  // CTYCONV_TARGET_PREFIX_CHUNK_H_
