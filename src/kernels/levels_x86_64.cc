// The level table of an x86-64 build: SSE2 is part of every such
// processor, AVX2 (with BMI, BMI2 and POPCNT) is asked of the
// processor.
#include "kernels/kernels.h"

namespace {

bool HasAvx2Level() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

constexpr KernelLevel kTable[] = {KernelLevelEntry<PortableLevel>(), KernelLevelEntry<Sse2Level>(),
                                  KernelLevelEntry<Avx2Level>()};
const KernelLevel* const kLevels[] = {&kTable[0], &kTable[1], &kTable[2]};

}  // namespace

std::span<const KernelLevel* const> UsableKernelLevels() {
  static const std::size_t usable = HasAvx2Level() ? 3 : 2;
  return {kLevels, usable};
}

const KernelLevel& Kernels() {
  static const KernelLevel& best = *UsableKernelLevels().back();
  return best;
}
