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
// bytes. Brackets and ";" are rare, so a chunk is first sorted into what
// is kept and the commas, and only one that holds some other byte than
// "=", which is dropped, is sorted again for them.
template <std::size_t kWords>
struct SwarChunk : SwarHalf<kWords> {
  static constexpr std::size_t kSize = 8 * kWords;
  using Bytes = const char*;

  static Bytes Load(const char* in) { return in; }

  static ChunkMasks Classify(Bytes in) {
    using namespace swar;
    ChunkMasks masks{};
    std::uint64_t others = 0;
    for (std::size_t k = 0; k < kWords; ++k) {
      const std::uint64_t word = swar::Load(in + 8 * k);
      const std::uint64_t low7 = word & kLow7;
      // The high bit of a byte passes each bound it is at or above, so an
      // odd count of them marks the byte inside one of the two ranges.
      const std::uint64_t ranges = AtLeastLow7(low7, '/') ^ AtLeastLow7(low7, '9' + 1) ^
                                   AtLeastLow7(low7, 'A') ^ AtLeastLow7(low7, 'Z' + 1);
      const std::uint64_t not_comma = NotEqualLow7(low7, ',');
      const std::uint64_t kept = (ranges | ~not_comma) & ~word & kHigh;
      masks.Kept |= std::uint64_t{Gather(kept)} << 8 * k;
      masks.Commas |= std::uint64_t{Gather(~(not_comma | word))} << 8 * k;
      others |= ~kept & NotEqualLow7(low7, '=');
    }
    if ((others & kHigh) != 0) {
      for (std::size_t k = 0; k < kWords; ++k) {
        const std::uint64_t word = swar::Load(in + 8 * k);
        const std::uint64_t low7 = word & kLow7;
        // 0x20 set makes "[" of "{" and "]" of "}", and of no other byte.
        const std::uint64_t folded = low7 | Splat(0x20);
        const std::uint64_t not_tilde = NotEqualLow7(low7, '~');
        const std::uint64_t not_opener = NotEqualLow7(folded, '{') & NotEqualLow7(low7, '(') &
                                         NotEqualLow7(low7, '<') & not_tilde;
        const std::uint64_t not_closer = NotEqualLow7(folded, '}') & NotEqualLow7(low7, ')') &
                                         NotEqualLow7(low7, '>') & not_tilde;
        masks.Semicolons |= std::uint64_t{Gather(~(NotEqualLow7(low7, ';') | word))} << 8 * k;
        masks.Openers |= std::uint64_t{Gather(~(not_opener | word))} << 8 * k;
        masks.Closers |= std::uint64_t{Gather(~(not_closer | word))} << 8 * k;
      }
    }
    return masks;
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
      for (unsigned copied = 0; copied < length; copied += 16) {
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
