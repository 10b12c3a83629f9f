// Reads the country file as lines: CR or CR LF ends a line, a Ctrl-Z ends
// the data, and a line keeps at most its first 255 characters. The file
// is streamed in large blocks, so memory stays flat for any input.
#ifndef CTYCONV_COUNTRYFILE_READER_H_
#define CTYCONV_COUNTRYFILE_READER_H_

#include <cstddef>
#include <string_view>

#include "run/platform.h"

constexpr std::size_t kMaxLineLength = 255;

// The input is read in blocks of this size.
constexpr std::size_t kReadBlockSize = std::size_t{1} << 20;

// One line as read, without its line end. The text stays valid until the
// next call of AtEnd or ReadCountryLine.
using CountryLine = std::string_view;

// The name the input is opened under ("CTY.DAT" or a case variant).
extern std::string CountryFileName;

// Opens CountryFileName, standing before line 1.
void OpenCountryFile();

// True when no further line can be read.
bool AtEnd();

// The next line; only when AtEnd() is false.
CountryLine ReadCountryLine();

CalendarDate CountryFileDate();

void CloseCountryFile();

#endif  // CTYCONV_COUNTRYFILE_READER_H_
