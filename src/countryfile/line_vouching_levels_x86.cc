// Line vouching of an x86-64 build: the portable walk everywhere, the
// BMI one where the processor has it.
#include "countryfile/line_vouching.h"

std::vector<VouchLevel> UsableVouchLevels() {
  __builtin_cpu_init();
  std::vector<VouchLevel> levels{VouchLevel::kPortable};
  if (__builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2")) {
    levels.push_back(VouchLevel::kBmi);
  }
  return levels;
}

VouchedLines VouchForLinesAt(VouchLevel level, std::size_t start) {
  if (level == VouchLevel::kBmi) return VouchForLinesBmi(start);
  return VouchForLinesPortable(start);
}

VouchedLines VouchForLines(std::size_t start) {
  // Asked once: the processor does not change during a run.
  static const VouchLevel best = UsableVouchLevels().back();
  return VouchForLinesAt(best, start);
}
