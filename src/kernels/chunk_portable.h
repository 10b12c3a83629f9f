// The chunk kernel for any processor: each byte's kinds looked up in a
// table, 8 bytes to a word, and the written bytes copied out run by run.
#ifndef CTYCONV_KERNELS_CHUNK_PORTABLE_H_
#define CTYCONV_KERNELS_CHUNK_PORTABLE_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernels/chunk.h"

namespace chunk_portable {

// The set bits of `mask`. An x86-64 processor without POPCNT would call
// a library routine for std::popcount; elsewhere it is an instruction or
// two.
inline unsigned Popcount(std::uint64_t mask) {
#if defined(__x86_64__) && !defined(__POPCNT__)
  mask -= mask >> 1 & 0x5555555555555555;
  mask = (mask & 0x3333333333333333) + (mask >> 2 & 0x3333333333333333);
  mask = (mask + (mask >> 4)) & 0x0F0F0F0F0F0F0F0F;
  return static_cast<unsigned>((mask * 0x0101010101010101) >> 56);
#else
  return static_cast<unsigned>(std::popcount(mask));
#endif
}

// The set bits of each byte value.
constexpr std::array<std::uint8_t, 256> MakeBitCounts() {
  std::array<std::uint8_t, 256> counts{};
  for (std::size_t i = 0; i < counts.size(); ++i) {
    counts[i] = static_cast<std::uint8_t>(std::popcount(i));
  }
  return counts;
}

inline constexpr std::array<std::uint8_t, 256> kBitCounts = MakeBitCounts();

// The kinds of byte the table sorts into, one byte of an entry each.
enum Kind : unsigned { kKept, kCounted, kOpener, kCloser };

constexpr std::uint32_t KindsOf(unsigned char c) {
  const bool kept = c == ',' || c == '/' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
  const bool counted = c == ',' || c == ';';
  // "~" opens an override outside one and closes it inside.
  const bool opener = c == '(' || c == '[' || c == '<' || c == '{' || c == '~';
  const bool closer = c == ')' || c == ']' || c == '>' || c == '}' || c == '~';
  return std::uint32_t{kept} << 8 * kKept | std::uint32_t{counted} << 8 * kCounted |
         std::uint32_t{opener} << 8 * kOpener | std::uint32_t{closer} << 8 * kCloser;
}

// Entry [i][c]: the kinds of byte c at place i of a word, as bit i of each
// kind's byte, so that a word's 8 entries or-ed together sort it: a load
// and an "or" a byte, the same on every processor and in either byte
// order.
using KindTable = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr KindTable MakeKindTable() {
  KindTable table{};
  for (std::size_t place = 0; place < 8; ++place) {
    for (std::size_t c = 0; c < 256; ++c) {
      table[place][c] = KindsOf(static_cast<unsigned char>(c)) << place;
    }
  }
  return table;
}

inline constexpr KindTable kKinds = MakeKindTable();

inline std::uint64_t WordKinds(const char* in) {
  std::uint32_t kinds = 0;
  for (std::size_t place = 0; place < 8; ++place) {
    kinds |= kKinds[place][static_cast<unsigned char>(in[place])];
  }
  return kinds;
}

// Swaps the bits of `high` under `mask` with those of `low` under `mask`
// moved up by `shift`.
inline void SwapBits(std::uint64_t& low, std::uint64_t& high, int shift, std::uint64_t mask) {
  const std::uint64_t t = ((low >> shift) ^ high) & mask;
  high ^= t;
  low ^= t << shift;
}

// The masks of each kind for the kWords words at `in`. Word j's kinds
// hold byte j of each mask: the words are a matrix of 8 by 8 bytes to
// transpose whose upper 4 columns are zero, so the first of the three
// rounds of a transpose is a shift and an "or", and the other two need
// only the swaps that give the 4 rows of kinds.
struct KindMasks {
  std::uint64_t Kept, Counted, Openers, Closers;
};

template <std::size_t kWords>
inline KindMasks SortWords(const char* in) {
  const auto word = [in](std::size_t j) { return j < kWords ? WordKinds(in + 8 * j) : 0; };
  std::uint64_t kept = word(0) | word(4) << 32;
  std::uint64_t counted = word(1) | word(5) << 32;
  std::uint64_t openers = word(2) | word(6) << 32;
  std::uint64_t closers = word(3) | word(7) << 32;
  SwapBits(kept, openers, 16, 0x0000FFFF0000FFFF);
  SwapBits(counted, closers, 16, 0x0000FFFF0000FFFF);
  SwapBits(kept, counted, 8, 0x00FF00FF00FF00FF);
  SwapBits(openers, closers, 8, 0x00FF00FF00FF00FF);
  return {kept, counted, openers, closers};
}

}  // namespace chunk_portable

template <std::size_t kWords>
struct TableChunk;

// A chunk's kernel for a line's last bytes, down to one word.
template <std::size_t kWords>
struct TableHalf {
  using Half = TableChunk<kWords / 2>;
};

template <>
struct TableHalf<1> {};

// kWords words a chunk: 8 for the whole lines, fewer for a line's last
// bytes.
template <std::size_t kWords>
struct TableChunk : TableHalf<kWords> {
  static constexpr std::size_t kSize = 8 * kWords;
  using Bytes = const char*;

  static Bytes Load(const char* in) { return in; }

  static ChunkMasks Classify(Bytes in) {
    const chunk_portable::KindMasks kinds = chunk_portable::SortWords<kWords>(in);
    return {kinds.Kept, kinds.Kept & kinds.Counted, kinds.Counted & ~kinds.Kept, kinds.Openers,
            kinds.Closers};
  }

  // Each run of written bytes is copied 16 bytes at a time and `out`
  // advances by its length; a run ends at the line's end at the latest,
  // so the copy reads at most 15 bytes past it. A ";" goes out with its
  // run and is then turned into "," where it landed: it is rare, and
  // nearly always alone.
  static char* Write(Bytes in, std::uint64_t written, std::uint64_t semicolons, char* out) {
    char* const first = out;
    const std::uint64_t all_written = written;
    while (written != 0) {
      const auto start = static_cast<std::size_t>(std::countr_zero(written));
      const std::uint64_t after_run = written + (written & (0 - written));
      const auto length = static_cast<std::size_t>(std::countr_zero(after_run)) - start;
      std::memcpy(out, in + start, 16);
      for (std::size_t copied = 16; copied < length; copied += 16) {
        std::memcpy(out + copied, in + start + copied, 16);
      }
      out += length;
      written &= after_run;
    }
    for (; semicolons != 0; semicolons &= semicolons - 1) {
      const std::uint64_t before = (semicolons & (0 - semicolons)) - 1;
      first[Count(all_written & before)] = ',';
    }
    return out;
  }

  static unsigned Count(std::uint64_t mask) {
#if defined(__x86_64__) && !defined(__POPCNT__)
    // The few words of a line's last bytes: each byte's count looked up.
    if constexpr (kWords <= 4) {
      unsigned count = 0;
      for (std::size_t i = 0; i < kWords; ++i) {
        count += chunk_portable::kBitCounts[mask >> 8 * i & 0xFF];
      }
      return count;
    }
#endif
    return chunk_portable::Popcount(mask);
  }

  static std::uint64_t PrefixXor(std::uint64_t mask) {
    for (std::size_t shift = 1; shift < kSize; shift *= 2) mask ^= mask << shift;
    return mask;
  }
};

using PortableChunk = TableChunk<8>;

#endif  // CTYCONV_KERNELS_CHUNK_PORTABLE_H_
