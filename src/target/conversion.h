// Turns the entries of the country file into the lines of the target:
// one comment line per country, one converted line per prefix line.
#ifndef CTYCONV_TARGET_CONVERSION_H_
#define CTYCONV_TARGET_CONVERSION_H_

#include <cstdint>
#include <string>
#include <string_view>

// The entry being converted.
struct EntryState {
  std::string Points;      // "1" once a header line has been taken
  std::string Prefix;      // the primary prefix padded to 6 characters
  bool InBracket = false;  // inside an override such as (17) or [30]
  bool Dropped = false;    // from a starred header line to the next header
};

extern EntryState Entry;

// Prefixes written from the country file; the fixed section never counts.
extern std::uint64_t PrefixCount;

// Drops blanks and ":" and pads with blanks to 6 characters.
std::string NormalizePrefix(std::string_view field);

// True for the nine countries whose lines the fixed section supplies.
bool IsFixedCountry(std::string_view prefix);

// Writes the start of a converted line at `out` and gives its end.
char* BeginPrefixLine(char* out);

// Writes `c` at `out`, turned or dropped, and gives the end.
char* EmitPrefixChar(char c, char* out);

// EmitPrefixChar for every character of `line`, 16 at a time; may write
// scratch bytes up to 16 past the end it gives.
char* EmitPrefixChars(std::string_view line, char* out);

// The two ways EmitPrefixChars has, apart for the tests: run copies, which
// any processor can do, and SSSE3 shuffles, only where HasShuffles()
// (target/prefix_chunk.h) is true.
char* EmitPrefixCharsByRuns(std::string_view line, char* out);
#if defined(__SSE2__)
char* EmitPrefixCharsByShuffles(std::string_view line, char* out);
#endif

// Converts the open country file, standing before its first line, to its
// end.
void ConvertEntries();

#endif  // CTYCONV_TARGET_CONVERSION_H_
