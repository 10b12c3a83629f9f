#include "kernels/block_sweep.h"
#include "kernels/chunk_portable.h"
#include "kernels/kernels.h"
#include "kernels/prefix_chars.h"

SweptBlock SweepBlockPortable(const char* data, std::size_t size, std::uint64_t* line_ends,
                              DigestWord* lanes) {
  std::size_t digested = 0;
  for (std::size_t base = 0;; base += kSweepGroup) {
    const char* group = data + base;
    std::uint64_t ends = 0;
    std::uint64_t stops = 0;
    for (std::size_t i = 0; i < kSweepGroup; ++i) {
      ends |= std::uint64_t{group[i] == '\r' || group[i] == '\n'} << i;
      stops |= std::uint64_t{group[i] == '\x1a'} << i;
    }
    const std::size_t in_data = size - base;
    if (in_data < kSweepGroup) stops &= (std::uint64_t{1} << in_data) - 1;
    line_ends[base / kSweepGroup] = ends;
    if (stops != 0) return {base + static_cast<std::size_t>(std::countr_zero(stops)), digested};
    if (in_data < kSweepGroup) return {size, digested};
    if (lanes != nullptr) {
      for (std::size_t i = 0; i < kDigestLanes; ++i) {
        lanes[i] = DigestMix(lanes[i], LoadWord(group + kDigestWordBytes * i));
      }
      digested += kSweepGroup;
    }
  }
}

namespace {

char* ConvertPrefixCharsPortable(std::string_view line, std::uint64_t& count, char* out) {
  return prefix_chars::ConvertPrefixCharsWith<PortableChunk>(line, count, out);
}

}  // namespace

const KernelLevel kPortableLevel = {"portable", SweepBlockPortable, ConvertPrefixCharsPortable};
