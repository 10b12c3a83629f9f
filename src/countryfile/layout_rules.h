// The layout rules of one line, inlined where the check runs them once
// per line.
#ifndef CTYCONV_COUNTRYFILE_LAYOUT_RULES_H_
#define CTYCONV_COUNTRYFILE_LAYOUT_RULES_H_

#include <cstring>

#include "countryfile/reader.h"

namespace layout_rules {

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

// The rules of a header, a line that does not start with a blank, for a
// line of at most kMaxGoodLength characters. A header needs column 48,
// so one length test covers all its columns (29, 34 and 48, counted
// from 1).
[[gnu::always_inline]] inline bool BreaksHeaderLayout(CountryLine line) {
  return line.size() < 48 || line[28] != ':' || line[33] != ':' || line[47] != ':' ||
         !IsContinentField(line);
}

[[gnu::always_inline]] inline bool BreaksLayout(CountryLine line) {
  if (line.empty() || line.size() > kMaxGoodLength) return true;
  if (line.front() == ' ') return line.back() != ',' && line.back() != ';';
  return BreaksHeaderLayout(line);
}

}  // namespace layout_rules

#endif  // CTYCONV_COUNTRYFILE_LAYOUT_RULES_H_
