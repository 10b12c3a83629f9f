#include "run/run.h"

#include <string>

#include "countryfile/format_check.h"
#include "countryfile/reader.h"
#include "platform/platform.h"
#include "target/conversion.h"
#include "target/fixed_blocks.h"
#include "target/target_file.h"
#include "text/text.h"

int RunConversion() {
  ClearConsole();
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

  const std::uint64_t FirstBadLine = CheckCountryFile();
  if (FirstBadLine > 0) {
    ShowLine("Format of CTY.DAT unknown.");
    ShowLine("First error indicated at line nr " + std::to_string(FirstBadLine));
    ShowLine("Programu aborted...");
    return 0;
  }
  const ReadDigest checked = CountryFileDigest();

  OpenCountryFile();
  const CalendarDate date = CountryFileDate();
  const std::string date_stamp = DateStamp(date.Year, date.Month, date.Day);
  ShowLine("Date stamp of original CTY.DAT -  " + date_stamp);

  CreateTargetFile();
  WriteHeaderBlock(date_stamp);
  ConvertEntries();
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
