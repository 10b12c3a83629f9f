#include <algorithm>
#include <bit>
#include <cstring>

#include "kernels/block_sweep.h"
#include "kernels/chunk_portable.h"
#include "kernels/kernels.h"
#include "kernels/prefix_chars.h"
#include "kernels/swar.h"

namespace {

// High bits set in each byte that is neither CR nor LF (kernels/swar.h).
inline std::uint64_t NotLineEnds(std::uint64_t word, std::uint64_t low7) {
  return (swar::NotEqualLow7(low7, '\r') & swar::NotEqualLow7(low7, '\n')) | word;
}

// The line ends of the group at `group`.
inline std::uint64_t GroupLineEnds(const char* group) {
  std::uint64_t not_ends = 0;
  for (std::size_t k = 0; k < kSweepGroup / 8; ++k) {
    const std::uint64_t word = swar::Load(group + 8 * k);
    not_ends |= std::uint64_t{swar::Gather(NotLineEnds(word, word & swar::kLow7))} << 8 * k;
  }
  return ~not_ends;
}

// The first Ctrl-Z among the `limit` bytes at `group`, or `limit`.
std::size_t FirstStop(const char* group, std::size_t limit) {
  for (std::size_t k = 0; 8 * k < limit; ++k) {
    const std::uint64_t word = swar::Load(group + 8 * k);
    const std::uint64_t stops = ~(swar::NotEqualLow7(word & swar::kLow7, '\x1a') | word);
    if ((stops & swar::kHigh) != 0) {
      return std::min(limit, 8 * k + std::countr_zero(stops & swar::kHigh) / 8);
    }
  }
  return limit;
}

// x86-64 before SSE4.1 multiplies no 32-bit vector lanes, and gcc's
// stand-in of shifts and adds costs more than a multiply per lane.
#if defined(__x86_64__) && !defined(__SSE4_1__) && !defined(__clang__)
#define CTYCONV_SCALAR_LANES gnu::optimize("no-tree-slp-vectorize", "no-tree-loop-vectorize")
#else
#define CTYCONV_SCALAR_LANES
#endif

// Each lane takes the same word of every group, so the lanes can be
// mixed a few at a time, each few over all the groups, and stay in
// registers.
template <std::size_t kFirst, std::size_t kCount>
[[CTYCONV_SCALAR_LANES]] void MixLanes(const char* data, std::size_t groups, DigestWord* lanes) {
  DigestWord mixed[kCount];
  for (std::size_t i = 0; i < kCount; ++i) mixed[i] = lanes[kFirst + i];
  for (const char* group = data; group != data + groups * kSweepGroup; group += kSweepGroup) {
    for (std::size_t i = 0; i < kCount; ++i) {
      mixed[i] = DigestMix(mixed[i], LoadWord(group + kDigestWordBytes * (kFirst + i)));
    }
  }
  for (std::size_t i = 0; i < kCount; ++i) lanes[kFirst + i] = mixed[i];
}

}  // namespace

// Word at a time. A Ctrl-Z is looked for exactly only in a group that
// may hold one, and the digest is mixed once the groups before the cut
// are known.
SweptBlock SweepBlockPortable(const char* data, std::size_t size, std::uint64_t* line_ends,
                              DigestWord* lanes) {
  const std::size_t whole = size / kSweepGroup * kSweepGroup;
  std::size_t base = 0;
  std::size_t cut = size;
  for (; base < whole; base += kSweepGroup) {
    const char* group = data + base;
    std::uint64_t not_ends = 0;
    // The high bit of each byte of a Ctrl-Z stays clear, and of one that
    // is 0x9A, which only sends the group to be looked at again.
    std::uint64_t not_stops = swar::kHigh;
    for (std::size_t k = 0; k < kSweepGroup / 8; ++k) {
      const std::uint64_t word = swar::Load(group + 8 * k);
      const std::uint64_t low7 = word & swar::kLow7;
      not_ends |= std::uint64_t{swar::Gather(NotLineEnds(word, low7))} << 8 * k;
      not_stops &= swar::NotEqualLow7(low7, '\x1a');
    }
    line_ends[base / kSweepGroup] = ~not_ends;
    if ((not_stops & swar::kHigh) != swar::kHigh) {
      const std::size_t stop = FirstStop(group, kSweepGroup);
      if (stop < kSweepGroup) {
        cut = base + stop;
        break;
      }
    }
  }
  if (base == whole) {
    line_ends[base / kSweepGroup] = GroupLineEnds(data + base);
    cut = base + FirstStop(data + base, size - base);
  }
  if (lanes == nullptr) return {cut, 0};
  MixLanes<0, kDigestLanes / 2>(data, base / kSweepGroup, lanes);
  MixLanes<kDigestLanes / 2, kDigestLanes / 2>(data, base / kSweepGroup, lanes);
  return {cut, base};
}

namespace {

char* ConvertPrefixCharsPortable(std::string_view line, std::uint64_t& count, char* out) {
  return prefix_chars::ConvertPrefixCharsWith<PortableChunk>(line, count, out);
}

}  // namespace

const KernelLevel kPortableLevel = {"portable", SweepBlockPortable, ConvertPrefixCharsPortable};
