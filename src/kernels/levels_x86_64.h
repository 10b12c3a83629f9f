// The level types of an x86-64 build, in the order of the level table
// (kernels/levels_x86_64.cc).
#ifndef CTYCONV_KERNELS_LEVELS_X86_64_H_
#define CTYCONV_KERNELS_LEVELS_X86_64_H_

#include <cstdint>
#include <string_view>

#include "kernels/kernels.h"
#include "kernels/level_avx2.h"
#include "kernels/level_portable.h"
#include "target/prefix_char_table.h"

// Every x86-64 processor has SSE2: it sweeps a block more than twice as
// fast as the portable level, but sorted prefix lines by compares no
// faster than the portable table does, so its lines are the portable
// level's.
struct Sse2Level {
  static constexpr const char* kName = "SSE2";
  static constexpr auto SweepBlock = SweepBlockSse2;

  template <const PrefixCharTable& kChars = kPrefixChars>
  static char* ConvertPrefixChars(std::string_view line, std::uint64_t& count, char* out) {
    return PortableLevel::ConvertPrefixChars<kChars>(line, count, out);
  }
};

using KernelLevels = KernelLevelList<PortableLevel, Sse2Level, Avx2Level>;

#endif  // CTYCONV_KERNELS_LEVELS_X86_64_H_
