// The routines that run over every byte, one set per instruction-set
// level, in one table: the rest of the program calls them through the
// level chosen once at start and never names an intrinsic. The portable
// level is complete on every processor and is the reference the others
// are tested against; a build for another processor has only it.
#ifndef CTYCONV_KERNELS_KERNELS_H_
#define CTYCONV_KERNELS_KERNELS_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "kernels/block_sweep.h"
#include "kernels/line_slack.h"

struct KernelLevel {
  const char* Name;

  // The first Ctrl-Z, the line ends and the digest of a block as read
  // (kernels/block_sweep.h).
  SweptBlock (*SweepBlock)(const char* data, std::size_t size, std::uint64_t* line_ends,
                           DigestWord* lanes);

  // The characters of a prefix line as the target takes them: digits,
  // capitals, "/" and "," kept, ";" written as ",", overrides in brackets
  // left out with what they enclose, the rest dropped. Writes them at
  // `out`, adds the prefixes written to `count` and gives the end. It
  // may load up to kLineSlack bytes past the line's end, and overwrite as
  // many behind the end it gives.
  char* (*ConvertPrefixChars)(std::string_view line, std::uint64_t& count, char* out);
};

extern const KernelLevel kPortableLevel;
extern const KernelLevel kSse2Level;
extern const KernelLevel kAvx2Level;

// The levels this build has and this processor runs, the portable one
// first and the best last.
std::span<const KernelLevel* const> UsableKernelLevels();

// The best usable level, asked of the processor once.
const KernelLevel& Kernels();

#endif  // CTYCONV_KERNELS_KERNELS_H_
