// Vouches in bulk for the lines of the block in hand that have the
// common shapes, so that the check judges one line at a time only where
// a line breaks the layout or runs out of the block. One unit per
// processor level, the portable one complete on every processor and the
// reference for the others.
#ifndef CTYCONV_COUNTRYFILE_LINE_VOUCHING_H_
#define CTYCONV_COUNTRYFILE_LINE_VOUCHING_H_

#include <cstddef>
#include <cstdint>
#include <vector>

struct VouchedLines {
  std::size_t Next;     // the start of the first line not vouched for
  std::uint64_t Lines;  // the lines from the start up to it
};

// From the line that starts at `start` in the reader's block on: every
// line up to Next passes the layout rules and ends inside the block. The
// line at Next is bad, runs out of the block, or is one the walk leaves
// to the caller.
VouchedLines VouchForLines(std::size_t start);

enum class VouchLevel { kPortable, kBmi };

// The levels this build has and this processor runs, the portable one
// first and the best last; VouchForLines with the unit of one of them.
std::vector<VouchLevel> UsableVouchLevels();
VouchedLines VouchForLinesAt(VouchLevel level, std::size_t start);

VouchedLines VouchForLinesPortable(std::size_t start);
VouchedLines VouchForLinesBmi(std::size_t start);

#endif  // CTYCONV_COUNTRYFILE_LINE_VOUCHING_H_
