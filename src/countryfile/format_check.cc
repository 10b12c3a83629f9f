#include "countryfile/format_check.h"

#include <cstring>

namespace {

constexpr std::size_t kMaxGoodLength = 82;

// Columns are counted from 1; a column past the end holds nothing.
bool Holds(CountryLine line, std::size_t column, char wanted) {
  return column <= line.size() && line[column - 1] == wanted;
}

bool IsContinentField(CountryLine line) {
  static constexpr const char* kContinentCodes[] = {"NA:", "SA:", "AF:", "EU:", "OC:", "AS:"};
  if (line.size() < 39) return false;
  for (const char* code : kContinentCodes) {
    if (std::memcmp(line.data() + 36, code, 3) == 0) return true;
  }
  return false;
}

// IsBadLine, inlined into the check's loop, where it runs once per line.
[[gnu::always_inline]] inline bool BreaksLayout(CountryLine line) {
  if (line.empty() || line.size() > kMaxGoodLength) return true;
  if (line.front() == ' ') return line.back() != ',' && line.back() != ';';
  return !Holds(line, 29, ':') || !Holds(line, 34, ':') || !Holds(line, 48, ':') ||
         !IsContinentField(line);
}

}  // namespace

bool IsBadLine(CountryLine line) { return BreaksLayout(line); }

std::uint64_t CheckCountryFile() {
  std::uint64_t first_bad_line = 0;
  std::uint64_t line_number = 0;
  OpenCountryFile();
  while (first_bad_line == 0 && !AtEnd()) {
    ++line_number;
    if (BreaksLayout(ReadCountryLine())) first_bad_line = line_number;
  }
  CloseCountryFile();
  return first_bad_line;
}
