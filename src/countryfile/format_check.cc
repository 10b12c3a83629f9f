#include "countryfile/format_check.h"

#include "countryfile/layout_rules.h"

using namespace layout_rules;

BadLineFinding FirstBadRule;

namespace {

[[gnu::cold, gnu::noinline]] void NoteBadLine(CountryLine line, bool fold) {
  const bool cut = LastLineCut();
  FirstBadRule = {FirstBrokenRule(line, cut, fold ? kMaxFoldLength : kMaxGoodLength),
                  !fold && ((!cut && line.size() > kMaxGoodLength) || IsCommentLine(line))};
}

// One loop per layout, so that the old one runs as it always has. Without
// --fold, cutting a line to its first 255 characters cannot change the
// verdict: either way it is too long.
template <bool kFold>
std::uint64_t FindFirstBadLine() {
  std::uint64_t line_number = 0;
  while (!AtEnd()) {
    ++line_number;
    const CountryLine line = ReadCountryLine();
    if (IsBadLine(line, LastLineCut(), kFold)) {
      NoteBadLine(line, kFold);
      return line_number;
    }
  }
  return 0;
}

}  // namespace

std::uint64_t CheckCountryFile(bool fold) {
  FirstBadRule = {};
  OpenCountryFile();
  const std::uint64_t first_bad_line = fold ? FindFirstBadLine<true>() : FindFirstBadLine<false>();
  CloseCountryFile();
  return first_bad_line;
}

std::string RefusalReason(std::uint64_t line_number, bool fold) {
  std::string reason = "Line " + std::to_string(line_number) + " ";
  reason += RuleText(FirstBadRule.Broken);
  if (FirstBadRule.Broken == Rule::kLength) {
    reason += std::to_string(fold ? kMaxFoldLength : kMaxGoodLength) + " characters.";
  }
  return reason;
}
