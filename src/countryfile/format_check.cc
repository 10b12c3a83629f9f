#include "countryfile/format_check.h"

#include "countryfile/layout_rules.h"

bool IsBadLine(CountryLine line) { return layout_rules::BreaksLayout(line); }

// Cutting a line to its first 255 characters cannot change the verdict:
// either way it is too long.
std::uint64_t CheckCountryFile() {
  std::uint64_t line_number = 0;
  OpenCountryFile();
  while (!AtEnd()) {
    ++line_number;
    if (layout_rules::BreaksLayout(ReadCountryLine())) {
      CloseCountryFile();
      return line_number;
    }
  }
  CloseCountryFile();
  return 0;
}
