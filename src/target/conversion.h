// Turns the entries of the country file into the lines of the target:
// one comment line per country, one converted line per prefix line.
#ifndef CTYCONV_TARGET_CONVERSION_H_
#define CTYCONV_TARGET_CONVERSION_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "countryfile/reader.h"

constexpr std::size_t kPrefixLength = 6;

// The entry being converted; each conversion starts from an empty one.
struct EntryState {
  // What each converted line of the entry begins with: the points "1", a
  // blank, the primary prefix padded to 6 characters and ",", or only
  // " ," before the first header line, when points and prefix are empty.
  // Room for 16 bytes, so that every line copies it by one fixed-size move.
  char LineStart[16] = {' ', ','};
  std::size_t LineStartSize = 2;
  // From a starred header line to the next header line.
  bool Dropped = false;
  // The primary prefix is one of the countries the fixed section supplies.
  bool Fixed = false;
};

// Prefixes written from the country file; the fixed section never counts.
extern std::uint64_t PrefixCount;

// With --fold, the longest target line, as VEXA.DAT's own header states;
// CR LF not counted.
constexpr std::size_t kMaxTargetLineLength = 80;

// Without --fold, the target lines the last ConvertEntries wrote longer than
// kMaxTargetLineLength, which VEXA.DAT does not allow.
std::uint64_t LongTargetLines();

// Converts the country file from where `input` stands, its first line,
// to its end into the target's buffer, and adds the prefixes written to
// PrefixCount. With `fold`, comment lines are passed over and every prefix
// line longer than kMaxTargetLineLength is folded into lines that fit.
void ConvertEntries(CountryFileReader& input, bool fold = false);

#endif  // CTYCONV_TARGET_CONVERSION_H_
