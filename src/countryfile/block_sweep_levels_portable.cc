// Block sweeps of a build for a processor other than x86-64: the
// portable one only.
#include "countryfile/block_sweep.h"

std::vector<SweepLevel> UsableSweepLevels() { return {SweepLevel::kPortable}; }

SweptBlock SweepBlockAt(SweepLevel /*level*/, const char* data, std::size_t size,
                        std::uint64_t* line_ends, DigestWord* lanes) {
  return SweepBlockPortable(data, size, line_ends, lanes);
}

SweptBlock SweepBlock(const char* data, std::size_t size, std::uint64_t* line_ends,
                      DigestWord* lanes) {
  return SweepBlockPortable(data, size, line_ends, lanes);
}
