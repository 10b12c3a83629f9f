// Byte arithmetic on 64-bit words (SWAR), for the portable level: 8 bytes
// tested by a few word operations instead of one test per byte.
//
// A word is always loaded with memory's first byte in its lowest 8 bits,
// whatever the processor's byte order, so that byte i of a word is bit i
// of a mask on every processor. A test on the bytes of a word leaves its
// answer in the high bit of each byte and is exact: it adds to the low 7
// bits, which never carries into the next byte, and takes the high bit
// apart. The shorter "has a zero byte" form, (x - 0x01..) & ~x, also
// marks the byte above a true zero when that byte is 0x01, so it only
// says whether a word holds one.
#ifndef CTYCONV_KERNELS_SWAR_H_
#define CTYCONV_KERNELS_SWAR_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace swar {

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kLow7 = 0x7F * kOnes;
constexpr std::uint64_t kHigh = 0x80 * kOnes;

constexpr std::uint64_t Splat(unsigned char c) { return c * kOnes; }

// The high bit of each byte of `word` that equals `c`, exactly.
constexpr std::uint64_t EqualBytes(std::uint64_t word, unsigned char c) {
  const std::uint64_t t = word ^ Splat(c);
  return ~(((t & kLow7) + kLow7) | t) & kHigh;
}

// The 8 bytes at `in`, memory's first in the lowest bits.
inline std::uint64_t Load(const char* in) {
  std::uint64_t word;
  std::memcpy(&word, in, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The high bits of a word's bytes, bit i set where byte i's is: the
// multiply moves the high bit of byte i to bit 56 + i, and no two of its
// partial products land on the same bit, so nothing carries.
constexpr unsigned Gather(std::uint64_t word) {
  return static_cast<unsigned>(((word & kHigh) * 0x0002040810204081) >> 56);
}

}  // namespace swar

#endif  // CTYCONV_KERNELS_SWAR_H_
