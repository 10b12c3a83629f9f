// libFuzzer entry: any bytes as "CTY.DAT", one whole run in memory, and
// the properties that must hold for every input. A broken property aborts,
// so the fuzzer keeps the input that shows it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "test/memory_platform.h"

namespace {

constexpr std::string_view kOldTarget = "old target\r\n";
constexpr std::string_view kBanner = "Conversion of CTY.DAT (by CT QX7R) for LUMAlog\n";
constexpr std::string_view kRejected =
    "Format of CTY.DAT unknown.\nFirst error indicated at line nr ";
constexpr std::string_view kAborted = "\nProgramu aborted...\n";
// What a refusal's reason says of each rule, behind "Line N ".
constexpr std::string_view kReasons[] = {
    "is empty.",
    "is a prefix line that does not end with \",\" or \";\".",
    "is a header line without \":\" in columns 29, 34 and 48.",
    "is a header line without a continent code (NA:, SA:, AF:, EU:, OC:, AS:) in columns 37 to "
    "39.",
};
constexpr std::string_view kFoldHint =
    "ctyconv --fold converts country files with lines of up to 255 characters and comment "
    "lines that begin with #.\n";
constexpr std::string_view kDateLine = "Date stamp of original CTY.DAT -  07.03.1996\n";
constexpr std::string_view kReady = "Conversion ready ->  VEXA.NEW  ";
constexpr std::string_view kTrailer =
    "# =========================================================================\r\n"
    "# VEXA CONTEST LOG by QZ3TV (eof data_file)\r\n";
constexpr std::string_view kNoCountry =
    "Warning: CTY.DAT holds no country, so VEXA.NEW holds only the fixed section.\n";
constexpr std::string_view kCutEntry = "Warning: the entry at line ";
constexpr std::string_view kCutEntryEnd =
    " does not end with \";\", so CTY.DAT may be cut short.\n";
constexpr std::string_view kLongLines = "Warning: VEXA.NEW has ";
constexpr std::string_view kLongLinesEnd =
    " longer than 80 characters, the most VEXA.DAT allows; ctyconv --fold keeps every line "
    "within 80.\n";
constexpr std::string_view kFixedSectionStart = "#---------------VEXA--------------------";
constexpr std::size_t kHeaderBlockLines = 20;
constexpr std::size_t kFixedAndTrailerLines = 31;

void Expect(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\nconsole:\n%s", property, MemoryConsole.c_str());
  std::abort();
}

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// Reads the decimal number at the start of `text` into `number`; gives
// what follows it.
std::string_view TakeNumber(std::string_view text, std::uint64_t* number) {
  std::size_t digits = 0;
  *number = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    *number = *number * 10 + static_cast<std::uint64_t>(text[digits++] - '0');
  }
  Expect(digits > 0 && (digits == 1 || text[0] != '0'), "a number without leading zeros");
  return text.substr(digits);
}

// No file of these bytes has more lines than this: each CR or LF before
// the first Ctrl-Z ends at most one, and one more may follow the last.
std::uint64_t MostLines(std::string_view input) {
  const std::string_view data = input.substr(0, input.find('\x1a'));
  std::uint64_t lines = 1;
  for (char c : data) lines += c == '\r' || c == '\n' ? 1 : 0;
  return lines;
}

std::vector<std::string_view> SplitLines(std::string_view target) {
  std::vector<std::string_view> lines;
  for (std::size_t end; (end = target.find("\r\n")) != std::string_view::npos;) {
    lines.push_back(target.substr(0, end));
    target.remove_prefix(end + 2);
  }
  return lines;
}

// The points, blank, primary prefix and comma that begin a converted
// line ("1 DL    ," or, before any header line, " ,").
std::size_t LeadOf(std::string_view line) {
  const std::size_t lead = StartsWith(line, "1 ") ? 9 : 2;
  Expect(line.size() >= lead && line[lead - 1] == ',' && (lead == 9 || line[0] == ' '),
         "a converted line starts with points, blank, primary prefix and comma");
  return lead;
}

// The prefixes of one converted line: the commas behind its lead.
std::uint64_t PrefixesOnLine(std::string_view line) {
  const std::size_t lead = LeadOf(line);
  std::uint64_t prefixes = 0;
  for (char c : line.substr(lead)) {
    const bool prefix_char = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '/';
    Expect(prefix_char || c == ',', "a converted line holds only prefixes and commas");
    prefixes += c == ',' ? 1 : 0;
  }
  return prefixes;
}

void CheckRejected(std::string_view input, std::string_view console, bool fold) {
  Expect(MemoryFiles["VEXA.NEW"] == kOldTarget, "a rejected input leaves the target as it was");
  std::uint64_t bad_line = 0;
  std::string_view rest = TakeNumber(console.substr(kRejected.size()), &bad_line);
  Expect(bad_line >= 1 && bad_line <= MostLines(input), "the bad line lies within the file");
  Expect(StartsWith(rest, kAborted), "the rejection's console lines are as they were");
  rest.remove_prefix(kAborted.size());
  const std::string line = "Line " + std::to_string(bad_line) + " ";
  Expect(StartsWith(rest, line), "the reason names the bad line");
  rest.remove_prefix(line.size());
  const std::string too_long =
      std::string("is longer than ") + (fold ? "255" : "82") + " characters.";
  bool known = StartsWith(rest, too_long);
  std::size_t reason = too_long.size();
  for (const std::string_view start : kReasons) {
    if (!known && StartsWith(rest, start)) {
      known = true;
      reason = start.size();
    }
  }
  Expect(known && rest.substr(reason, 1) == "\n", "the reason is one of the rules");
  rest.remove_prefix(reason + 1);
  Expect(rest.empty() || (!fold && rest == kFoldHint),
         "only a hint at --fold may follow the reason, and never with it");
}

// With --fold, a line longer than 80 characters holds one prefix alone,
// ending at its comma or at the line's end.
void CheckFolded(std::string_view line) {
  if (line.size() <= 80) return;
  const std::string_view text = line.substr(LeadOf(line));
  const std::size_t comma = text.find(',');
  Expect(comma == std::string_view::npos || comma + 1 == text.size(),
         "a folded line is longer than 80 characters only for a single prefix");
}

// What the warnings after the summary say: whether the file holds a
// country, and how many target lines are too long (0 when not said).
struct Warnings {
  bool NoCountry = false;
  std::uint64_t LongLines = 0;
};

Warnings TakeWarnings(std::string_view input, std::string_view rest, bool fold) {
  Warnings said;
  if (StartsWith(rest, kNoCountry)) {
    said.NoCountry = true;
    rest.remove_prefix(kNoCountry.size());
  }
  if (StartsWith(rest, kCutEntry)) {
    std::uint64_t entry = 0;
    rest = TakeNumber(rest.substr(kCutEntry.size()), &entry);
    Expect(entry >= 1 && entry <= MostLines(input), "the cut entry lies within the file");
    Expect(StartsWith(rest, kCutEntryEnd), "the warning of a cut entry is as it stands");
    rest.remove_prefix(kCutEntryEnd.size());
  }
  if (StartsWith(rest, kLongLines)) {
    Expect(!fold, "--fold never warns of long lines");
    rest = TakeNumber(rest.substr(kLongLines.size()), &said.LongLines);
    const std::string_view noun = said.LongLines == 1 ? " line" : " lines";
    Expect(StartsWith(rest, noun), "one line, or N lines");
    rest.remove_prefix(noun.size());
    Expect(StartsWith(rest, kLongLinesEnd), "the warning of long lines is as it stands");
    rest.remove_prefix(kLongLinesEnd.size());
  }
  Expect(rest.empty(), "only the warnings, in their order, follow the summary");
  return said;
}

void CheckConverted(std::string_view input, std::string_view console, bool fold) {
  Expect(StartsWith(console, kDateLine), "the date stamp comes first");
  std::uint64_t shown = 0;
  console.remove_prefix(kDateLine.size());
  Expect(StartsWith(console, kReady), "the summary follows the date stamp");
  std::string_view rest = TakeNumber(console.substr(kReady.size()), &shown);
  constexpr std::string_view kSummaryEnd =
      " prefix. writen.\n"
      "Rename VEXA.NEW to VEXA.DAT and replace it in VEXAlog directory\n";
  Expect(StartsWith(rest, kSummaryEnd), "the summary ends the console lines");
  const Warnings said = TakeWarnings(input, rest.substr(kSummaryEnd.size()), fold);

  const std::string_view target = MemoryFiles["VEXA.NEW"];
  Expect(target.size() >= kTrailer.size() &&
             target.substr(target.size() - kTrailer.size()) == kTrailer,
         "the target ends with the trailer and CR LF");
  for (std::size_t cr = target.find('\r'); cr != std::string_view::npos;
       cr = target.find('\r', cr + 1)) {
    Expect(cr + 1 < target.size() && target[cr + 1] == '\n', "every CR ends a line with LF");
  }
  // A line end of the input never reaches the target inside a line.
  for (std::size_t lf = target.find('\n'); lf != std::string_view::npos;
       lf = target.find('\n', lf + 1)) {
    Expect(lf > 0 && target[lf - 1] == '\r', "every LF ends a line after a CR");
  }
  const std::vector<std::string_view> lines = SplitLines(target);
  Expect(lines.size() >= kHeaderBlockLines + kFixedAndTrailerLines, "all fixed blocks are written");
  const std::size_t fixed = lines.size() - kFixedAndTrailerLines;
  Expect(lines[fixed] == kFixedSectionStart, "the fixed section follows the entries");
  std::uint64_t written = 0;
  std::uint64_t long_lines = 0;
  bool country = false;
  for (std::size_t i = kHeaderBlockLines; i < fixed; ++i) {
    long_lines += lines[i].size() > 80 ? 1 : 0;
    if (StartsWith(lines[i], "#")) {
      country = true;
      continue;
    }
    written += PrefixesOnLine(lines[i]);
    if (fold) CheckFolded(lines[i]);
  }
  Expect(written == shown, "the summary counts the prefixes written");
  Expect(said.NoCountry == !country, "no country is said exactly when no comment line is written");
  if (!fold) Expect(said.LongLines == long_lines, "the long lines are counted");
}

// The console without the warning of long lines, which only a plain run
// gives.
std::string WithoutLongLines(const std::string& console) {
  const std::size_t at = console.find(kLongLines);
  return at == std::string::npos ? console : console.substr(0, at);
}

// The target with the lines of each run of prefix lines under one lead
// joined: folding only splits them, so the plain and the folded target
// give the same.
std::string Unfolded(std::string_view target) {
  std::string joined;
  std::string_view lead_before;
  for (const std::string_view line : SplitLines(target)) {
    const bool prefix_line = StartsWith(line, "1 ") || StartsWith(line, " ,");
    const std::string_view lead = prefix_line ? line.substr(0, LeadOf(line)) : line;
    if (prefix_line && lead == lead_before) {
      joined += line.substr(lead.size());
      continue;
    }
    joined += '\n';
    joined += line;
    lead_before = prefix_line ? lead : std::string_view();
  }
  return joined;
}

struct RunResult {
  std::string Console;
  std::string Target;
};

RunResult CheckRun(const std::string& input, bool fold, std::size_t cut) {
  const RunOptions options{.Fold = fold};
  // Reads cut at any size: the result must not depend on them.
  MemoryReadLimit = 1 + cut % 61;
  MemoryFiles = {{"CTY.DAT", input}, {"VEXA.NEW", std::string(kOldTarget)}};
  Expect(RunInMemory(options) == 0, "a run without file faults ends with status 0");
  const std::string cut_console = MemoryConsole;
  const std::string cut_target = MemoryFiles["VEXA.NEW"];

  MemoryReadLimit = 0;
  MemoryFiles = {{"CTY.DAT", input}, {"VEXA.NEW", std::string(kOldTarget)}};
  Expect(RunInMemory(options) == 0, "a run without file faults ends with status 0");
  Expect(MemoryConsole == cut_console && MemoryFiles["VEXA.NEW"] == cut_target,
         "reads cut short give the same result");
  std::string_view console = MemoryConsole;
  Expect(StartsWith(console, kBanner), "the banner comes first");
  console.remove_prefix(kBanner.size());
  if (StartsWith(console, kRejected)) {
    CheckRejected(input, console, fold);
  } else {
    CheckConverted(input, console, fold);
  }
  Expect(MemoryFiles["CTY.DAT"] == input, "the country file is never changed");
  return {MemoryConsole, MemoryFiles["VEXA.NEW"]};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t cut = 1;
  for (std::size_t i = 0; i < size; ++i) cut += data[i];
  const RunResult plain = CheckRun(input, false, cut);
  const RunResult folded = CheckRun(input, true, cut);
  // Without "#", --fold accepts all that the plain run accepts and only
  // folds its lines.
  if (input.find('#') == std::string::npos && plain.Target != kOldTarget) {
    Expect(folded.Console == WithoutLongLines(plain.Console),
           "--fold shows what the plain run shows, but for the long lines");
    Expect(Unfolded(folded.Target) == Unfolded(plain.Target),
           "--fold keeps every prefix, in order, and changes nothing else");
  }
  return 0;
}
