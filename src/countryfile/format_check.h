// Decides, before anything is written, whether the country file has the
// layout that the conversion relies on.
#ifndef CTYCONV_COUNTRYFILE_FORMAT_CHECK_H_
#define CTYCONV_COUNTRYFILE_FORMAT_CHECK_H_

#include <cstdint>
#include <string>

#include "countryfile/layout_rules.h"
#include "countryfile/reader.h"

// What the check found at the first bad line, for the refusal to say.
struct BadLineFinding {
  layout_rules::Rule Broken = layout_rules::Rule::kNone;
  // Without --fold, a line of 83 to 255 characters or one that begins
  // with "#": a line of today's files, which --fold would read.
  bool FoldWouldRead = false;
};

// What the last CheckCountryFile found at its first bad line; kNone when
// it has none.
const BadLineFinding& FirstBadLineFinding();

// What the check saw of a file's entries, for the warnings after a
// conversion: a file cut short or empty still passes every line rule.
// An entry is a header line and the lines after it up to the next one;
// with --fold, comment lines are not among them.
struct EntryFindings {
  // A header line that is not starred: a country the target will hold.
  bool HasCountry = false;
  // The header line of the first entry whose last line is not a prefix
  // line ending with ";"; 0 when every entry ends so.
  std::uint64_t FirstUnendedEntry = 0;
};

// What the last CheckCountryFile saw of a file that passes.
const EntryFindings& CheckedEntries();

// Reads the whole country file and gives the number of its first bad
// line, or 0 when every line passes; with `fold`, by the rules of today's
// layout. Opens and closes the file itself.
std::uint64_t CheckCountryFile(bool fold = false);

// The reason a refusal gives for its bad line `line_number`, by
// FirstBadLineFinding.
std::string RefusalReason(std::uint64_t line_number, bool fold);

#endif  // CTYCONV_COUNTRYFILE_FORMAT_CHECK_H_
