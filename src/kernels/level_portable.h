// The portable level: any processor's, and the reference the others are
// tested against. Each byte's kinds are looked up in a table made from
// the prefix characters' one, 8 bytes to a word, and the written bytes
// are copied out run by run.
#ifndef CTYCONV_KERNELS_LEVEL_PORTABLE_H_
#define CTYCONV_KERNELS_LEVEL_PORTABLE_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "kernels/block_sweep.h"
#include "kernels/prefix_chars.h"
#include "target/prefix_char_table.h"

namespace chunk_portable {

// Entry [i][c]: the kinds of byte c at place i of a word, kind k (bit k
// of the prefix characters' table) as bit i of byte k, so that a word's 8
// entries or-ed together sort it: a load and an "or" a byte, the same on
// every processor and in either byte order.
using KindTable = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr KindTable MakeKindTable(const PrefixCharTable& chars) {
  KindTable table{};
  for (std::size_t place = 0; place < 8; ++place) {
    for (std::size_t c = 0; c < 256; ++c) {
      std::uint32_t kinds = 0;
      for (unsigned kind = 0; kind < 4; ++kind)
        kinds |= std::uint32_t{chars[c] >> kind & 1U} << 8 * kind;
      table[place][c] = kinds << place;
    }
  }
  return table;
}

// The table read back as WordKinds and SortWords read it, for every byte
// at every place; a wrong one fails the build.
constexpr bool SortsAsTable(const KindTable& table, const PrefixCharTable& chars) {
  for (unsigned place = 0; place < 8; ++place) {
    for (std::size_t c = 0; c < 256; ++c) {
      const std::uint32_t entry = table[place][c];
      unsigned kinds = 0;
      for (unsigned kind = 0; kind < 4; ++kind) kinds |= (entry >> (8 * kind + place) & 1) << kind;
      // A bit off its place would land on a neighbour's.
      if ((entry & ~(0x01010101U << place)) != 0 || kinds != chars[c]) return false;
    }
  }
  return true;
}

// The kind table of `kChars`; one that sorts a byte otherwise than the
// table fails the build.
template <const PrefixCharTable& kChars>
consteval KindTable CheckedKindTable() {
  const KindTable table = MakeKindTable(kChars);
  if (!SortsAsTable(table, kChars)) throw "the portable kinds differ from the table";
  return table;
}

template <const PrefixCharTable& kChars>
inline std::uint64_t WordKinds(const char* in) {
  static constexpr KindTable kKinds = CheckedKindTable<kChars>();
  std::uint32_t kinds = 0;
  for (std::size_t place = 0; place < 8; ++place) {
    kinds |= kKinds[place][static_cast<unsigned char>(in[place])];
  }
  return kinds;
}

// The same entries moved up by 32 bits, for a processor with 64-bit
// registers: there an entry of 64 bits is or-ed in by one instruction
// too, and two words' kinds meet in one register without a shift.
using HighKindTable = std::array<std::array<std::uint64_t, 256>, 8>;

template <const PrefixCharTable& kChars>
consteval HighKindTable MakeHighKindTable() {
  const KindTable kinds = CheckedKindTable<kChars>();
  HighKindTable table{};
  for (std::size_t place = 0; place < 8; ++place) {
    for (std::size_t c = 0; c < 256; ++c) table[place][c] = std::uint64_t{kinds[place][c]} << 32;
  }
  return table;
}

// WordKinds of `low`, and of `high` moved up by 32 bits.
template <const PrefixCharTable& kChars>
inline std::uint64_t TwoWordKinds(const char* low, const char* high) {
  if constexpr (sizeof(void*) < 8) {
    // Two registers hold a 64-bit value, and the shift is no instruction.
    return WordKinds<kChars>(low) | WordKinds<kChars>(high) << 32;
  } else {
    static constexpr HighKindTable kHighKinds = MakeHighKindTable<kChars>();
    std::uint64_t kinds = WordKinds<kChars>(low);
    for (std::size_t place = 0; place < 8; ++place) {
      kinds |= kHighKinds[place][static_cast<unsigned char>(high[place])];
    }
    return kinds;
  }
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
template <const PrefixCharTable& kChars, std::size_t kWords>
inline ChunkMasks SortWords(const char* in) {
  // Words j and j + 4.
  const auto pair = [in](std::size_t j) -> std::uint64_t {
    if (j + 4 < kWords) return TwoWordKinds<kChars>(in + 8 * j, in + 8 * (j + 4));
    return j < kWords ? WordKinds<kChars>(in + 8 * j) : 0;
  };
  std::uint64_t written = pair(0);
  std::uint64_t ends = pair(1);
  std::uint64_t opens = pair(2);
  std::uint64_t closes = pair(3);
  SwapBits(written, opens, 16, 0x0000FFFF0000FFFF);
  SwapBits(ends, closes, 16, 0x0000FFFF0000FFFF);
  SwapBits(written, ends, 8, 0x00FF00FF00FF00FF);
  SwapBits(opens, closes, 8, 0x00FF00FF00FF00FF);
  return {written, ends, opens | closes, opens, closes};
}

}  // namespace chunk_portable

template <const PrefixCharTable& kChars, std::size_t kWords>
struct PortableChunk;

// A chunk's primitives for a line's last bytes, down to one word.
template <const PrefixCharTable& kChars, std::size_t kWords>
struct PortableHalf {
  using Half = PortableChunk<kChars, kWords / 2>;
};

template <const PrefixCharTable& kChars>
struct PortableHalf<kChars, 1> {};

// kWords words a chunk: 8 for the whole lines, fewer for a line's last
// bytes.
template <const PrefixCharTable& kChars, std::size_t kWords>
struct PortableChunk : PortableHalf<kChars, kWords> {
  static constexpr std::size_t kSize = 8 * kWords;

  static ChunkMasks Classify(const char* in) {
    return chunk_portable::SortWords<kChars, kWords>(in);
  }

  // Each run of written bytes is copied 16 bytes at a time and `out`
  // advances by its length; a run ends at the line's end at the latest,
  // so the copy reads at most 15 bytes past it.
  static char* Write(const char* in, std::uint64_t written, char* out) {
    while (written != 0) {
      const auto start = static_cast<unsigned>(std::countr_zero(written));
      // The run's bits and the zeros below it made ones, plus one.
      const std::uint64_t after_run = (written | (written - 1)) + 1;
      const std::size_t length = static_cast<unsigned>(std::countr_zero(after_run)) - start;
      std::memcpy(out, in + start, 16);
      // A run of a chunk of 16 bytes or fewer is copied by the first copy.
      if constexpr (kSize > 16) {
        for (std::size_t copied = 16; copied < length; copied += 16) {
          std::memcpy(out + copied, in + start + copied, 16);
        }
      }
      out += length;
      written &= after_run;
    }
    return out;
  }

  // The same arithmetic on every processor, inlined: where counting bits
  // is no instruction (x86-64 before POPCNT, which the SSE2 level runs
  // on, and 32-bit Arm) std::popcount is a library call of some twenty
  // instructions. A line's last few words look each byte up instead.
  static unsigned Count(std::uint64_t mask) {
    if constexpr (kWords <= 4) {
      // The set bits of each byte value.
      static constexpr std::array<std::uint8_t, 256> kBitCounts = [] {
        std::array<std::uint8_t, 256> counts{};
        for (std::size_t i = 0; i < counts.size(); ++i) {
          counts[i] = static_cast<std::uint8_t>(std::popcount(i));
        }
        return counts;
      }();
      unsigned count = 0;
      for (std::size_t i = 0; i < kWords; ++i) count += kBitCounts[mask >> 8 * i & 0xFF];
      return count;
    } else {
      mask -= mask >> 1 & 0x5555555555555555;
      mask = (mask & 0x3333333333333333) + (mask >> 2 & 0x3333333333333333);
      mask = (mask + (mask >> 4)) & 0x0F0F0F0F0F0F0F0F;
      return static_cast<unsigned>((mask * 0x0101010101010101) >> 56);
    }
  }
};

struct PortableLevel {
  static constexpr const char* kName = "portable";
  static constexpr auto SweepBlock = SweepBlockPortable;

  template <const PrefixCharTable& kChars = kPrefixChars>
  [[gnu::flatten]] static char* ConvertPrefixChars(std::string_view line, std::uint64_t& count,
                                                   char* out) {
    return prefix_chars::ConvertLine<PortableChunk<kChars, 8>>(line, count, out);
  }
};

#endif  // CTYCONV_KERNELS_LEVEL_PORTABLE_H_
