// Byte arithmetic on 64-bit words (SWAR), for the portable level: 8 bytes
// tested by a few word operations instead of one test per byte, or 64 at
// once on their bit planes.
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
#include <initializer_list>

namespace swar {

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kLow7 = 0x7F * kOnes;
constexpr std::uint64_t kHigh = 0x80 * kOnes;

constexpr std::uint64_t Splat(unsigned char c) { return c * kOnes; }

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

// The 8 bit planes of the kWords words at `in`, and of zeros after them
// up to 64 bytes: plane j has bit i set where byte i has bit j, so that one
// word operation on the planes tests a bit of all 64 bytes. Each word is
// transposed as a matrix of 8 by 8 bits, then the 8 words as one of 8 by
// 8 bytes.
template <std::size_t kWords>
inline void BitPlanes(const char* in, std::uint64_t (&planes)[8]) {
  for (std::size_t k = 0; k < 8; ++k) {
    std::uint64_t x = k < kWords ? Load(in + 8 * k) : 0;
    std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AA;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCC;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0;
    planes[k] = x ^ t ^ (t << 28);
  }
  const auto swap = [&planes](std::size_t low, std::size_t high, int shift, std::uint64_t mask) {
    const std::uint64_t t = ((planes[low] >> shift) ^ planes[high]) & mask;
    planes[high] ^= t;
    planes[low] ^= t << shift;
  };
  for (std::size_t k = 0; k < 4; ++k) swap(k, k + 4, 32, 0x00000000FFFFFFFF);
  for (const std::size_t k : {0, 1, 4, 5}) swap(k, k + 2, 16, 0x0000FFFF0000FFFF);
  for (const std::size_t k : {0, 2, 4, 6}) swap(k, k + 1, 8, 0x00FF00FF00FF00FF);
}

}  // namespace swar

#endif  // CTYCONV_KERNELS_SWAR_H_
