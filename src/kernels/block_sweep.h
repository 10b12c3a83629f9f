// One pass over each block as read: it finds the first Ctrl-Z, marks
// every CR and LF in the reader's bit map and mixes the data's whole
// 64-byte groups into the digest's 16 lanes, so the block is swept once
// instead of three times.
#ifndef CTYCONV_KERNELS_BLOCK_SWEEP_H_
#define CTYCONV_KERNELS_BLOCK_SWEEP_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr std::size_t kSweepGroup = 64;

// The digest takes the data as 4-byte words, dealt in turn to 16 lanes,
// so that a 64-byte group gives each lane one word and vector units mix
// a whole group at once.
using DigestWord = std::uint32_t;
constexpr std::size_t kDigestWordBytes = sizeof(DigestWord);
constexpr std::size_t kDigestLanes = kSweepGroup / kDigestWordBytes;

// Xor, multiply by an odd number and rotate by half a word: each a
// bijection, so for either argument fixed DigestMix is a bijection of the
// other and one changed word always changes the digest. The rotation
// brings the product's well-mixed high half down to where the next
// multiply spreads it over the whole lane.
constexpr DigestWord kDigestFactor = 0x9E3779B1;
constexpr int kDigestRotation = 16;

inline DigestWord DigestMix(DigestWord lane, DigestWord word) {
  return std::rotl(static_cast<DigestWord>((lane ^ word) * kDigestFactor), kDigestRotation);
}

// The 4 bytes at `bytes` as one digest word, in the processor's byte
// order: both passes run on the same processor.
inline DigestWord LoadWord(const char* bytes) {
  DigestWord word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The lanes folded into the figure the passes compare: a 64-bit
// multiply-xor-rotate, a bijection of the running value for each lane.
inline std::uint64_t FoldDigestLanes(const DigestWord* lanes) {
  std::uint64_t folded = 0;
  for (std::size_t i = 0; i < kDigestLanes; ++i) {
    folded = std::rotl((folded ^ lanes[i]) * 0x9E3779B97F4A7C15, 29);
  }
  return folded;
}

struct SweptBlock {
  std::size_t Cut;       // the first Ctrl-Z, or the size when there is none
  std::size_t Digested;  // the bytes mixed in: whole groups before Cut
};

// One level's SweepBlock (kernels/kernels.h): sweeps the `size` bytes at
// `data`, which stay readable up to a whole group past their end. Sets
// line_ends[g] to the CR and LF bits of group g for every group up to the
// one that holds Cut; later entries may be overwritten. Word i of each
// whole group before Cut is mixed into lane i of `lanes` with DigestMix,
// in order.
SweptBlock SweepBlockPortable(const char* data, std::size_t size, std::uint64_t* line_ends,
                              DigestWord* lanes);
SweptBlock SweepBlockSse2(const char* data, std::size_t size, std::uint64_t* line_ends,
                          DigestWord* lanes);
SweptBlock SweepBlockAvx2(const char* data, std::size_t size, std::uint64_t* line_ends,
                          DigestWord* lanes);

#endif  // CTYCONV_KERNELS_BLOCK_SWEEP_H_
