// The chunk kernel for any processor: 8 bytes at a time in a 64-bit word
// (kernels/swar.h), the written bytes copied out run by run.
#ifndef CTYCONV_KERNELS_CHUNK_PORTABLE_H_
#define CTYCONV_KERNELS_CHUNK_PORTABLE_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernels/chunk.h"
#include "kernels/swar.h"

namespace chunk_portable {

// The set bits of `mask`. An x86-64 processor without POPCNT would call
// a library routine for std::popcount; elsewhere it is an instruction or
// two.
inline unsigned Popcount(std::uint64_t mask) {
#if defined(__x86_64__) && !defined(__POPCNT__)
  mask -= mask >> 1 & 0x5555555555555555;
  mask = (mask & 0x3333333333333333) + (mask >> 2 & 0x3333333333333333);
  mask = (mask + (mask >> 4)) & 0x0F0F0F0F0F0F0F0F;
  return static_cast<unsigned>((mask * swar::kOnes) >> 56);
#else
  return static_cast<unsigned>(std::popcount(mask));
#endif
}

}  // namespace chunk_portable

template <std::size_t kWords>
struct SwarChunk;

// A chunk's kernel for a line's last bytes, down to one word.
template <std::size_t kWords>
struct SwarHalf {
  using Half = SwarChunk<kWords / 2>;
};

template <>
struct SwarHalf<1> {};

// kWords words a chunk: 8 for the whole lines, fewer for a line's last
// bytes. The bytes are sorted on their bit planes (swar::BitPlanes): each
// kind is a formula of the bits of a byte, worked out for all of them at
// once.
template <std::size_t kWords>
struct SwarChunk : SwarHalf<kWords> {
  static constexpr std::size_t kSize = 8 * kWords;
  using Bytes = const char*;

  static Bytes Load(const char* in) { return in; }

  static ChunkMasks Classify(Bytes in) {
    std::uint64_t p[8];
    swar::BitPlanes<kWords>(in, p);
    // The rows of the ASCII table: 0x20 to 0x2F, 0x30 to 0x3F, 0x40 to
    // 0x5F, and 0x40 to 0x7F.
    const std::uint64_t ascii = ~p[7];
    const std::uint64_t row2 = ascii & ~p[6] & p[5] & ~p[4];
    const std::uint64_t row3 = ascii & ~p[6] & p[5] & p[4];
    const std::uint64_t rows45 = ascii & p[6] & ~p[5];
    const std::uint64_t rows47 = ascii & p[6];
    // The low four bits: 1100 and up, 1011, 1101, 1000, ...
    const std::uint64_t x11xx = p[3] & p[2];
    const std::uint64_t x1011 = p[3] & ~p[2] & p[1] & p[0];
    const std::uint64_t x1101 = x11xx & ~p[1] & p[0];
    const std::uint64_t x100x = p[3] & ~p[2] & ~p[1];
    const std::uint64_t digits = row3 & ~(p[3] & (p[2] | p[1]));         // 0 to 9
    const std::uint64_t commas_slashes = row2 & x11xx & ~(p[1] ^ p[0]);  // 0x2C and 0x2F
    const std::uint64_t low5 = p[4] | p[3] | p[2] | p[1] | p[0];
    const std::uint64_t capitals =  // 0x41 to 0x5A
        rows45 & low5 & ~(p[4] & p[3] & (p[2] | (p[1] & p[0])));
    const std::uint64_t tildes = rows47 & p[5] & p[4] & x11xx & p[1] & ~p[0];  // 0x7E
    const std::uint64_t openers = (row2 & x100x & ~p[0])                       // "("
                                  | (row3 & x11xx & ~p[1] & ~p[0])             // "<"
                                  | (rows47 & p[4] & x1011)                    // "[" and "{"
                                  | tildes;
    const std::uint64_t closers = (row2 & x100x & p[0])            // ")"
                                  | (row3 & x11xx & p[1] & ~p[0])  // ">"
                                  | (rows47 & p[4] & x1101)        // "]" and "}"
                                  | tildes;
    return {digits | commas_slashes | capitals, commas_slashes & ~p[1], row3 & x1011, openers,
            closers};
  }

  // Each run of written bytes is copied 16 bytes at a time and `out`
  // advances by its length; a run ends at the line's end at the latest,
  // so the copy reads at most 15 bytes past it. The rare ";" goes out
  // byte by byte.
  static char* Write(Bytes in, std::uint64_t written, std::uint64_t semicolons, char* out) {
    if (semicolons != 0) {
      for (; written != 0; written &= written - 1) {
        const char c = in[std::countr_zero(written)];
        *out++ = c == ';' ? ',' : c;
      }
      return out;
    }
    while (written != 0) {
      const auto start = static_cast<unsigned>(std::countr_zero(written));
      const std::uint64_t after_run = written + (written & (0 - written));
      const auto length = static_cast<unsigned>(std::countr_zero(after_run)) - start;
      std::memcpy(out, in + start, 16);
      for (unsigned copied = 16; copied < length; copied += 16) {
        std::memcpy(out + copied, in + start + copied, 16);
      }
      out += length;
      written &= after_run;
    }
    return out;
  }

  static unsigned Count(std::uint64_t mask) { return chunk_portable::Popcount(mask); }

  static std::uint64_t PrefixXor(std::uint64_t mask) {
    for (std::size_t shift = 1; shift < kSize; shift *= 2) mask ^= mask << shift;
    return mask;
  }
};

using PortableChunk = SwarChunk<8>;

#endif  // CTYCONV_KERNELS_CHUNK_PORTABLE_H_
