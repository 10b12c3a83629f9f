// One pass over each block as read: it finds the first Ctrl-Z, marks
// every CR and LF in the reader's bit map and mixes the data's whole
// 64-byte groups into the digest's four lanes, so the block is swept once
// instead of three times. One unit per processor level, the portable one
// complete on every processor and the reference for the others.
#ifndef CTYCONV_COUNTRYFILE_BLOCK_SWEEP_H_
#define CTYCONV_COUNTRYFILE_BLOCK_SWEEP_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

constexpr std::size_t kSweepGroup = 64;
constexpr std::size_t kDigestLanes = 4;

// Multiply-xor with a rotation, so that every bit of a word reaches every
// bit of the lane. For either argument fixed, a bijection of the other:
// one changed word always changes the digest.
constexpr std::uint64_t kDigestFactor = 0x9E3779B97F4A7C15;
constexpr int kDigestRotation = 29;

inline std::uint64_t DigestMix(std::uint64_t lane, std::uint64_t word) {
  return std::rotl((lane ^ word) * kDigestFactor, kDigestRotation);
}

// The 8 bytes at `bytes` as one digest word, in the processor's byte
// order: both passes run on the same processor.
inline std::uint64_t LoadWord(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

struct SweptBlock {
  std::size_t Cut;       // the first Ctrl-Z, or the size when there is none
  std::size_t Digested;  // the bytes mixed in: whole groups before Cut
};

// Sweeps the `size` bytes at `data`, which stay readable up to a whole
// group past their end. Sets line_ends[g] to the CR and LF bits of group
// g for every group up to the one that holds Cut. When `lanes` is given,
// word i of each whole group before Cut is mixed into lane i % 4 with
// DigestMix, in order; without it nothing is mixed.
SweptBlock SweepBlock(const char* data, std::size_t size, std::uint64_t* line_ends,
                      std::uint64_t* lanes);

enum class SweepLevel { kPortable, kSse2, kAvx2 };

// The levels this build has and this processor runs, the portable one
// first and the best last; SweepBlock with the kernel of one of them.
std::vector<SweepLevel> UsableSweepLevels();
SweptBlock SweepBlockAt(SweepLevel level, const char* data, std::size_t size,
                        std::uint64_t* line_ends, std::uint64_t* lanes);

SweptBlock SweepBlockPortable(const char* data, std::size_t size, std::uint64_t* line_ends,
                              std::uint64_t* lanes);
SweptBlock SweepBlockSse2(const char* data, std::size_t size, std::uint64_t* line_ends,
                          std::uint64_t* lanes);
SweptBlock SweepBlockAvx2(const char* data, std::size_t size, std::uint64_t* line_ends,
                          std::uint64_t* lanes);

#endif  // CTYCONV_COUNTRYFILE_BLOCK_SWEEP_H_
