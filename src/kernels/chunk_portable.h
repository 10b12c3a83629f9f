// The chunk kernel for any processor: a table sorts each byte.
#ifndef CTYCONV_KERNELS_CHUNK_PORTABLE_H_
#define CTYCONV_KERNELS_CHUNK_PORTABLE_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "kernels/chunk.h"

namespace chunk_portable {

enum : std::uint8_t { kKept = 1, kComma = 2, kSemicolon = 4, kOpener = 8, kCloser = 16 };

constexpr std::array<std::uint8_t, 256> MakeClassTable() {
  std::array<std::uint8_t, 256> table{};
  for (int c = '0'; c <= '9'; ++c) table[c] = kKept;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = kKept;
  table['/'] = kKept;
  table[','] = kKept | kComma;
  table[';'] = kSemicolon;
  for (const char c : {'(', '[', '<', '{'}) table[static_cast<unsigned char>(c)] = kOpener;
  for (const char c : {')', ']', '>', '}'}) table[static_cast<unsigned char>(c)] = kCloser;
  table['~'] = kOpener | kCloser;
  return table;
}

inline constexpr std::array<std::uint8_t, 256> kClassTable = MakeClassTable();

}  // namespace chunk_portable

struct PortableChunk {
  static constexpr std::size_t kSize = 16;
  using Bytes = const char*;

  static Bytes Load(const char* in) { return in; }

  static ChunkMasks Classify(Bytes in) {
    using namespace chunk_portable;
    ChunkMasks masks{};
    for (std::size_t i = 0; i < kSize; ++i) {
      const std::uint64_t kinds = kClassTable[static_cast<unsigned char>(in[i])];
      masks.Kept |= (kinds & kKept) << i;
      masks.Commas |= (kinds >> 1 & 1) << i;
      masks.Semicolons |= (kinds >> 2 & 1) << i;
      masks.Openers |= (kinds >> 3 & 1) << i;
      masks.Closers |= (kinds >> 4 & 1) << i;
    }
    return masks;
  }

  static char* Write(Bytes in, std::uint64_t written, char* out) {
    for (; written != 0; written &= written - 1) {
      const char c = in[std::countr_zero(written)];
      *out++ = c == ';' ? ',' : c;
    }
    return out;
  }

  static unsigned Count(std::uint64_t mask) { return static_cast<unsigned>(std::popcount(mask)); }

  static std::uint64_t PrefixXor(std::uint64_t mask) {
    for (std::size_t shift = 1; shift < 2 * kSize; shift *= 2) mask ^= mask << shift;
    return mask;
  }
};

#endif  // CTYCONV_KERNELS_CHUNK_PORTABLE_H_
