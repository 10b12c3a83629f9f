/*
 * Tests the layout rules on single lines through IsBadLine and on whole files through
 * CheckCountryFile. The file tests write their bytes out as CTY.DAT, run the check on it and
 * compare the line number with a plain reading of the same bytes in memory, and mostly also with a
 * number worked out in the test. The plain reading judges lines with the same IsBadLine as the
 * check, so it vouches only for how lines are split and counted; the rules themselves rest on the
 * tables of expected verdicts. The larger files are built so that lines start, end or break off
 * around 64-byte groups and read blocks.
 */
#include "countryfile/format_check.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "countryfile/layout_rules.h"
#include "test/temp_folder.h"

namespace {

using layout_rules::IsBadLine;

// The good header that the other headers are made from: 72 characters, with ":" in columns 29, 34,
// 39 and 48, the continent code in columns 37 and 38 and the prefix from column 70. Changing its
// spacing moves those columns and so changes what WithColumn and WithContinent hit.
const std::string kGermany =
    "Germany:                  14:  28:  EU:   51.00:   -10.00:    -1.0:  DL:";

// `text` with `column` (from 1) replaced by `c`.
std::string WithColumn(const std::string& text, std::size_t column, char c) {
  // Columns count from 1 but substr from 0: for column 29 this keeps the 28 characters before it
  // and goes on from index 29. The column must lie between 1 and the length of the text; 0 would
  // wrap around in the unsigned subtraction.
  return text.substr(0, column - 1) + c + text.substr(column);
}

// Puts the code in place of columns 37 to 39. It must be three characters long, with its own ":",
// because any other length moves the later colons away from column 48 and the header then fails
// for that reason instead.
std::string WithContinent(const std::string& code) {
  return kGermany.substr(0, 36) + code + kGermany.substr(39);
}

TEST(IsBadLine, LayoutRules) {
  // Limits have a row on each side: one blank, 80 letters and a comma make 82 characters and pass,
  // 81 letters make 83 and fail. A header cut to 48 characters keeps the last colon the rules ask
  // for and passes; one cut to 47 loses it.
  const struct {
    const char* name;
    std::string line;
    bool bad;
  } rows[] = {
      {"well-formed header", kGermany, false},
      {"starred header", WithColumn(kGermany, 70, '*'), false},
      {"empty line", "", true},
      {"prefix line ending in ,", "    DA,DB,", false},
      {"prefix line ending in ;", "    Y8,Y9;", false},
      {"prefix line ending in neither", "    DA,DB", true},
      {"blank behind the closing ;", "    Y8,Y9; ", true},
      {"82 characters pass", std::string(1, ' ').append(80, 'A').append(","), false},
      {"83 characters fail", std::string(1, ' ').append(81, 'A').append(","), true},
      {"83-character header fails", kGermany + std::string(11, ' '), true},
      {"column 29 not :", WithColumn(kGermany, 29, ' '), true},
      {"column 34 not :", WithColumn(kGermany, 34, ' '), true},
      {"column 48 not :", WithColumn(kGermany, 48, ' '), true},
      {"column 39 not :", WithColumn(kGermany, 39, ' '), true},
      {"header of 47 characters has no column 48", kGermany.substr(0, 47), true},
      {"header of 48 characters", kGermany.substr(0, 48), false},
      {"header of 40 characters", kGermany.substr(0, 40), true},
      {"header shorter than 39", kGermany.substr(0, 38), true},
      {"continent AN:", WithContinent("AN:"), true},
      {"continent eu:", WithContinent("eu:"), true},
      {"continent NA:", WithContinent("NA:"), false},
      {"continent SA:", WithContinent("SA:"), false},
      {"continent AF:", WithContinent("AF:"), false},
      {"continent OC:", WithContinent("OC:"), false},
      {"continent AS:", WithContinent("AS:"), false},
      {"tab in column 1 makes a header", "\t   DA,", true},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(IsBadLine(row.line, false), row.bad) << row.name << ": '" << row.line << "'";
  }
}

// With --fold, the length rule is the reader's own limit for both kinds
// of line, and a line that begins with "#" is never judged.
TEST(IsBadLine, TodaysLayoutWithFold) {
  // Passes either way, but for different reasons: without --fold "#" means nothing special and the
  // line is a header with all its colons in place; with --fold it is a comment.
  const std::string comment_header = WithColumn(kGermany, 1, '#');
  // Prefix rows are four blanks, the letters and a comma, so 77 letters give 82 characters and 250
  // give 255. The two verdicts differ only where the length or a leading "#" is what the older
  // layout refuses.
  const struct {
    const char* name;
    std::string line;
    bool bad;
    bool bad_with_fold;
  } rows[] = {
      {"82-character prefix line", "    " + std::string(77, 'A') + ",", false, false},
      {"83-character prefix line", "    " + std::string(78, 'A') + ",", true, false},
      {"255-character prefix line", "    " + std::string(250, 'A') + ",", true, false},
      {"256-character prefix line", "    " + std::string(251, 'A') + ",", true, true},
      {"255-character header", kGermany + std::string(255 - kGermany.size(), ' '), true, false},
      {"256-character header", kGermany + std::string(256 - kGermany.size(), ' '), true, true},
      {"long prefix line ending in neither", "    " + std::string(150, 'A'), true, true},
      {"long header without colons", std::string(150, 'H'), true, true},
      {"empty line", "", true, true},
      {"short comment", "# from 2024", true, false},
      {"lone #", "#", true, false},
      {"300-character comment", "#" + std::string(299, 'c'), true, false},
      {"comment that passes as a header", comment_header, false, false},
      {"# after the first column", " #,", false, false},
      {"# in column 2 of a header", "G#rmany", true, true},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(IsBadLine(row.line, false), row.bad) << row.name;
    EXPECT_EQ(IsBadLine(row.line, true), row.bad_with_fold) << row.name << ", --fold";
  }
}

// The continent field is looked up by a hash of its three bytes: of all
// byte pairs before a ":", and of all third bytes after a code's pair,
// only the six codes may pass.
TEST(IsBadLine, OnlyTheSixContinentCodes) {
  const std::string codes[] = {"NA", "SA", "AF", "EU", "OC", "AS"};
  // The counters are int because a char cannot hold 256 to end the loop. All 65,536 pairs are
  // tried, and six of them may pass.
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      // The braces make a string of exactly these two bytes; parentheses would pick the
      // constructor that takes a count and a character.
      const std::string code{static_cast<char>(first), static_cast<char>(second)};
      const bool known = std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
      // ASSERT ends the test at the first wrong pair, where EXPECT could report thousands of them.
      ASSERT_EQ(IsBadLine(WithContinent(code + ":"), false), !known) << first << " " << second;
    }
  }
  for (const std::string& code : codes) {
    for (int third = 0; third < 256; ++third) {
      // With a known pair in front, the third byte alone decides: "EU:" passes and "EU;" does not.
      ASSERT_EQ(IsBadLine(WithContinent(code + static_cast<char>(third)), false), third != ':')
          << code << " " << third;
    }
  }
}

// The first bad line of `bytes` by a plain reading of the string, line
// by line: the reference for the check, which reads through the blocks
// and the line-end maps of the kernels.
std::uint64_t FirstBadLineByReference(const std::string& bytes, bool fold) {
  // Without a Ctrl-Z, find gives npos, the largest value of its type, so the minimum is then the
  // size.
  const std::size_t end = std::min(bytes.find('\x1a'), bytes.size());
  std::uint64_t line_number = 0;
  // Runs only while bytes are left before the end, so a line end that closes the file or stands
  // right before the Ctrl-Z does not open one more, empty line. An empty file has no lines and
  // gives 0.
  for (std::size_t at = 0; at < end;) {
    // The search may find a line end behind the Ctrl-Z, or none at all; either way the line stops
    // at the end of the data, and what is left of it is judged as a whole line.
    const std::size_t stop = std::min(bytes.find_first_of("\r\n", at), end);
    ++line_number;
    if (IsBadLine(std::string_view(bytes).substr(at, stop - at), fold)) {
      return line_number;
    }
    at = stop;
    if (at < end) at += bytes.compare(at, 2, "\r\n") == 0 && at + 1 < end ? 2 : 1;
  }
  return 0;
}

// Runs the check on bytes given as a string. What the check found stays readable through
// FirstBadLineFinding until the next check, so a test can ask for it after FirstBadLineOf returns.
class CheckCountryFileTest : public TempFolderTest {
 protected:
  // The first bad line of `bytes` as CTY.DAT, which must be the one the
  // plain reading finds; it is returned.
  static std::uint64_t FirstBadLineOf(const std::string& bytes, const std::string& name,
                                      bool fold = false) {
    WriteFile("CTY.DAT", bytes);
    // CheckCountryFile takes no path, so the name has to be in this shared variable before the
    // call.
    CountryFileName = "CTY.DAT";
    const std::uint64_t got = CheckCountryFile(fold);
    // This has to be EXPECT: the ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_EQ(got, FirstBadLineByReference(bytes, fold)) << name << (fold ? ", --fold" : "");
    return got;
  }
};

// Holds the check to line numbers written out by hand as well, so that a mistake it shared with
// the plain reading would still show.
TEST_F(CheckCountryFileTest, FirstBadLine) {
  const std::string good = kGermany + "\r\n    DA,DB;\r\n";
  const struct {
    const char* name;
    std::string bytes;
    std::uint64_t first_bad_line;
  } rows[] = {
      {"empty file", "", 0},
      {"good entry", good, 0},
      {"first line a prefix line", "    DA,\r\n" + good, 0},
      {"blank line inside", good + "\r\n" + good, 3},
      {"only the first of several is reported", good + "x\r\n\r\n", 3},
      {"bad last line without line end", good + "    DA", 3},
      {"nothing behind Ctrl-Z is checked",
       good + "\x1a"
              "garbage\r\n",
       0},
      {"LF-only file", kGermany + "\n    DA,DB;\n", 0},
      {"LF CR leaves an empty line", kGermany + "\n\r    DA,DB;\n", 2},
      {"a prefix line that an LF cuts short", kGermany + "\r\n    DA\n,DB;\r\n", 2},
      {"bare CR ends", kGermany + "\r    DA,\r    DB;\r" + kGermany + "\r", 0},
      {"LF ends throughout", good + kGermany + "\n    DA,\n    DB;\n" + kGermany + "\n", 0},
      {"LF LF leaves an empty line", good + "    DA,\n\n    DB;\r\n", 4},
      {"CR CR leaves an empty line", good + "    DA,\r\r\n    DB;\r\n", 4},
      {"CR LF CR LF leaves an empty line", good + "    DA,\r\n\r\n    DB;\r\n", 4},
      {"prefix line ending in :", good + "    DA,DB:\r\n" + good, 3},
      {"prefix line ending in : before another, LF", kGermany + "\n    DA:\n    DB;\n", 2},
      {"prefix line ending in a blank", good + "    DA,DB, \r\n" + good, 3},
      {"prefix line of one blank", good + " \r\n" + good, 3},
      {"header ending in ;", good + kGermany + "    DA;\r\n    DB;\r\n", 0},
      {"header after a prefix line ending in ,", good + "    DA,\r\n" + kGermany + "\r\n", 0},
      {"two headers in a row", good + kGermany + "\r\n" + kGermany + "\r\n    DA;\r\n", 0},
      {"bad header among prefix lines",
       good + "    DA,\r\n" + WithContinent("XX:") + "\r\n    DB;\r\n", 4},
      {"header cut by Ctrl-Z", good + kGermany.substr(0, 40) + "\x1a\r\n", 3},
      {"prefix line cut by Ctrl-Z before its comma", good + "    DA\x1a,\r\n", 3},
      {"Ctrl-Z right after a CR", good + "    DA;\r\x1a\n\n", 0},
      {"a line of ASCII NUL", good + std::string(10, '\0') + "\r\n", 3},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(FirstBadLineOf(row.bytes, row.name), row.first_bad_line) << row.name;
  }
}

// Prefix lines and headers of 82 and 83 characters, starting at every
// offset of a 64-byte group, after a stretch of good lines and before a
// prefix line, in files of CR LF, of LF and of CR.
TEST_F(CheckCountryFileTest, LongestLinesAtEveryGroupOffset) {
  for (const std::string end : {"\r\n", "\n", "\r"}) {
    std::string good = kGermany + end;
    good += "    DA,DB,DC;" + end;
    // Each line is longer than a group. One of 82 characters touches two groups up to offset 46
    // and three from offset 47 on, where its last character is byte 128.
    for (std::size_t offset = 0; offset < 64; ++offset) {
      for (const std::size_t length : {82U, 83U}) {
        for (const bool header : {false, true}) {
          std::string bytes = good;
          std::uint64_t lines = 2;
          for (int i = 0; i < 10; ++i, ++lines)
            bytes += "    DA,DB(17),DC[30],DD,DE,DF,DG,DH," + end;
          // A prefix line of 5 to 68 characters brings the next line to
          // `offset`.
          const std::size_t pad = 5 + (offset + 128 - (bytes.size() + 5 + end.size()) % 64) % 64;
          // The pad counts the four blanks and the comma. With CR LF ends and offset 0, the bytes
          // so far are 469 and (469 + 5 + 2) % 64 is 28, so the pad is 5 + 100 % 64 = 41 and the
          // next line starts at 469 + 41 + 2 = 512, a multiple of 64.
          bytes += "    " + std::string(pad - 5, 'P') + "," + end;
          ++lines;
          // Both kinds come out at exactly the wanted length: the header of 72 characters gets 10
          // or 11 blanks, and the prefix line spends five characters on its blanks and comma.
          const std::string line = header ? kGermany + std::string(length - kGermany.size(), ' ')
                                          : "    " + std::string(length - 5, 'L') + ",";
          const std::size_t line_start = bytes.size();
          bytes += line;
          bytes += end;
          bytes += "    DA," + end;
          bytes += good;
          const std::string name = std::string(header ? "header" : "prefix line") + " of " +
                                   std::to_string(length) + " at offset " + std::to_string(offset) +
                                   (end == "\n" ? ", LF" : ", CR LF");
          // Guards the padding sum: if it were off, the verdicts below could still hold while some
          // offsets went untested.
          ASSERT_EQ(line_start % 64, offset) << name;
          EXPECT_EQ(FirstBadLineOf(bytes, name), length == 82 ? 0 : lines + 1) << name;
        }
      }
    }
  }
}

// Files of mostly good lines with at most one fault planted at a random
// line: the check must give the number of the first bad line as the
// plain reading does. Some files span several blocks.
TEST_F(CheckCountryFileTest, AsReadingLineByLine) {
  // A fixed seed makes every run build the same files, so a failure can be repeated. It must not
  // be 0, since the shifts and xors below would then give 0 for ever.
  std::uint32_t random = 2026;
  const auto next = [&random] {
    random ^= random << 13;
    random ^= random >> 17;
    random ^= random << 5;
    return random;
  };
  const char* const continents[] = {"NA:", "SA:", "AF:", "EU:", "OC:", "AS:"};
  const auto prefix_line = [&] {
    // Gives 5 to 82 characters with the closing mark, so without a planted fault the line always
    // passes the length rule.
    std::string line = "    " + std::string(next() % 78, 'A');
    for (char& c : line) {
      // The modulus is the number of characters in the literal; a larger one would reach its
      // closing NUL. There is no blank among them, and the four leading blanks are left alone.
      if (c == 'A') c = "ABZ09=/(17)[30],"[next() % 16];
    }
    return line + (next() % 4 == 0 ? ";" : ",");
  };
  const auto line_end = [&]() -> std::string {
    const std::uint32_t pick = next() % 100;
    return pick < 90 ? "\r\n" : pick < 95 ? "\n" : "\r";
  };
  // Not every change makes a bad line. A header is not judged by its last character, so cases 1
  // and 2 leave it good, and the default case gives a header of 82 characters, just within the
  // limit.
  const auto fault = [&](std::string& line) {
    switch (next() % 9) {
      case 0:
        line.clear();
        break;
      case 1:
        // On a prefix line this replaces the "," or ";" that it has to end with.
        line.back() = "X:."[next() % 3];
        break;
      case 2:
        line += ' ';
        break;
      case 3:
        // 83 to 282 characters: always too long without --fold, but with it bad only above 255, so
        // the two runs over one file can disagree.
        line = "    " + std::string(78 + next() % 200, 'B') + ",";
        break;
      case 4:
        line = WithColumn(kGermany, 29 + 5 * (next() % 2), ' ');
        break;
      case 5:
        line = WithContinent("XY:");
        break;
      case 6:
        line = kGermany.substr(0, 47);
        break;
      case 7:
        // A prefix line that starts with a tab counts as a header and fails for want of its
        // colons.
        line = "\t" + line.substr(1);
        break;
      default:
        line = kGermany + std::string(10, ' ');
        break;
    }
  };
  int bad_files = 0;
  for (int file = 0; file < 300; ++file) {
    // Six of the 300 files, numbers 0, 50 and so on, hold at least one block and up to about half
    // of another; the rest stay between 200 and about 40,200 bytes.
    const std::size_t target =
        file % 50 == 0 ? kReadBlockSize + next() % (kReadBlockSize / 2) : 200 + next() % 40000;
    // Mostly CR LF files, and some of bare LFs, of bare CRs or of every
    // kind of end.
    const int ends = file % 5;
    // A quarter of the files get no fault. In the others the line picked can lie past the last
    // one, as lines average more than 40 bytes; the file then stays good, and planted_fault keeps
    // its name honest about that.
    const std::uint64_t planted = next() % 4 == 0 ? 0 : 1 + next() % (target / 40);
    std::string bytes;
    bool planted_fault = false;
    for (std::uint64_t line_number = 1; bytes.size() < target; ++line_number) {
      std::string line = next() % 5 == 0 ? WithContinent(continents[next() % 6]) : prefix_line();
      if (line_number == planted) {
        fault(line);
        planted_fault = true;
      }
      // In files of mixed ends, an emptied line can vanish: a CR before it and its own LF read as
      // one CR LF. This is one reason to compare with the plain reading and not with the planted
      // number.
      bytes += line + (ends == 0 ? line_end() : ends == 1 ? "\n" : ends == 2 ? "\r" : "\r\n");
    }
    // The Ctrl-Z may hide the planted fault behind it, or make a bad line of its own by cutting a
    // good one short.
    if (next() % 8 == 0) bytes.insert(next() % bytes.size(), 1, '\x1a');
    const std::string name = "file " + std::to_string(file) + " of " +
                             std::to_string(bytes.size()) + " bytes, fault planted at line " +
                             std::to_string(planted_fault ? planted : 0);
    if (FirstBadLineOf(bytes, name) != 0) ++bad_files;
    // Only the comparison inside matters here; the count of bad files is for the layout without
    // --fold.
    FirstBadLineOf(bytes, name, true);
  }
  // Most plants are faults that the files keep.
  EXPECT_GT(bad_files, 150);
}

// The first rule the first bad line breaks, in the check's order, and
// the reason a refusal gives; the hint at --fold goes with a line of
// today's layout.
TEST_F(CheckCountryFileTest, FirstBadLineFindingAndReason) {
  using layout_rules::Rule;
  const std::string good = kGermany + "\r\n    DA,DB;\r\n";
  const std::string prefix_line_of_83 = "    " + std::string(78, 'A') + ",";
  const std::string prefix_line_of_255 = "    " + std::string(250, 'A') + ",";
  const std::string prefix_line_of_256 = "    " + std::string(251, 'A') + ",";
  const struct {
    const char* name;
    std::string bytes;
    bool fold;
    std::uint64_t line;
    // A line can break several rules, and the first in order is expected: 150 letters without
    // colons are reported for their length without --fold, and for the colons only with it.
    Rule rule;
    // Goes by the length or the leading "#" alone. The prefix line of 256 characters gets false,
    // being over both limits, while the comment of 300 gets true, since comments have no limit
    // with --fold.
    bool fold_would_read;
    // Null in the rows that pass, as there is no refusal to word.
    const char* reason;
  } rows[] = {
      {"good file", good, false, 0, Rule::kNone, false, nullptr},
      {"prefix line of 83", good + prefix_line_of_83 + "\r\n", false, 3, Rule::kLength, true,
       "Line 3 is longer than 82 characters."},
      {"prefix line of 83, --fold", good + prefix_line_of_83 + "\r\n", true, 0, Rule::kNone, false,
       nullptr},
      {"prefix line of 255", good + prefix_line_of_255 + "\r\n", false, 3, Rule::kLength, true,
       "Line 3 is longer than 82 characters."},
      {"prefix line of 255, --fold", good + prefix_line_of_255 + "\r\n", true, 0, Rule::kNone,
       false, nullptr},
      {"prefix line of 256", good + prefix_line_of_256 + "\r\n", false, 3, Rule::kLength, false,
       "Line 3 is longer than 82 characters."},
      {"prefix line of 256, --fold", good + prefix_line_of_256 + "\r\n", true, 3, Rule::kLength,
       false, "Line 3 is longer than 255 characters."},
      {"header of 83", kGermany + std::string(11, ' ') + "\r\n", false, 1, Rule::kLength, true,
       "Line 1 is longer than 82 characters."},
      {"comment first", "# 2024\r\n" + good, false, 1, Rule::kHeaderColons, true,
       "Line 1 is a header line without \":\" in columns 29, 34 and 48."},
      {"comment first, --fold", "# 2024\r\n" + good, true, 0, Rule::kNone, false, nullptr},
      {"comment of 300", good + "#" + std::string(299, 'c') + "\r\n", false, 3, Rule::kLength, true,
       "Line 3 is longer than 82 characters."},
      {"comment of 300, --fold", good + "#" + std::string(299, 'c') + "\r\n", true, 0, Rule::kNone,
       false, nullptr},
      {"comments still count, --fold", "#\r\n#\r\n" + good + "\r\n", true, 5, Rule::kNotEmpty,
       false, "Line 5 is empty."},
      {"empty line", good + "\r\n", false, 3, Rule::kNotEmpty, false, "Line 3 is empty."},
      {"empty line, --fold", good + "\r\n", true, 3, Rule::kNotEmpty, false, "Line 3 is empty."},
      {"prefix line ending in a blank", good + "    DA, \r\n", false, 3, Rule::kPrefixLineEnd,
       false, "Line 3 is a prefix line that does not end with \",\" or \";\"."},
      {"long prefix line ending in neither, --fold", good + "    " + std::string(150, 'A') + "\r\n",
       true, 3, Rule::kPrefixLineEnd, false,
       "Line 3 is a prefix line that does not end with \",\" or \";\"."},
      {"header of 40", good + kGermany.substr(0, 40) + "\r\n", false, 3, Rule::kHeaderColons, false,
       "Line 3 is a header line without \":\" in columns 29, 34 and 48."},
      {"column 34 not :", WithColumn(kGermany, 34, ' ') + "\r\n", false, 1, Rule::kHeaderColons,
       false, "Line 1 is a header line without \":\" in columns 29, 34 and 48."},
      {"long header without colons", good + std::string(150, 'H') + "\r\n", false, 3, Rule::kLength,
       true, "Line 3 is longer than 82 characters."},
      {"long header without colons, --fold", good + std::string(150, 'H') + "\r\n", true, 3,
       Rule::kHeaderColons, false,
       "Line 3 is a header line without \":\" in columns 29, 34 and 48."},
      {"continent XX:", good + WithContinent("XX:") + "\r\n", false, 3, Rule::kContinentCode, false,
       "Line 3 is a header line without a continent code (NA:, SA:, AF:, EU:, OC:, AS:) in "
       "columns 37 to 39."},
      {"continent eu:, --fold", good + WithContinent("eu:") + "\r\n", true, 3, Rule::kContinentCode,
       false,
       "Line 3 is a header line without a continent code (NA:, SA:, AF:, EU:, OC:, AS:) in "
       "columns 37 to 39."},
      {"only the first bad line counts", good + "\r\n" + prefix_line_of_83 + "\r\n", false, 3,
       Rule::kNotEmpty, false, "Line 3 is empty."},
  };
  for (const auto& row : rows) {
    // Rows that pass follow rows that do not: each check starts afresh.
    EXPECT_EQ(FirstBadLineOf(row.bytes, row.name, row.fold), row.line) << row.name;
    EXPECT_EQ(FirstBadLineFinding().Broken, row.rule) << row.name;
    EXPECT_EQ(FirstBadLineFinding().FoldWouldRead, row.fold_would_read) << row.name;
    if (row.reason != nullptr) {
      // The text is built from what the last check left behind, so it must be asked for before the
      // next one, and with the same fold, which picks 82 or 255 for the length rule.
      EXPECT_EQ(RefusalReason(row.line, row.fold), row.reason) << row.name;
    }
  }
}

// Good lines up to `end`, the last one a prefix line whose text ends
// there, so that its line end follows at `end`. Gives the number of
// lines.
std::uint64_t AppendGoodLinesTo(std::string& bytes, std::size_t end) {
  // Needs `end` at least 5 bytes past what `bytes` already holds: the differences are unsigned and
  // would wrap around to huge values.
  std::uint64_t lines = 0;
  // Each line added takes 38 bytes, so when the loop has run, 43 to 80 are left, and the closing
  // line stays under the limit of 82.
  while (end - bytes.size() > 80) {
    bytes += "    DA,DB(17),DC[30],DD,DE,DF,DG,DH;\r\n";
    ++lines;
  }
  // The closing line fills the gap exactly. From 74 bytes to an end of 1000, 23 lines leave 52
  // bytes, so it gets 47 letters between its blanks and its comma, and 24 lines are counted.
  bytes += "    " + std::string(end - bytes.size() - 5, 'A') + ",";
  return lines + 1;
}

// Lines inside a block and lines that run into the next one: line
// numbers and verdicts must come out as if the file were one piece.
TEST_F(CheckCountryFileTest, FirstBadLineAcrossBlocks) {
  // Offsets count from 0, so a text end of block - 1 puts the next byte, the CR, last in the first
  // block and its LF first in the second; block - 2 fits both into the first.
  const std::size_t block = kReadBlockSize;
  const struct {
    const char* name;
    std::size_t text_end;     // where the last good line's text ends
    std::string tail;         // from its line end on
    std::uint64_t bad_after;  // the first bad line, counted behind the good ones; 0 for none
  } rows[] = {
      {"CR last in block, LF first in next", block - 1, "\r\n    DA;\r\nx\r\n", 2},
      {"CR LF just before the boundary", block - 2, "\r\n    DA;\r\nx\r\n", 2},
      {"LF last in block", block - 1, "\n    DA;\nx\n", 2},
      {"bare CR last in block, then a bad line", block - 1, "\rx\r\n", 1},
      {"a good line over the boundary", block - 20, "\r\n" + kGermany + "\r\n    DA;\r\n", 0},
      {"a bad line over the boundary", block - 20, "\r\n    " + std::string(40, 'B') + "\r\n", 1},
      {"a line of 300 characters over the boundary", block - 100,
       "\r\n    " + std::string(296, 'B') + ",\r\n", 1},
      {"a line of 300 characters inside the block", 1000, "\r\n    " + std::string(296, 'B') + ",",
       1},
      {"an empty line right behind the boundary", block - 2, "\r\n\r\n", 1},
      {"the good file ends at the boundary", block - 2, "\r\n", 0},
  };
  for (const auto& row : rows) {
    std::string bytes = kGermany + "\r\n";
    const std::uint64_t good = 1 + AppendGoodLinesTo(bytes, row.text_end);
    bytes += row.tail;
    EXPECT_EQ(FirstBadLineOf(bytes, row.name), row.bad_after == 0 ? 0 : good + row.bad_after)
        << row.name;
  }
}

// With --fold, a line of 256 characters is refused wherever the blocks
// cut it, and one of 255 passes.
TEST_F(CheckCountryFileTest, ReadersLimitAcrossBlocksWithFold) {
  // Covers a line with a single character before the boundary, one cut in the middle, and ones
  // that end right at it or within a character of it.
  for (const std::size_t before_boundary : {1U, 100U, 254U, 255U, 256U}) {
    for (const std::size_t length : {255U, 256U}) {
      std::string bytes = kGermany + "\r\n";
      // The 2 leaves room for the CR LF that follows, so the long line starts exactly
      // `before_boundary` bytes before the end of the block. With 255 of 255 characters there, its
      // own CR LF opens the next block.
      const std::uint64_t good = 1 + AppendGoodLinesTo(bytes, kReadBlockSize - before_boundary - 2);
      bytes += "\r\n    " + std::string(length - 5, 'L') + ",\r\n    DA;\r\n";
      const std::string name = std::to_string(length) + " characters, " +
                               std::to_string(before_boundary) + " of them before the boundary";
      EXPECT_EQ(FirstBadLineOf(bytes, name, true), length == 256 ? good + 1 : 0) << name;
    }
  }
}

}  // namespace
