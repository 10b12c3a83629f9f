#include "countryfile/format_check.h"

#include "countryfile/layout_rules.h"

bool IsBadLine(CountryLine line) { return layout_rules::BreaksLayout(line); }

// The lines that end inside a block are vouched for in bulk where they
// can be, and walked one by one with the position in a register where
// they cannot; only a line that runs into the next block goes through
// ReadCountryLine. Cutting a line to its first 255 characters cannot
// change the verdict: either way it is too long.
std::uint64_t CheckCountryFileAt(VouchLevel level) {
  using namespace country_file;
  using layout_rules::BreaksLayout;
  std::uint64_t line_number = 0;
  OpenCountryFile();
  while (!AtEnd()) {
    std::size_t start = Position;
    for (;;) {
      const VouchedLines vouched = VouchForLinesAt(level, start);
      line_number += vouched.Lines;
      start = vouched.Next;
      const std::size_t end = FindLineEnd(start);
      if (end == Limit) break;
      ++line_number;
      if (BreaksLayout({Block + start, end - start})) {
        CloseCountryFile();
        return line_number;
      }
      start = LineAfter(end);
    }
    Position = start;
    if (AtEnd()) break;
    ++line_number;
    if (BreaksLayout(ReadCountryLine())) {
      CloseCountryFile();
      return line_number;
    }
  }
  CloseCountryFile();
  return 0;
}

std::uint64_t CheckCountryFile() {
  // Asked once: the processor does not change during a run.
  static const VouchLevel best = UsableVouchLevels().back();
  return CheckCountryFileAt(best);
}
