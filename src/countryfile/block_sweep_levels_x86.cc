// Block sweeps of an x86-64 build: SSE2 everywhere, AVX2 where the
// processor has it.
#include "countryfile/block_sweep.h"

std::vector<SweepLevel> UsableSweepLevels() {
  __builtin_cpu_init();
  std::vector<SweepLevel> levels{SweepLevel::kPortable, SweepLevel::kSse2};
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
      __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt")) {
    levels.push_back(SweepLevel::kAvx2);
  }
  return levels;
}

SweptBlock SweepBlockAt(SweepLevel level, const char* data, std::size_t size,
                        std::uint64_t* line_ends, DigestWord* lanes) {
  switch (level) {
    case SweepLevel::kPortable:
      return SweepBlockPortable(data, size, line_ends, lanes);
    case SweepLevel::kSse2:
      return SweepBlockSse2(data, size, line_ends, lanes);
    case SweepLevel::kAvx2:
      return SweepBlockAvx2(data, size, line_ends, lanes);
  }
  return SweepBlockPortable(data, size, line_ends, lanes);
}

SweptBlock SweepBlock(const char* data, std::size_t size, std::uint64_t* line_ends,
                      DigestWord* lanes) {
  // Asked once: the processor does not change during a run.
  static const SweepLevel best = UsableSweepLevels().back();
  return SweepBlockAt(best, data, size, line_ends, lanes);
}
