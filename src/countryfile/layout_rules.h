// The country file's columns and the layout rules of one line, in one
// place for both passes; inline, since each pass runs them once per line.
// Columns are counted from 1, indexes from 0.
#ifndef CTYCONV_COUNTRYFILE_LAYOUT_RULES_H_
#define CTYCONV_COUNTRYFILE_LAYOUT_RULES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "countryfile/reader.h"
#include "kernels/swar.h"
#include "text/word_set.h"

namespace layout_rules {

// The longest line of the plain layout, the one without --fold.
constexpr std::size_t kMaxPlainLineLength = 82;
// With --fold, the layout of today's files: a line may be as long as the
// reader keeps, and a longer one is refused rather than cut.
constexpr std::size_t kMaxFoldLength = kMaxLineLength;

// With --fold, a line that begins with "#" is a comment, which neither
// pass judges or converts.
inline bool IsCommentLine(CountryLine line) { return !line.empty() && line.front() == '#'; }

// Column 70 of a header holds "*" for a starred entry, else the first
// character of its primary prefix field, columns 70 to 74.
constexpr std::size_t kStarColumn = 70;
constexpr std::size_t kPrefixFieldColumn = 70;
constexpr std::size_t kPrefixFieldLength = 5;

// A prefix line starts with a blank; any other first character makes a
// header. An empty line is neither and never passes the check.
inline bool IsPrefixLine(CountryLine line) { return !line.empty() && line.front() == ' '; }
inline bool IsHeaderLine(CountryLine line) { return !line.empty() && line.front() != ' '; }

// A line of either kind whose column 70 holds "*" is never converted.
inline bool IsStarred(CountryLine line) {
  return line.size() >= kStarColumn && line[kStarColumn - 1] == '*';
}

constexpr CountryLine kContinentCodes[] = {"NA:", "SA:", "AF:", "EU:", "OC:", "AS:"};
constexpr std::size_t kContinentCodeLength = 3;

constexpr auto kContinentCodeSet = [] {
  std::array<std::uint64_t, std::size(kContinentCodes)> words{};
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = PackedText(kContinentCodes[i]);
  return MakeWordSet<4>(words);
}();

// Columns 37 to 39, of a line that has them: one of the codes. The line
// is followed by kLineSlack readable bytes, so one load takes them.
inline bool HasContinentCode(CountryLine line) {
  static_assert(36 + sizeof(std::uint64_t) <= 39 + kLineSlack);
  constexpr std::uint64_t kCodeBytes = (std::uint64_t{1} << 8 * kContinentCodeLength) - 1;
  return kContinentCodeSet.Contains(swar::Load(line.data() + 36) & kCodeBytes);
}

// A header needs column 48, so one length test covers all its columns
// (29, 34 and 48, counted from 1).
inline bool HasHeaderColons(CountryLine line) {
  return line.size() >= 48 && line[28] == ':' && line[33] == ':' && line[47] == ':';
}

inline bool EndsPrefixLine(CountryLine line) { return line.back() == ',' || line.back() == ';'; }

// The rules in the order the check tests them, so that a bad line is
// reported by the first one it breaks.
enum class Rule : unsigned char {
  kNone,
  kLength,
  kNotEmpty,
  kPrefixLineEnd,
  kHeaderColons,
  kContinentCode,
};

// The first rule that `line`, as the reader gives it, breaks. Inline
// everywhere: the check runs it on every line.
[[gnu::always_inline]] inline Rule FirstBrokenRule(CountryLine line, std::size_t max_length) {
  if (line.size() > max_length) return Rule::kLength;
  if (line.empty()) return Rule::kNotEmpty;
  if (IsPrefixLine(line)) return EndsPrefixLine(line) ? Rule::kNone : Rule::kPrefixLineEnd;
  if (!HasHeaderColons(line)) return Rule::kHeaderColons;
  return HasContinentCode(line) ? Rule::kNone : Rule::kContinentCode;
}

// Whether the check refuses `line`, as the reader gives it; with `fold`,
// by the rules of today's layout. The check's own loop calls it with
// `fold` fixed, so the test of the other layout drops out.
[[gnu::always_inline]] inline bool IsBadLine(CountryLine line, bool fold) {
  if (fold) return !IsCommentLine(line) && FirstBrokenRule(line, kMaxFoldLength) != Rule::kNone;
  return FirstBrokenRule(line, kMaxPlainLineLength) != Rule::kNone;
}

// What a refusal says of each rule, after "Line N "; the length rule's
// text goes on with the limit and " characters.".
inline std::string_view RuleText(Rule rule) {
  switch (rule) {
    case Rule::kLength:
      return "is longer than ";
    case Rule::kNotEmpty:
      return "is empty.";
    case Rule::kPrefixLineEnd:
      return "is a prefix line that does not end with \",\" or \";\".";
    case Rule::kHeaderColons:
      return "is a header line without \":\" in columns 29, 34 and 48.";
    case Rule::kContinentCode:
      return "is a header line without a continent code (NA:, SA:, AF:, EU:, OC:, AS:) in "
             "columns 37 to 39.";
    case Rule::kNone:
      break;
  }
  return "";
}

// Shown under the reason when a file refused without --fold has the
// layout of today's files at its bad line.
constexpr std::string_view kFoldHint =
    "ctyconv --fold converts country files with lines of up to 255 characters and comment "
    "lines that begin with #.";

}  // namespace layout_rules

#endif  // CTYCONV_COUNTRYFILE_LAYOUT_RULES_H_
