// The country file's columns and the layout rules of one line, in one
// place for both passes; inline, since each pass runs them once per line.
// Columns are counted from 1, indexes from 0.
#ifndef CTYCONV_COUNTRYFILE_LAYOUT_RULES_H_
#define CTYCONV_COUNTRYFILE_LAYOUT_RULES_H_

#include <cstddef>

#include "countryfile/reader.h"

namespace layout_rules {

constexpr std::size_t kMaxGoodLength = 82;

// Column 70 of a header holds "*" for a starred entry, else the first
// character of its primary prefix field, columns 70 to 74.
constexpr std::size_t kStarColumn = 70;
constexpr std::size_t kPrefixFieldColumn = 70;
constexpr std::size_t kPrefixFieldLength = 5;

// A prefix line starts with a blank; any other first character makes a
// header. An empty line is neither and never passes the check.
inline bool IsPrefixLine(CountryLine line) { return !line.empty() && line.front() == ' '; }
inline bool IsHeaderLine(CountryLine line) { return !line.empty() && line.front() != ' '; }

// A line of either kind whose column 70 holds "*" is never converted.
inline bool IsStarred(CountryLine line) {
  return line.size() >= kStarColumn && line[kStarColumn - 1] == '*';
}

// The country's name runs to the first ":" of its header, inclusive; to
// its end when it has none.
inline std::size_t NameLength(CountryLine header) {
  const std::size_t colon = header.find(':');
  return colon == CountryLine::npos ? header.size() : colon + 1;
}

// Columns 70 to 74 of a header, as many of them as it has.
inline CountryLine PrefixField(CountryLine header) {
  if (header.size() < kPrefixFieldColumn) return {};
  return header.substr(kPrefixFieldColumn - 1, kPrefixFieldLength);
}

constexpr CountryLine kContinentCodes[] = {"NA:", "SA:", "AF:", "EU:", "OC:", "AS:"};

// Columns 37 to 39, of a line that has them: one of the codes.
inline bool HasContinentCode(CountryLine line) {
  const CountryLine field = line.substr(36, 3);
  for (const CountryLine code : kContinentCodes) {
    if (field == code) return true;
  }
  return false;
}

// The rules of a header, a line that does not start with a blank, for a
// line of at most kMaxGoodLength characters. A header needs column 48,
// so one length test covers all its columns (29, 34 and 48, counted
// from 1).
[[gnu::always_inline]] inline bool BreaksHeaderLayout(CountryLine line) {
  return line.size() < 48 || line[28] != ':' || line[33] != ':' || line[47] != ':' ||
         !HasContinentCode(line);
}

[[gnu::always_inline]] inline bool BreaksLayout(CountryLine line) {
  if (line.empty() || line.size() > kMaxGoodLength) return true;
  if (IsPrefixLine(line)) return line.back() != ',' && line.back() != ';';
  return BreaksHeaderLayout(line);
}

}  // namespace layout_rules

#endif  // CTYCONV_COUNTRYFILE_LAYOUT_RULES_H_
