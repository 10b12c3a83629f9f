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
// The segments of the file are checked as jobs beside each other.
std::uint64_t CheckCountryFile();

// A segment's lines checked on their own: how many there are, or how many
// up to and with the first bad one.
struct CheckingJob {
  const CountrySegment* Segment = nullptr;  // nullptr while the slot is free
  std::uint64_t Lines = 0;
  bool Bad = false;
};

extern CheckingJob CheckingJobs[kSegmentsHeld];

// Runs the job in `slot`: what the platform's helpers call.
void CheckJob(std::size_t slot);

#endif  // CTYCONV_COUNTRYFILE_FORMAT_CHECK_H_
