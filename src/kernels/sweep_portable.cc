// The portable level's block sweep, a word at a time.
#include <bit>
#include <cstring>

#include "kernels/block_sweep.h"
#include "kernels/swar.h"

namespace {

// The line ends of the 64 bytes at `group` and the first Ctrl-Z among
// the first `limit` of them, or `limit`, each byte tested exactly.
struct SweptGroup {
  std::uint64_t Ends;
  std::size_t Stop;
};

// Out of line: inlined, the loads it shares with SweepTextGroup would be
// hoisted into the common path, and their values kept on the stack.
[[gnu::noinline]] SweptGroup SweepGroupExactly(const char* group, std::size_t limit) {
  std::uint64_t ends = 0;
  std::uint64_t stops = 0;
  for (std::size_t k = 0; k < kSweepGroup / 8; ++k) {
    const std::uint64_t word = swar::Load(group + 8 * k);
    ends |= std::uint64_t{swar::Gather(swar::EqualBytes(word, '\r') | swar::EqualBytes(word, '\n'))}
            << 8 * k;
    stops |= std::uint64_t{swar::Gather(swar::EqualBytes(word, 0x1A))} << 8 * k;
  }
  if (limit < kSweepGroup) stops &= (std::uint64_t{1} << limit) - 1;
  return {ends, stops == 0 ? limit : static_cast<std::size_t>(std::countr_zero(stops))};
}

// The high bit of each byte of `word` whose low 7 bits are 0x1B and up.
inline std::uint64_t Low7AtLeast1B(std::uint64_t word) {
  return (word & swar::kLow7) + swar::Splat(0x80 - 0x1B);
}

// The line ends of the 64 bytes at `group` when no byte of them below
// 0x1B is other than CR and LF, which is how text is; false otherwise,
// for SweepGroupExactly to look again. Two words at a time are passed
// over by one test that may see a byte below 0x1B where there is none
// (a byte of 0x80 and up) but never misses one; the words of a pair that
// fails it are tested exactly.
inline bool SweepTextGroup(const char* group, std::uint64_t& group_ends) {
  using swar::kLow7;
  using swar::Splat;
  std::uint64_t ends = 0;
  for (std::size_t k = 0; k < kSweepGroup / 8; k += 2) {
    const std::uint64_t above =
        Low7AtLeast1B(swar::Load(group + 8 * k)) & Low7AtLeast1B(swar::Load(group + 8 * k + 8));
    if ((above | kLow7) == ~std::uint64_t{0}) continue;
    // Stored here, the ends so far make the words be loaded again below
    // (the store could have changed them), so the common path above need
    // not keep them in registers.
    group_ends = ends;
    for (std::size_t j = k; j < k + 2; ++j) {
      const std::uint64_t word = swar::Load(group + 8 * j);
      const std::uint64_t below_1b = ~(Low7AtLeast1B(word) | word | kLow7);
      if (below_1b == 0) continue;
      // Low 7 bits of a byte below 0x80 that are 0 give a clear high bit
      // when 0x7F is added, and nothing carries.
      const std::uint64_t low7 = word & kLow7;
      const std::uint64_t line_ends =
          ~(((low7 ^ Splat('\r')) + kLow7) & ((low7 ^ Splat('\n')) + kLow7)) & below_1b;
      if (line_ends != below_1b) return false;
      ends |= std::uint64_t{swar::Gather(line_ends)} << 8 * j;
    }
  }
  group_ends = ends;
  return true;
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
#pragma GCC unroll 4  // four groups a turn share the loop's test and step
  for (const char* group = data; group != data + groups * kSweepGroup; group += kSweepGroup) {
    for (std::size_t i = 0; i < kCount; ++i) {
      mixed[i] = DigestMix(mixed[i], LoadWord(group + kDigestWordBytes * (kFirst + i)));
    }
  }
  for (std::size_t i = 0; i < kCount; ++i) lanes[kFirst + i] = mixed[i];
}

}  // namespace

// Word at a time, and the digest mixed once the groups before the cut
// are known.
SweptBlock SweepBlockPortable(const char* data, std::size_t size, std::uint64_t* line_ends,
                              DigestWord* lanes) {
  const char* const whole_end = data + size / kSweepGroup * kSweepGroup;
  // The loop steps pointers, so that no count is divided or kept on the
  // stack.
  const char* group = data;
  std::uint64_t* group_ends = line_ends;
  std::size_t cut = size;
  for (; group != whole_end; group += kSweepGroup, ++group_ends) {
    if (SweepTextGroup(group, *group_ends)) continue;
    const SweptGroup swept = SweepGroupExactly(group, kSweepGroup);
    *group_ends = swept.Ends;
    if (swept.Stop < kSweepGroup) {
      cut = static_cast<std::size_t>(group - data) + swept.Stop;
      break;
    }
  }
  const auto base = static_cast<std::size_t>(group - data);
  if (group == whole_end) {
    const SweptGroup swept = SweepGroupExactly(group, size - base);
    *group_ends = swept.Ends;
    cut = base + swept.Stop;
  }
  if (lanes == nullptr) return {cut, 0};
  MixLanes<0, kDigestLanes / 2>(data, base / kSweepGroup, lanes);
  MixLanes<kDigestLanes / 2, kDigestLanes / 2>(data, base / kSweepGroup, lanes);
  return {cut, base};
}
