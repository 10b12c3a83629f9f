#include "countryfile/format_check.h"

#include <cstring>

namespace {

constexpr std::size_t kMaxGoodLength = 82;

// Columns 37 to 39, of a line that has them: one of the codes, then a
// colon.
[[gnu::always_inline]] inline bool IsContinentField(CountryLine line) {
  static constexpr const char* kContinentCodes[] = {"NA", "SA", "AF", "EU", "OC", "AS"};
  if (line[38] != ':') return false;
  for (const char* code : kContinentCodes) {
    if (std::memcmp(line.data() + 36, code, 2) == 0) return true;
  }
  return false;
}

// IsBadLine, inlined into the check's loop, where it runs once per line.
// A header needs column 48, so one length test covers all its columns
// (29, 34 and 48, counted from 1).
[[gnu::always_inline]] inline bool BreaksLayout(CountryLine line) {
  if (line.empty() || line.size() > kMaxGoodLength) return true;
  if (line.front() == ' ') return line.back() != ',' && line.back() != ';';
  return line.size() < 48 || line[28] != ':' || line[33] != ':' || line[47] != ':' ||
         !IsContinentField(line);
}

}  // namespace

bool IsBadLine(CountryLine line) { return BreaksLayout(line); }

// The lines that end inside a block are walked with the position in a
// register; only a line that runs into the next block goes through
// ReadCountryLine. Cutting a line to its first 255 characters cannot
// change the verdict: either way it is too long.
std::uint64_t CheckCountryFile() {
  using namespace country_file;
  std::uint64_t line_number = 0;
  OpenCountryFile();
  while (!AtEnd()) {
    std::size_t start = Position;
    for (std::size_t end; (end = FindLineEnd(start)) != Limit; start = LineAfter(end)) {
      ++line_number;
      if (BreaksLayout({Block + start, end - start})) {
        CloseCountryFile();
        return line_number;
      }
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
