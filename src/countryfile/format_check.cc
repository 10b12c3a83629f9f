#include "countryfile/format_check.h"

#include "countryfile/layout_rules.h"

using namespace layout_rules;

namespace {

BadLineFinding BadLineFound;
EntryFindings Entries;

[[gnu::cold, gnu::noinline]] void NoteBadLine(CountryLine line, bool fold) {
  const bool long_for_plain_layout = line.size() > kMaxPlainLineLength && !IsCutLine(line);
  BadLineFound = {FirstBrokenRule(line, fold ? kMaxFoldLength : kMaxPlainLineLength),
                  !fold && (long_for_plain_layout || IsCommentLine(line))};
}

// One loop per layout, so that the old one runs as it always has.
template <bool kFold>
std::uint64_t FindFirstBadLine(CountryFileReader input) {
  std::uint64_t line_number = 0;
  // The entry being read: its header line's number (0 before the first)
  // and whether its last line so far is a prefix line ending with ";".
  std::uint64_t entry = 0;
  bool entry_ended = false;
  EntryFindings found;
  while (!input.AtEnd()) {
    ++line_number;
    const CountryLine line = input.ReadCountryLine();
    if (IsBadLine(line, kFold)) {
      NoteBadLine(line, kFold);
      return line_number;
    }
    if constexpr (kFold) {
      if (IsCommentLine(line)) continue;
    }
    // A line that passed is not empty.
    if (line.front() != ' ') {
      if (entry != 0 && !entry_ended && found.FirstUnendedEntry == 0) {
        found.FirstUnendedEntry = entry;
      }
      entry = line_number;
      entry_ended = false;
      found.HasCountry |= !IsStarred(line);
    } else {
      entry_ended = line.back() == ';';
    }
  }
  if (entry != 0 && !entry_ended && found.FirstUnendedEntry == 0) found.FirstUnendedEntry = entry;
  Entries = found;
  return 0;
}

}  // namespace

const BadLineFinding& FirstBadLineFinding() { return BadLineFound; }

const EntryFindings& CheckedEntries() { return Entries; }

std::uint64_t CheckCountryFile(bool fold) {
  BadLineFound = {};
  Entries = {};
  const CountryFileReader input = OpenCountryFile();
  const std::uint64_t first_bad_line =
      fold ? FindFirstBadLine<true>(input) : FindFirstBadLine<false>(input);
  CloseCountryFile();
  return first_bad_line;
}

std::string RefusalReason(std::uint64_t line_number, bool fold) {
  std::string reason = "Line " + std::to_string(line_number) + " ";
  reason += RuleText(BadLineFound.Broken);
  if (BadLineFound.Broken == Rule::kLength) {
    reason += std::to_string(fold ? kMaxFoldLength : kMaxPlainLineLength) + " characters.";
  }
  return reason;
}
