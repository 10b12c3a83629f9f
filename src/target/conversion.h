// Turns the entries of the country file into the lines of the target:
// one comment line per country, one converted line per prefix line.
#ifndef CTYCONV_TARGET_CONVERSION_H_
#define CTYCONV_TARGET_CONVERSION_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

constexpr std::size_t kPrefixLength = 6;

// A primary prefix as NormalizePrefix gives it.
struct PrefixText {
  char Chars[kPrefixLength];
  std::size_t Size;  // kPrefixLength
  std::string_view View() const { return {Chars, Size}; }
};

// The entry being converted.
struct EntryState {
  // What each converted line of the entry begins with: points, blank, the
  // primary prefix padded to 6 characters and ",", or only " ," before the
  // first header line; copied by one fixed-size move.
  char LineStart[16] = {' ', ','};
  std::size_t LineStartSize = 2;
  bool InBracket = false;  // inside an override such as (17) or [30]
  // No line of the entry is written: from a starred header line to the
  // next header, or for one of the countries the fixed section supplies.
  bool Skipped = false;
};

extern EntryState Entry;

// Prefixes written from the country file; the fixed section never counts.
extern std::uint64_t PrefixCount;

// Drops blanks and ":" from `field` (at most 5 characters) and pads with
// blanks to 6 characters.
PrefixText NormalizePrefix(std::string_view field);

// True for the nine countries whose lines the fixed section supplies.
bool IsFixedCountry(std::string_view prefix);

// Takes `prefix` as the entry's primary prefix, with points "1".
void StartEntry(const PrefixText& prefix);

// Writes the start of a converted line of `entry` at `out` and gives its
// end; the 16 bytes from `out` may be overwritten. Inline: it runs for
// every line written, and as a call it would cost as much as its work.
inline char* BeginPrefixLine(const EntryState& entry, char* out) {
  std::memcpy(out, entry.LineStart, sizeof entry.LineStart);
  return out + entry.LineStartSize;
}

// BeginPrefixLine for Entry, which starts outside an override.
inline char* BeginPrefixLine(char* out) {
  Entry.InBracket = false;
  return BeginPrefixLine(Entry, out);
}

// Writes `c` at `out`, turned or dropped, and gives the end.
char* EmitPrefixChar(char c, char* out);

// EmitPrefixChar for every character of `line`, a chunk at a time with
// the best kernel this processor has (target/chunk.h). It reads up to
// kMaxChunkSize bytes past the line's end and may write up to
// kMaxChunkScratch bytes past the end it gives.
char* EmitPrefixChars(std::string_view line, char* out);

// Converts the open country file, standing before its first line, to its
// end, from Entry, which it leaves as the last line left it.
void ConvertEntries();

#endif  // CTYCONV_TARGET_CONVERSION_H_
