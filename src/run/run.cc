/*
 * Takes CTY.DAT through one whole conversion to VEXA.NEW and tells the user on the console how it
 * went. The country file is read twice: a first pass checks the layout, and a second converts,
 * with a digest of each pass compared to prove that both saw the same bytes. The target is created
 * between the two, so a missing or refused input leaves an older VEXA.NEW alone. Results pass
 * between the steps largely through shared state, such as the prefix count and the check's
 * findings, so the order of calls in RunConversion matters.
 */
#include "run/run.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "countryfile/format_check.h"
#include "countryfile/reader.h"
#include "platform/platform.h"
#include "target/conversion.h"
#include "target/fixed_blocks.h"
#include "target/target_file.h"
#include "text/text.h"

#ifndef CTYCONV_VERSION
#error "CMake defines CTYCONV_VERSION from the project's version"
#endif

namespace {

// Set by each RunConversion; see LastRunRefusedForFold.
bool RefusedForFold;

void ShowUsage() {
  ShowLine("Usage: ctyconv [--fold]");
  ShowLine("Reads CTY.DAT, CT's country file, in the current folder and writes VEXA.NEW,");
  ShowLine("VEXAlog's prefix file, beside it; rename that to VEXA.DAT for VEXAlog.");
  ShowLine("  --fold     for country files published since 2023: lines of up to 255");
  ShowLine("             characters and comment lines that begin with #; every line");
  ShowLine("             of VEXA.NEW is kept within 80 characters");
  ShowLine("  --help     show this text");
  ShowLine("  --version  show the version");
  ShowLine(ManualLine());
}

// ASCII letters in lower case, the rest as it is: names are compared in
// any letter case, whatever the locale.
std::string LowerCase(std::string text) {
  for (char& c : text) {
    // The range test leaves digits, punctuation and bytes above ASCII alone; 'C' (67) becomes 67 -
    // 65 + 97 = 99, which is 'c'.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Country files are published under other names (cty_wt.dat, wl_cty.dat)
// and as zips; without CTY.DAT, the user is told of those beside it.
void ShowOtherCountryFiles() {
  constexpr std::size_t kMostShown = 3;
  std::vector<std::string> names = RegularFileNames();
  // Sorted, so that the names shown do not depend on the order in which the folder lists them.
  std::sort(names.begin(), names.end());
  std::size_t shown = 0;
  for (const std::string& name : names) {
    if (shown == kMostShown) break;
    const std::string lower = LowerCase(name);
    // "cty" may stand anywhere in a .dat name, so "WL_CTY.DAT" matches, but a zip must begin with
    // it.
    if (lower.ends_with(".dat") && lower.find("cty") != std::string::npos) {
      ShowErrorLine("Found " + name + " here: copy or rename it to CTY.DAT to convert it.");
    } else if (lower.starts_with("cty") && lower.ends_with(".zip")) {
      ShowErrorLine("Found " + name + " here: unzip it and convert the cty.dat inside.");
    } else {
      // Skips the count below, so unrelated files do not use up the three places.
      continue;
    }
    ++shown;
  }
}

// A conversion that ended well may still not be what the user thinks:
// nothing but the fixed section, a file cut short, or lines VEXA.DAT
// does not allow.
void ShowWarnings(bool fold) {
  const EntryFindings& entries = CheckedEntries();
  if (!entries.HasCountry) {
    ShowErrorLine("Warning: CTY.DAT holds no country, so VEXA.NEW holds only the fixed section.");
  }
  // Lines count from 1, which leaves 0 free to mean that every entry was ended.
  if (entries.FirstUnendedEntry != 0) {
    ShowErrorLine("Warning: the entry at line " + std::to_string(entries.FirstUnendedEntry) +
                  " does not end with \";\", so CTY.DAT may be cut short.");
  }
  // This warning has to stay last: the fuzzer cuts a plain run's console where it begins and
  // expects the rest to equal the folded run's console.
  const std::uint64_t long_lines = LongTargetLines();
  if (!fold && long_lines > 0) {
    const std::string lines = long_lines == 1 ? "1 line" : std::to_string(long_lines) + " lines";
    ShowErrorLine(
        "Warning: VEXA.NEW has " + lines +
        " longer than 80 characters, the most VEXA.DAT allows; ctyconv --fold keeps every "
        "line within 80.");
  }
}

}  // namespace

RunOptions ParseArguments(int argc, const char* const* argv) {
  RunOptions options;
  // Starts at 1 because argv[0] is the program's own name. Options add up in any order; with both
  // --help and --version, RunConversion answers the help alone.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--fold") options.Fold = true;
    if (argument == "--help") options.Help = true;
    if (argument == "--version") options.Version = true;
  }
  return options;
}

bool LastRunRefusedForFold() { return RefusedForFold; }

int RunConversion(const RunOptions& options) {
  // Reset ahead of every return, so that a run which ends early does not repeat the answer of the
  // run before it.
  RefusedForFold = false;
  if (options.Help) {
    ShowUsage();
    return 0;
  }
  if (options.Version) {
    ShowLine("ctyconv " CTYCONV_VERSION);
    return 0;
  }
  if (!options.KeepScreen) ClearConsole();
  ShowLine("Conversion of CTY.DAT (by CT QX7R) for LUMAlog");
  // The count outlives a call; without this, a second run in the same process would add its
  // prefixes to the first's.
  PrefixCount = 0;

  CountryFileName = FindFile("CTY.DAT");
  if (CountryFileName.empty()) {
    ShowLine("CTY.DAT missing!");
    ShowLine("Program aborted...");
    ShowOtherCountryFiles();
    return 0;
  }

  // Gives the number of the first line that breaks the layout, or 0 when the whole file passes.
  const std::uint64_t FirstBadLine = CheckCountryFile(options.Fold);
  if (FirstBadLine > 0) {
    ShowLine("Format of CTY.DAT unknown.");
    ShowLine("First error indicated at line nr " + std::to_string(FirstBadLine));
    ShowLine("Programu aborted...");
    ShowErrorLine(RefusalReason(FirstBadLine, options.Fold));
    // A refusal under --fold never sets this, since advising the option already in use would not
    // help.
    RefusedForFold = !options.Fold && FirstBadLineFinding().FoldWouldRead;
    if (RefusedForFold) ShowErrorLine(layout_rules::kFoldHint);
    // A refusal is an orderly end with status 0, as is a missing file, so a caller cannot tell
    // either from success by the status.
    return 0;
  }
  // Kept before the file is opened again, as the digest asked for after ConvertEntries is that of
  // the second reading.
  const ReadDigest checked = CountryFileDigest();

  CountryFileReader input = OpenCountryFile();
  const CalendarDate date = CountryFileDate();
  const std::string date_stamp = DateStamp(date.Year, date.Month, date.Day);
  ShowLine("Date stamp of original CTY.DAT -  " + date_stamp);

  CreateTargetFile();
  WriteHeaderBlock(date_stamp);
  ConvertEntries(input, options.Fold);
  // Can be judged only once the entries are converted. A difference means the file changed after
  // its check, so the line rules established there no longer vouch for what was converted.
  if (CountryFileDigest() != checked) {
    // What was converted goes out, and no fixed section or trailer after
    // it: the target is plainly incomplete.
    FlushTargetFile();
    // Ends the run, so the flush has to come first and the summary below is never shown for such a
    // target.
    RunTimeError(kInputChanged, "read CTY.DAT");
  }
  WriteFixedSection();
  CloseCountryFile();
  WriteTrailer();
  CloseTargetFile();

  // Shown only after the target is closed, so a failed write ends the run before success is
  // announced.
  ShowLine("Conversion ready ->  VEXA.NEW  " + std::to_string(PrefixCount) + " prefix. writen.");
  ShowLine("Rename VEXA.NEW to VEXA.DAT and replace it in VEXAlog directory");
  ShowWarnings(options.Fold);
  return 0;
}
