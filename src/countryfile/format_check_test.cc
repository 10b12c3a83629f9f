#include "countryfile/format_check.h"

#include <string>

#include "test/temp_folder.h"

namespace {

const std::string kGermany =
    "Germany:                  14:  28:  EU:   51.00:   -10.00:    -1.0:  DL:";

// `text` with `column` (from 1) replaced by `c`.
std::string WithColumn(const std::string& text, std::size_t column, char c) {
  return text.substr(0, column - 1) + c + text.substr(column);
}

std::string WithContinent(const char* code) {
  return kGermany.substr(0, 36) + code + kGermany.substr(39);
}

TEST(IsBadLine, LayoutRules) {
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
    EXPECT_EQ(IsBadLine(row.line), row.bad) << row.name << ": '" << row.line << "'";
  }
}

class CheckCountryFileTest : public TempFolderTest {};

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
  };
  for (const auto& row : rows) {
    WriteFile("CTY.DAT", row.bytes);
    CountryFileName = "CTY.DAT";
    EXPECT_EQ(CheckCountryFile(), row.first_bad_line) << row.name;
  }
}

// Good lines up to `end`, the last one a prefix line whose text ends
// there, so that its line end follows at `end`. Gives the number of
// lines.
std::uint64_t AppendGoodLinesTo(std::string& bytes, std::size_t end) {
  std::uint64_t lines = 0;
  while (end - bytes.size() > 80) {
    bytes += "    DA,DB(17),DC[30],DD,DE,DF,DG,DH;\r\n";
    ++lines;
  }
  bytes += "    " + std::string(end - bytes.size() - 5, 'A') + ",";
  return lines + 1;
}

// The check walks the lines inside a block on its own and hands a line
// that runs into the next block to the reader: line numbers and verdicts
// must come out as if the file were one piece.
TEST_F(CheckCountryFileTest, FirstBadLineAcrossBlocks) {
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
    WriteFile("CTY.DAT", bytes);
    CountryFileName = "CTY.DAT";
    EXPECT_EQ(CheckCountryFile(), row.bad_after == 0 ? 0 : good + row.bad_after) << row.name;
  }
}

}  // namespace
