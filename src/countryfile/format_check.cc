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

// An entry, from its header line `entry`, has ended: the first one whose
// last line is not a prefix line ending with ";" is noted.
inline void EndEntry(EntryFindings& found, std::uint64_t entry, bool ended) {
  if (!ended && found.FirstUnendedEntry == 0) found.FirstUnendedEntry = entry;
}

// One loop per layout, so that the old one runs as it always has.
template <bool kFold>
std::uint64_t FindFirstBadLine(CountryFileReader input) {
  std::uint64_t line_number = 0;
  // The entry being read: its header line's number and whether its last
  // line so far is a prefix line ending with ";". Lines before the first
  // header are no entry, so they count as ended.
  std::uint64_t entry = 0;
  bool entry_ended = true;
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
    if (IsHeaderLine(line)) {
      EndEntry(found, entry, entry_ended);
      entry = line_number;
      entry_ended = false;
      found.HasCountry |= !IsStarred(line);
    } else {
      entry_ended = line.back() == ';';
    }
  }
  EndEntry(found, entry, entry_ended);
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
