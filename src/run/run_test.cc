/*
 * Runs whole conversions through RunInMemory and checks the status, the console text and the
 * target they leave; it also checks the argument parser and the reader by calling them directly.
 * Input, output and the simulated disturbances are globals: a test fills MemoryFiles with CTY.DAT,
 * runs, then looks at MemoryConsole and at VEXA.NEW in the same map. MemoryInputAfterCheck and
 * MemoryReadLimit change what later reads return, so the code that sets one puts it back before
 * the next case. Most tests loop over a table of rows and attach the row's name to each
 * expectation, since the line number of a failure is the same for all rows.
 */
#include "run/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "countryfile/reader.h"
#include "test/memory_platform.h"

namespace {

// 72 characters plus CR LF, 74 bytes in all, with a ":" in columns 29, 34 and 48, where the format
// check looks for them. FileOfSize counts on a short header like this one when it works out its
// padding.
const std::string kHeader =
    "Germany:                  14:  28:  EU:   51.00:   -10.00:    -1.0:  DL:\r\n";

// One entry holding `prefixes` prefixes, 24 to a line.
std::string FileWithPrefixes(std::uint64_t prefixes) {
  std::string bytes = kHeader;
  for (std::uint64_t i = 1; i <= prefixes; ++i) {
    // Prefixes 1, 25, 49 and so on open a new line; the leading blanks mark it as a prefix line. A
    // full line has 4 + 24 * 3 = 76 characters, within the 82 that a run without --fold accepts.
    if (i % 24 == 1) bytes += "    ";
    // The test for the last prefix comes first, so that a count divisible by 24 still ends with
    // ";": of 48 prefixes, number 24 gets "DA,\r\n" and number 48 gets "DA;\r\n".
    bytes += i == prefixes ? "DA;\r\n" : (i % 24 == 0 ? "DA,\r\n" : "DA,");
  }
  return bytes;
}

// Good lines up to `bad_line`, which is empty.
std::string FileBadAt(std::uint64_t bad_line) {
  std::string bytes = kHeader;
  for (std::uint64_t line = 2; line < bad_line; ++line) bytes += "    DA,\r\n";
  return bytes + "\r\n    DB;\r\n";
}

// Past 16 bits a count would wrap: 65,536 would show as 0, 65,537 as 1.
TEST(RunConversion, CountsPast16Bits) {
  const struct {
    const char* name;
    std::string input;
    const char* shown;
  } rows[] = {
      {"65,535 prefixes", FileWithPrefixes(65535),
       "Conversion ready ->  VEXA.NEW  65535 prefix. writen.\n"},
      {"65,536 prefixes", FileWithPrefixes(65536),
       "Conversion ready ->  VEXA.NEW  65536 prefix. writen.\n"},
      {"70,001 prefixes", FileWithPrefixes(70001),
       "Conversion ready ->  VEXA.NEW  70001 prefix. writen.\n"},
      {"bad line 65,536", FileBadAt(65536), "First error indicated at line nr 65536\n"},
      {"bad line 65,537", FileBadAt(65537), "First error indicated at line nr 65537\n"},
      {"bad line 200,000", FileBadAt(200000), "First error indicated at line nr 200000\n"},
  };
  for (const auto& row : rows) {
    // Assigning the whole map also drops the VEXA.NEW of the row before.
    MemoryFiles = {{"CTY.DAT", row.input}};
    // A refused file ends with status 0 just like a converted one, so only the console text tells
    // the two kinds of row apart.
    EXPECT_EQ(RunInMemory(), 0U) << row.name;
    EXPECT_NE(MemoryConsole.find(row.shown), std::string::npos) << row.name << "\n"
                                                                << MemoryConsole;
  }
}

// A prefix line before any header line has no points and no prefix, in
// every run, whatever an earlier run converted.
TEST(RunConversion, EachRunStartsWithAnEmptyEntry) {
  // The first run must convert a real entry, so that there is a prefix and points that could be
  // left over for the second.
  const std::string lone_line = "    DA;\r\n";
  MemoryFiles = {{"CTY.DAT", kHeader + lone_line}};
  ASSERT_EQ(RunInMemory(), 0U);
  MemoryFiles = {{"CTY.DAT", lone_line}};
  ASSERT_EQ(RunInMemory(), 0U);
  // The leading CR LF ties the match to the start of a line: anything kept from the first run in
  // front of the "," would make the search fail.
  EXPECT_NE(MemoryFiles["VEXA.NEW"].find("\r\n ,DA,\r\n"), std::string::npos);
}

// The check passed one file and the conversion read another: only the
// same bytes again may give a finished target.
TEST(RunConversion, InputReplacedAfterTheCheck) {
  const std::string checked = FileWithPrefixes(30);
  std::string one_prefix_changed = checked;
  // The data ends in "DA;\r\n", so the fifth byte from the end is the "D" and the last prefix
  // becomes "BA". Length and line structure stay the same, which leaves the content as the only
  // difference to notice.
  one_prefix_changed[one_prefix_changed.size() - 5] = 'B';
  // Status 100 is expected wherever the data differs, even if the replacement is well-formed by
  // itself. The Ctrl-Z row passes because that byte ends the text and adds no data to it.
  const struct {
    const char* name;
    std::string replacement;
    unsigned long status;
  } rows[] = {
      {"an identical copy", checked, 0},
      {"one prefix changed", one_prefix_changed, 100},
      {"cut to nothing", "", 100},
      {"cut after the header", kHeader, 100},
      {"grown by a malformed line", checked + "\r\n", 100},
      {"Ctrl-Z after the data", checked + "\x1a", 0},
  };
  MemoryFiles = {{"CTY.DAT", checked}};
  ASSERT_EQ(RunInMemory(), 0U);
  // The target of an undisturbed run, copied because the map is replaced for each row; a row that
  // succeeds must reproduce it byte for byte.
  const std::string finished = MemoryFiles["VEXA.NEW"];
  const std::string trailer = "# VEXA CONTEST LOG by QZ3TV (eof data_file)\r\n";
  for (const auto& row : rows) {
    MemoryFiles = {{"CTY.DAT", checked}};
    // Takes effect between the two passes of the run: the check still reads the CTY.DAT set above,
    // the conversion reads this.
    MemoryInputAfterCheck = row.replacement;
    EXPECT_EQ(RunInMemory(), row.status) << row.name;
    // Left set, it would also replace the input of the next run, in this test or a later one.
    MemoryInputAfterCheck.reset();
    const std::string& target = MemoryFiles["VEXA.NEW"];
    if (row.status == 0) {
      EXPECT_EQ(target, finished) << row.name;
      continue;
    }
    // The date stamp line shows that the check had passed and the conversion was under way; the
    // error line must be the very last output, with no summary after it.
    EXPECT_TRUE(MemoryConsole.ends_with(
        "Date stamp of original CTY.DAT -  07.03.1996\nRuntime error 100 at read CTY.DAT.\n"))
        << row.name << "\n"
        << MemoryConsole;
    EXPECT_EQ(target.find(trailer), std::string::npos) << row.name;
    EXPECT_EQ(target.find("1 JA0   ,"), std::string::npos) << row.name;
  }
}

// A well-formed file of exactly `size` bytes (at least 120): one entry
// whose last line is padded to end there.
std::string FileOfSize(std::size_t size) {
  // 30 bytes with its CR LF, so the loop below grows the file in steps of 30.
  const std::string line = "    DA,DB,DC,DD,DE,DF,DG,DH,\r\n";
  std::string bytes = kHeader;
  while (bytes.size() + line.size() + 40 < size) bytes += line;
  // The loop stops once 70 bytes or fewer are missing, and it adds a line only if more than 40
  // would still be missing after it, so `last` is between 41 and 70. For size 200 the file grows
  // from 74 to 104 to 134 bytes, and `last` is 66.
  const std::size_t last = size - bytes.size();
  // Four blanks, last - 7 letters, ";" and CR LF make `last` bytes: 59 letters when `last` is 66.
  // The line stays far below the 82 character limit, so the check accepts it.
  return bytes + "    " + std::string(last - 7, 'D') + ";\r\n";
}

// Where the file ends on a block's edge, the passes read different numbers
// of blocks once it has grown or shrunk by a byte: only the same data may
// finish, and a Ctrl-Z that starts a block adds nothing.
TEST(RunConversion, InputChangedAtBlockEdges) {
  // Sizes are given relative to kReadBlockSize, so the cases stay on the block's edge if that
  // constant changes.
  const struct {
    const char* name;
    std::size_t size;
    std::string tail;  // what the conversion's file has beyond the checked one
    bool shrunk;       // the conversion's file lacks the checked one's last byte
    unsigned long status;
  } rows[] = {
      {"a block less a byte, the same", kReadBlockSize - 1, "", false, 0},
      {"a block less a byte, grown to a block", kReadBlockSize - 1, "\n", false, 100},
      {"a block, the same", kReadBlockSize, "", false, 0},
      {"a block, grown by a byte", kReadBlockSize, "\n", false, 100},
      {"a block, grown by a line", kReadBlockSize, "    DZ;\r\n", false, 100},
      {"a block, shrunk by a byte", kReadBlockSize, "", true, 100},
      {"a block, a Ctrl-Z after it", kReadBlockSize, "\x1a", false, 0},
      {"a block and a byte, shrunk to a block", kReadBlockSize + 1, "", true, 100},
      {"two blocks, grown by a byte", 2 * kReadBlockSize, "\n", false, 100},
      {"two blocks, the same", 2 * kReadBlockSize, "", false, 0},
  };
  for (const auto& row : rows) {
    const std::string checked = FileOfSize(row.size);
    // Stops the test if the padding arithmetic is off, because rows that miss the block's edge
    // would still pass without testing it.
    ASSERT_EQ(checked.size(), row.size) << row.name;
    std::string converted = checked + row.tail;
    // The checked data ends in CR LF, so this takes away the LF alone and leaves the CR as the
    // last byte.
    if (row.shrunk) converted.pop_back();
    MemoryFiles = {{"CTY.DAT", checked}};
    MemoryInputAfterCheck = converted;
    EXPECT_EQ(RunInMemory(), row.status) << row.name << "\n" << MemoryConsole;
    MemoryInputAfterCheck.reset();
  }
}

// Options are recognised in any position and only in their exact spelling; everything else is
// passed over without an error, and one option does not switch off another.
TEST(ParseArguments, OptionsWhereverTheyStand) {
  const struct {
    const char* name;
    std::vector<const char*> arguments;
    bool fold;
    bool help;
    bool version;
  } rows[] = {
      {"none", {}, false, false, false},
      {"--fold", {"--fold"}, true, false, false},
      {"--fold behind others", {"CTY.DAT", "-o", "--fold"}, true, false, false},
      {"--help among others", {"x", "--help", "y"}, false, true, false},
      {"--version", {"--version"}, false, false, true},
      {"all three", {"--version", "--fold", "--help"}, true, true, true},
      {"near misses are ignored",
       {"-fold", "--Fold", "--fold=yes", "-h", "--vers", "fold"},
       false,
       false,
       false},
  };
  for (const auto& row : rows) {
    // The program's name takes the first place, as in a real argv, so the row's arguments start at
    // index 1.
    std::vector<const char*> argv = {"ctyconv"};
    argv.insert(argv.end(), row.arguments.begin(), row.arguments.end());
    // The vector has no null pointer behind its last argument, so the parser has to go by the
    // count it is given.
    const RunOptions options = ParseArguments(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(options.Fold, row.fold) << row.name;
    EXPECT_EQ(options.Help, row.help) << row.name;
    EXPECT_EQ(options.Version, row.version) << row.name;
  }
}

// The usage and the version are all a run shows then: no banner, and
// the files stay as they were, even a country file that --fold would
// convert.
TEST(RunConversion, HelpAndVersionTouchNoFile) {
  // The second line has 4 + 90 + 1 = 95 characters: too long for a plain run but not for --fold,
  // so a run that ignored Help or Version and went on to convert would change the files.
  const std::string todays = kHeader + "    " + std::string(90, 'A') + ",\r\n";
  // With both set, Help wins over Version: the third row expects the usage text and its 9 lines.
  // The version row gives only the start of its line, so it holds for any 1.x version.
  const struct {
    const char* name;
    RunOptions options;
    const char* first_line;
    std::size_t lines;
  } rows[] = {
      {"--help", {.Help = true}, "Usage: ctyconv [--fold]\n", 9},
      {"--help --fold", {.Fold = true, .Help = true}, "Usage: ctyconv [--fold]\n", 9},
      {"--help --version", {.Help = true, .Version = true}, "Usage: ctyconv [--fold]\n", 9},
      {"--version --fold", {.Fold = true, .Version = true}, "ctyconv 1.", 1},
  };
  for (const auto& row : rows) {
    MemoryFiles = {{"CTY.DAT", todays}, {"VEXA.NEW", "old target\r\n"}};
    EXPECT_EQ(RunInMemory(row.options), 0U) << row.name;
    EXPECT_TRUE(MemoryConsole.starts_with(row.first_line)) << row.name << "\n" << MemoryConsole;
    EXPECT_EQ(std::count(MemoryConsole.begin(), MemoryConsole.end(), '\n'), row.lines) << row.name;
    // Still two files, so the run has not created a third under another name.
    EXPECT_EQ(MemoryFiles.size(), 2U) << row.name;
    EXPECT_EQ(MemoryFiles["CTY.DAT"], todays) << row.name;
    EXPECT_EQ(MemoryFiles["VEXA.NEW"], "old target\r\n") << row.name;
  }
}

// The reason comes after the three console lines of a refusal, and the
// hint at --fold only where --fold would read the line.
TEST(RunConversion, RefusalGivesItsReasonLast) {
  const std::string refused =
      "Conversion of CTY.DAT (by CT QX7R) for LUMAlog\nFormat of CTY.DAT unknown.\n"
      "First error indicated at line nr 2\nProgramu aborted...\n";
  const std::string hint =
      "ctyconv --fold converts country files with lines of up to 255 characters and comment "
      "lines that begin with #.\n";
  // The long lines count 4 + 85 + 1 = 90 and 4 + 295 + 1 = 300 characters, just past the limits of
  // 82 and 255 that apply without and with --fold. A "#" line is taken for a header when --fold is
  // off, hence the reason about columns. An empty line is refused in both modes, so it gets no
  // hint.
  const struct {
    const char* name;
    std::string input;
    bool fold;
    std::string reasons;
  } rows[] = {
      {"a line of 90", kHeader + "    " + std::string(85, 'A') + ",\r\n", false,
       "Line 2 is longer than 82 characters.\n" + hint},
      {"a comment", kHeader + "# a comment\r\n", false,
       "Line 2 is a header line without \":\" in columns 29, 34 and 48.\n" + hint},
      {"an empty line", kHeader + "\r\n", false, "Line 2 is empty.\n"},
      {"an empty line, --fold", kHeader + "\r\n", true, "Line 2 is empty.\n"},
      {"a line of 300, --fold", kHeader + "    " + std::string(295, 'A') + ",\r\n", true,
       "Line 2 is longer than 255 characters.\n"},
  };
  for (const auto& row : rows) {
    MemoryFiles = {{"CTY.DAT", row.input}};
    EXPECT_EQ(RunInMemory({.Fold = row.fold}), 0U) << row.name;
    // Compares the whole console, so stray output before, between or after the expected lines
    // fails too.
    EXPECT_EQ(MemoryConsole, refused + row.reasons) << row.name;
    // Uses contains because the map's [] would itself add the missing file.
    EXPECT_FALSE(MemoryFiles.contains("VEXA.NEW")) << row.name;
  }
}

// A conversion that ended well but may not be what the user thinks says
// so after the summary, each warning once and in this order.
TEST(RunConversion, WarnsAfterTheSummary) {
  // The "*" before the prefix keeps the entry from counting as a country: files made up of such
  // entries get the warning that there is none.
  const std::string starred =
      "Sicily:                   15:  28:  EU:   37.50:   -14.00:    -1.0:  *IT9:\r\n";
  // A prefix line whose converted text is `size` characters: one prefix
  // of capitals and its ",".
  const auto converted_to = [](std::size_t size) {
    // The closing ";" comes out as ",", so size - 1 letters give `size` characters. In the target
    // 9 more stand before them, which makes 71 the largest size that fits in 80 and 72 the first
    // that does not.
    return "    " + std::string(size - 1, 'A') + ";\r\n";
  };
  const std::string no_country =
      "Warning: CTY.DAT holds no country, so VEXA.NEW holds only the fixed section.\n";
  const auto cut_at = [](int line) {
    return "Warning: the entry at line " + std::to_string(line) +
           " does not end with \";\", so CTY.DAT may be cut short.\n";
  };
  const auto long_lines = [](const char* lines) {
    return std::string("Warning: VEXA.NEW has ") + lines +
           " longer than 80 characters, the most VEXA.DAT allows; ctyconv --fold keeps every "
           "line within 80.\n";
  };
  // An entry counts as cut when its last prefix line does not end with ";" or when it has no
  // prefix line, and only the first such entry is named. Comment lines do not count as the end of
  // an entry. Two rows expect two warnings at once and so fix the order: no country, then cut
  // short, then long lines.
  const struct {
    const char* name;
    std::string input;
    bool fold;
    std::string warnings;
  } rows[] = {
      {"a whole entry", kHeader + "    DA,\r\n    DB;\r\n", false, ""},
      {"empty file", "", false, no_country},
      {"empty file, --fold", "", true, no_country},
      {"prefix lines only", "    DA,\r\n    DB;\r\n", false, no_country},
      {"header only", kHeader, false, cut_at(1)},
      {"starred entries only", starred + "    IT9;\r\n" + starred + "    IW9;\r\n", false,
       no_country},
      {"a starred entry cut short", starred, false, no_country + cut_at(1)},
      {"cut after a \",\" line", kHeader + "    DA,\r\n    DB,\r\n", false, cut_at(1)},
      {"cut right after a header", kHeader + "    DA;\r\n" + kHeader, false, cut_at(3)},
      {"the first of three", kHeader + kHeader + "    DA;\r\n" + kHeader, false, cut_at(1)},
      {"the first of two in a row", kHeader + kHeader + kHeader + "    DA;\r\n", false, cut_at(1)},
      {"a \";\" line then a \",\" one", kHeader + "    DA;\r\n    DB,\r\n", false, cut_at(1)},
      {"comment lines around the end, --fold",
       "# first\r\n" + kHeader + "# inside\r\n    DA;\r\n# last\r\n#\r\n", true, ""},
      {"a comment line after a \",\" line, --fold", kHeader + "    DA,\r\n# last\r\n", true,
       cut_at(1)},
      {"a comment line after a header, --fold", kHeader + "    DA;\r\n" + kHeader + "# x\r\n", true,
       cut_at(3)},
      {"a target line of 80", kHeader + converted_to(71), false, ""},
      {"a target line of 81", kHeader + converted_to(72), false, long_lines("1 line")},
      {"two of 81 and one of 82",
       kHeader + "    DA,\r\n" + converted_to(72) + converted_to(73) + converted_to(72), false,
       long_lines("3 lines")},
      {"a target line of 81, --fold", kHeader + converted_to(72), true, ""},
      {"a long line of a fixed country is not written",
       "Japan:                    25:  45:  AS:   36.40:  -138.38:    -9.0:  JA:\r\n" +
           converted_to(72),
       false, ""},
      {"cut short with a long line", kHeader + converted_to(72) + kHeader, false,
       cut_at(3) + long_lines("1 line")},
  };
  const std::string summary_end =
      "Rename VEXA.NEW to VEXA.DAT and replace it in VEXAlog directory\n";
  for (const auto& row : rows) {
    MemoryFiles = {{"CTY.DAT", row.input}};
    EXPECT_EQ(RunInMemory({.Fold = row.fold}), 0U) << row.name;
    const std::size_t end = MemoryConsole.find(summary_end);
    // Must stop the test here: with npos, the sum in the substr call below would wrap round and
    // cut the console at a meaningless place.
    ASSERT_NE(end, std::string::npos) << row.name << "\n" << MemoryConsole;
    // Takes everything after the summary, so an empty string in the row means that no warning at
    // all may appear.
    EXPECT_EQ(MemoryConsole.substr(end + summary_end.size()), row.warnings) << row.name;
  }
}

// Without CTY.DAT, the country files of other names beside it are named,
// three at most, in the byte order of their names.
TEST(RunConversion, MissingInputNamesOtherCountryFiles) {
  const std::string missing =
      "Conversion of CTY.DAT (by CT QX7R) for LUMAlog\nCTY.DAT missing!\nProgram aborted...\n";
  const auto copy = [](const char* name) {
    return "Found " + std::string(name) + " here: copy or rename it to CTY.DAT to convert it.\n";
  };
  const auto unzip = [](const char* name) {
    return "Found " + std::string(name) + " here: unzip it and convert the cty.dat inside.\n";
  };
  // Letter case does not matter. A .dat name may have "cty" anywhere in it, while "mycty.zip" gets
  // no hint and "cty-3410.zip" does. Capitals sort before small letters, so "Z_CTY.DAT" comes
  // first, and "cty.zip" is fourth and falls to the limit of three.
  const struct {
    const char* name;
    std::vector<std::string> files;
    std::string hints;
  } rows[] = {
      {"nothing here", {}, ""},
      {"other files",
       {"notes.txt", "cty.txt", "mycty.zip", "ctydat", "cty.dat.txt", "VEXA.DAT"},
       ""},
      {"cty_wt.dat", {"cty_wt.dat"}, copy("cty_wt.dat")},
      {"upper case", {"CTY_WT_MOD.DAT"}, copy("CTY_WT_MOD.DAT")},
      {"mixed case", {"Wl_Cty.Dat"}, copy("Wl_Cty.Dat")},
      {"cty in the middle", {"old-cty-2023.dat"}, copy("old-cty-2023.dat")},
      {"a zip", {"cty-3410.zip"}, unzip("cty-3410.zip")},
      {"a zip in upper case", {"CTY.ZIP"}, unzip("CTY.ZIP")},
      {"byte order",
       {"b_cty.dat", "cty.zip", "a_cty.dat", "Z_CTY.DAT"},
       copy("Z_CTY.DAT") + copy("a_cty.dat") + copy("b_cty.dat")},
      {"four names, three shown",
       {"cty_d.dat", "cty_c.dat", "cty_b.dat", "cty_a.dat"},
       copy("cty_a.dat") + copy("cty_b.dat") + copy("cty_c.dat")},
  };
  for (const auto& row : rows) {
    // Files are added one by one below, so those of the row before have to go first.
    MemoryFiles.clear();
    for (const std::string& file : row.files) MemoryFiles[file] = kHeader + "    DA;\r\n";
    EXPECT_EQ(RunInMemory(), 0U) << row.name;
    EXPECT_EQ(MemoryConsole, missing + row.hints) << row.name;
    EXPECT_FALSE(MemoryFiles.contains("VEXA.NEW")) << row.name;
  }
  // The opposite case: once CTY.DAT is there, a second country file beside it must not be
  // mentioned.
  MemoryFiles = {{"CTY.DAT", kHeader + "    DA;\r\n"}, {"cty_wt.dat", ""}};
  EXPECT_EQ(RunInMemory(), 0U);
  EXPECT_EQ(MemoryConsole.find("Found "), std::string::npos) << MemoryConsole;
}

// Pipes and network file systems give reads of any size; the digest
// must come out the same however the data was cut.
TEST(CountryFileDigest, SameForAnyReadSize) {
  std::string bytes = kHeader;
  // Each line has 23 bytes, so the file has 74 + 50 * 23 = 1,224. Some of the limits below divide
  // that evenly, such as 8, 9 and 17; others leave a short last read, such as 7 with 6 bytes over
  // and 61 with 4.
  for (int i = 0; i < 50; ++i) bytes += "    DA,DB(17),DC[30];\r\n";
  MemoryFiles = {{"CTY.DAT", bytes}};
  // The reader is opened here without RunInMemory, so the test itself has to say which file it is
  // to open.
  CountryFileName = "CTY.DAT";
  // A limit of 0 means no limit. The file is read to its end before the digest is taken, as
  // digests of different stretches could not be compared.
  const auto digest_with_reads_of = [](std::size_t most) {
    MemoryReadLimit = most;
    CountryFileReader input = OpenCountryFile();
    while (!input.AtEnd()) input.ReadCountryLine();
    CloseCountryFile();
    MemoryReadLimit = 0;
    return CountryFileDigest();
  };
  const ReadDigest whole = digest_with_reads_of(0);
  // Shows that the reference covers the whole file; without this, digests that all missed the same
  // part would still agree.
  EXPECT_EQ(whole.Bytes, bytes.size());
  for (const std::size_t most : {1, 2, 3, 7, 8, 9, 15, 16, 17, 61}) {
    EXPECT_EQ(digest_with_reads_of(most), whole) << "reads of at most " << most;
  }
}

// Reads that end at every offset around a CR LF, in the first block and
// across the boundary of two: the lines come out as from whole reads.
TEST(ReadCountryLine, SameForReadsEndingAnywhere) {
  // Returns the lines as strings of their own, so that they outlast the reader and two readings
  // can be compared.
  const auto lines_with_reads_of = [](const std::string& bytes, std::size_t most) {
    MemoryFiles = {{"CTY.DAT", bytes}};
    CountryFileName = "CTY.DAT";
    MemoryReadLimit = most;
    std::vector<std::string> lines;
    CountryFileReader input = OpenCountryFile();
    while (!input.AtEnd()) lines.emplace_back(KeptText(input.ReadCountryLine()));
    CloseCountryFile();
    MemoryReadLimit = 0;
    return lines;
  };
  const struct {
    const char* name;
    // The line before the CR LF is `cr` bytes long, so this is also the offset of the CR, and the
    // LF is at cr + 1. With 10, a limit of 10 ends a read just before the CR, 11 between CR and
    // LF, and 12 just after the LF. With kReadBlockSize - 1, the CR is the last byte of the first
    // block and the LF the first of the second.
    std::size_t cr;  // where the CR LF stands
    std::vector<std::size_t> read_sizes;
  } rows[] = {
      {"inside the first block", 10, {1, 2, 3, 4, 5, 9, 10, 11, 12, 13}},
      {"across the block boundary",
       kReadBlockSize - 1,
       {kReadBlockSize - 3, kReadBlockSize - 2, kReadBlockSize - 1, kReadBlockSize,
        kReadBlockSize + 1, kReadBlockSize + 2, 4093, 65536}},
      {"CR LF right behind the boundary",
       kReadBlockSize,
       {kReadBlockSize - 1, kReadBlockSize, kReadBlockSize + 1, kReadBlockSize + 2}},
  };
  for (const auto& row : rows) {
    std::string bytes(row.cr, 'A');
    // Gives the long line the leading blank of a prefix line.
    bytes[0] = ' ';
    bytes += "\r\n    DA,\r\n";
    const std::vector<std::string> whole = lines_with_reads_of(bytes, 0);
    // The data has two line ends and nothing after the second, so whole reads must give two lines
    // before they can serve as the reference.
    ASSERT_EQ(whole.size(), 2U) << row.name;
    for (const std::size_t most : row.read_sizes) {
      EXPECT_EQ(lines_with_reads_of(bytes, most), whole) << row.name << ", reads of " << most;
    }
  }
}

}  // namespace
