// Line vouching of a build for a processor other than x86-64: the
// portable walk only.
#include "countryfile/line_vouching.h"

std::vector<VouchLevel> UsableVouchLevels() { return {VouchLevel::kPortable}; }

VouchedLines VouchForLinesAt(VouchLevel /*level*/, std::size_t start) {
  return VouchForLinesPortable(start);
}

VouchedLines VouchForLines(std::size_t start) { return VouchForLinesPortable(start); }
