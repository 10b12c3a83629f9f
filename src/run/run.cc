#include "run/run.h"

#include <string>
#include <string_view>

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

}  // namespace

bool RefusedForFold;

RunOptions ParseArguments(int argc, const char* const* argv) {
  RunOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--fold") options.Fold = true;
    if (argument == "--help") options.Help = true;
    if (argument == "--version") options.Version = true;
  }
  return options;
}

int RunConversion(const RunOptions& options) {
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
  PrefixCount = 0;
  // The conversion starts from an empty entry, also in a second run in
  // one process.
  Entry = EntryState{};

  CountryFileName = FindFile("CTY.DAT");
  if (CountryFileName.empty()) {
    ShowLine("CTY.DAT missing!");
    ShowLine("Program aborted...");
    return 0;
  }

  const std::uint64_t FirstBadLine = CheckCountryFile(options.Fold);
  if (FirstBadLine > 0) {
    ShowLine("Format of CTY.DAT unknown.");
    ShowLine("First error indicated at line nr " + std::to_string(FirstBadLine));
    ShowLine("Programu aborted...");
    ShowErrorLine(RefusalReason(FirstBadLine, options.Fold));
    RefusedForFold = !options.Fold && FirstBadRule.TodaysLayout;
    if (RefusedForFold) ShowErrorLine(layout_rules::kFoldHint);
    return 0;
  }
  const ReadDigest checked = CountryFileDigest();

  OpenCountryFile();
  const CalendarDate date = CountryFileDate();
  const std::string date_stamp = DateStamp(date.Year, date.Month, date.Day);
  ShowLine("Date stamp of original CTY.DAT -  " + date_stamp);

  CreateTargetFile();
  WriteHeaderBlock(date_stamp);
  ConvertEntries(options.Fold);
  if (CountryFileDigest() != checked) {
    // What was converted goes out, and no fixed section or trailer after
    // it: the target is plainly incomplete.
    target_file::Flush();
    RunTimeError(kInputChanged, "read CTY.DAT");
  }
  WriteFixedSection();
  CloseCountryFile();
  WriteTrailer();
  CloseTargetFile();

  ShowLine("Conversion ready ->  VEXA.NEW  " + std::to_string(PrefixCount) + " prefix. writen.");
  ShowLine("Rename VEXA.NEW to VEXA.DAT and replace it in VEXAlog directory");
  return 0;
}
