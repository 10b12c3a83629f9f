// Decides, before anything is written, whether the country file has the
// layout that the conversion relies on.
#ifndef CTYCONV_COUNTRYFILE_FORMAT_CHECK_H_
#define CTYCONV_COUNTRYFILE_FORMAT_CHECK_H_

#include <cstdint>

#include "countryfile/reader.h"

// True when `line` breaks one of the layout rules.
bool IsBadLine(CountryLine line);

// Reads the whole country file and gives the number of its first bad
// line, or 0 when every line passes. Opens and closes the file itself.
std::uint64_t CheckCountryFile();

#endif  // CTYCONV_COUNTRYFILE_FORMAT_CHECK_H_
