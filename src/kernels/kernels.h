// The routines that run over every byte, one set per instruction-set
// level. A level is a type of static routines: the line conversion of
// kernels/prefix_chars.h over its primitives, and its block sweep. The
// build's list of level types (kernels/levels_x86_64.h, or
// kernels/levels_portable.h for any other processor) is named in CMake;
// a loop that converts lines is compiled once per level and picked once.
// The same levels stand in a table with their names, for the block sweep,
// the tests and the benchmarks. The portable level is complete on every
// processor and is the reference the others are tested against.
#ifndef CTYCONV_KERNELS_KERNELS_H_
#define CTYCONV_KERNELS_KERNELS_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "kernels/block_sweep.h"
#include "kernels/line_slack.h"

// A level's routines, as every level type has them:
//
//   static constexpr const char* kName;
//   static SweptBlock SweepBlock(const char* data, std::size_t size,
//                                std::uint64_t* line_ends, DigestWord* lanes);
//       the first Ctrl-Z, the line ends and the digest of a block as read
//       (kernels/block_sweep.h)
//   template <const PrefixCharTable& kChars = kPrefixChars>
//   static char* ConvertPrefixChars(std::string_view line, std::uint64_t& count, char* out);
//       the characters of a prefix line as the target takes them
//       (target/prefix_char_table.h), at `out`, with the prefixes written
//       added to `count`; gives the end; it may load up to kLineSlack
//       bytes past the line's end, and overwrite as many behind the end
//       it gives
//   template <class Pass, class... Args>
//   static void RunPass(Args&... args);     (optional)
//       Pass::Run<Level>(args...), compiled for the level's processor,
//       with the level's routines inlined into the pass's loop; a level
//       without one runs the pass as it is (RunLevelPass)
struct KernelLevel {
  const char* Name;
  SweptBlock (*SweepBlock)(const char* data, std::size_t size, std::uint64_t* line_ends,
                           DigestWord* lanes);
  char* (*ConvertPrefixChars)(std::string_view line, std::uint64_t& count, char* out);
};

template <class... Levels>
struct KernelLevelList {};

// Pass::Run<Level>(args...), through the level's RunPass where it has one.
template <class Level, class Pass, class... Args>
void RunLevelPass(Args&... args) {
  if constexpr (requires { Level::template RunPass<Pass>(args...); }) {
    Level::template RunPass<Pass>(args...);
  } else {
    Pass::template Run<Level>(args...);
  }
}

template <class Level>
constexpr KernelLevel KernelLevelEntry() {
  return {Level::kName, Level::SweepBlock, Level::template ConvertPrefixChars<>};
}

// The levels this build has and this processor runs, in the order of the
// list, the portable one first and the best last.
std::span<const KernelLevel* const> UsableKernelLevels();

// The best usable level, asked of the processor once.
const KernelLevel& Kernels();

#include CTYCONV_KERNEL_LEVELS

#endif  // CTYCONV_KERNELS_KERNELS_H_
