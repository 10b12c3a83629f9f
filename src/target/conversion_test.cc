/*
 * Converts small country files from a temporary folder and compares the whole target text and the
 * prefix count with what each row expects. Every test goes through the fixture's Convert, which
 * writes the input, runs the pass and reads the target back. The tests go from the prefix field of
 * a header, through fixed and starred entries, to folded lines and inputs larger than the buffers.
 * Expected texts are spelled out, built beside the input, or taken from a reference form of the
 * prefix rule.
 */
#include "target/conversion.h"

#include <algorithm>
#include <string>
#include <vector>

#include "countryfile/reader.h"
#include "test/conversion_pass.h"
#include "test/reference_conversion.h"
#include "test/temp_folder.h"

namespace {

class ConvertEntriesTest : public TempFolderTest {
 protected:
  // The converted lines of `input`, with CR LF shown as "\n".
  static std::string Convert(const std::string& input, std::uint64_t* count, bool fold = false) {
    WriteFile("CTY.DAT", input);
    // The input must be on disk and named before the pass starts, and PrefixCount is read only
    // after it has ended.
    CountryFileName = "CTY.DAT";
    ConvertCountryFileAlone(fold);
    *count = PrefixCount;
    std::string written = ReadFile("VEXA.NEW");
    std::string shown;
    for (std::size_t i = 0; i < written.size(); ++i) {
      // At the last byte compare sees a single character, so it finds no pair and does not run
      // past the end. A CR without its LF stays in the shown text and makes the comparison fail.
      if (written.compare(i, 2, "\r\n") == 0) {
        shown += '\n';
        ++i;
      } else {
        shown += written[i];
      }
    }
    return shown;
  }
};

// These 43 characters follow a name field of 26, so the prefix field begins at index 69, column
// 70.
const std::string kHeaderTail = "14:  28:  EU:   51.00:   -10.00:    -1.0:  ";

// The name brings its own colon, and is cut when longer than 26 characters. An empty prefix field
// gives a header of exactly 69 characters, ending just before column 70.
std::string Header(const std::string& name, const std::string& prefix_field) {
  std::string line = name;
  line.resize(26, ' ');
  return line + kHeaderTail + prefix_field + "\r\n";
}

// A header's primary prefix field as the line start of its entry's
// lines: blanks and ":" dropped, padded to six characters.
TEST_F(ConvertEntriesTest, PrefixFieldDropsBlanksAndColonsPadsToSix) {
  // Seven letters come out as five and a blank: "ABCDEFG" gives "ABCDE ". In " *IT9:" the star
  // stands in column 71, so the entry is not starred and the star is kept as part of the prefix.
  const struct {
    std::string_view field;
    const char* prefix;
  } rows[] = {
      {"  DL:", "DL    "}, {"UA9:", "UA9   "},    {"VP2E:", "VP2E  "},  {"", "      "},
      {"3D2/c", "3D2/c "}, {"a:b:c", "abc   "},   {"::::Q", "Q     "},  {" : : ", "      "},
      {"ABCDE", "ABCDE "}, {"ABCDEFG", "ABCDE "}, {" *IT9:", "*IT9  "},
  };
  std::uint64_t count = 0;
  for (const auto& row : rows) {
    // The input line ends in ";" but the expected one in ",", since the conversion writes either
    // as a comma.
    const std::string want = "#Malta:\n1 " + std::string(row.prefix) + ",AB,\n";
    EXPECT_EQ(Convert(Header("Malta:", std::string(row.field)) + "    AB;\r\n", &count), want)
        << "'" << row.field << "'";
  }
}

// The nine fixed countries, compared without blanks and colons, keep
// only their comment line; any other prefix has its lines converted.
TEST_F(ConvertEntriesTest, FixedCountriesByTheirExactPrefix) {
  // Case, extra letters and order all count: "ja", "K0", "KK" and "AJ" are not fixed, while "J A:"
  // is, because its blank is dropped. The row with a NUL gives its length, as the literal would
  // otherwise end before the K; the NUL is not dropped like a blank, so that prefix differs from
  // "K".
  const struct {
    std::string_view field;
    bool fixed;
  } rows[] = {
      {"K:", true},
      {"KH6:", false},
      {"JA:", true},
      {"JD1:", false},
      {"VE:", true},
      {"PY:", true},
      {"LU:", true},
      {"VK:", true},
      {"CE:", true},
      {"ZL:", true},
      {"ZS:", true},
      {"ja:", false},
      {"K0:", false},
      {"", false},
      {":", false},
      {" K:", true},
      {"J A:", true},
      {"JAA:", false},
      {"KK:", false},
      {"AJ:", false},
      {"::K", true},
      {"::::K", true},
      {std::string_view("\0K:", 3), false},
  };
  for (const auto& row : rows) {
    std::uint64_t count = 0;
    const std::string written =
        Convert(Header("Malta:", std::string(row.field)) + "    AB;\r\n", &count);
    // Nothing but the comment line may be left for a fixed country; otherwise the single prefix AB
    // is converted and counted once.
    EXPECT_EQ(written == "#Malta:\n", row.fixed) << "'" << row.field << "': " << written;
    EXPECT_EQ(count, row.fixed ? 0U : 1U) << "'" << row.field << "'";
  }
}

// Whole small files with their exact target text and count. Prefixes of starred and fixed entries
// do not count, so the plain entry gives 3 for DA, DB and Y8 and the Japan and United States row
// gives 0. The later rows move the header's colon across multiples of eight: index 7 in
// "Atlanti:", 8 in "Atlantis:", then 31 and 32 in the long names. Headers without a colon must
// stop at their own line end, even when the next line has one.
TEST_F(ConvertEntriesTest, Entries) {
  const struct {
    const char* name;
    std::string input;
    std::string written;
    std::uint64_t count;
  } rows[] = {
      {"plain entry", Header("Germany:", "DL:") + "    DA,DB,\r\n    Y8;\r\n",
       "#Germany:\n1 DL    ,DA,DB,\n1 DL    ,Y8,\n", 3},
      {"starred entry leaves no trace",
       Header("Sicily:", "*IT9:") + "    IT9,IW9;\r\n" + Header("Malta:", "9H:") + "    9H;\r\n",
       "#Malta:\n1 9H    ,9H,\n", 1},
      {"starred entry keeps the prefix before it",
       Header("Malta:", "9H:") + "    9H,\r\n" + Header("Sicily:", "*IT9:") + "    IT9;\r\n",
       "#Malta:\n1 9H    ,9H,\n", 1},
      {"fixed country keeps its comment line only",
       Header("Japan:", "JA:") + "    JA,JB;\r\n" + Header("United States:", "K:") + "    K,N;\r\n",
       "#Japan:\n#United States:\n", 0},
      {"fixed-looking prefix that is not fixed", Header("Hawaii:", "KH6:") + "    KH6;\r\n",
       "#Hawaii:\n1 KH6   ,KH6,\n", 1},
      {"prefix line before any header", "    DA,DB;\r\n", " ,DA,DB,\n", 2},
      {"short header gives a blank prefix field", "Nowhere: x\r\n    AB;\r\n",
       "#Nowhere:\n1       ,AB,\n", 1},
      {"comment runs to the first colon", "A:B:C\r\n", "#A:\n", 0},
      {"prefix line starred in column 70", "Malta:\r\n" + std::string(69, ' ') + "*AB;\r\n",
       "#Malta:\n", 0},
      {"header without colon is written whole", "Atlantis\r\n", "#Atlantis\n", 0},
      {"colon of the next line is not the header's", "Atlantis\r\nMu:\r\n", "#Atlantis\n#Mu:\n", 0},
      {"colon past the first eight bytes", "Far Far Away Land: x\r\n", "#Far Far Away Land:\n", 0},
      {"name longer than one move", std::string(40, 'N') + ":\r\n",
       "#" + std::string(40, 'N') + ":\n", 0},
      {"short header, a colon on the next line", "Atl\r\nMu:\r\n", "#Atl\n#Mu:\n", 0},
      {"colon ending the first word", "Atlanti:\r\n", "#Atlanti:\n", 0},
      {"colon starting the second word", "Atlantis:\r\n", "#Atlantis:\n", 0},
      {"colon in the last byte looked at word by word", std::string(31, 'N') + ":\r\n",
       "#" + std::string(31, 'N') + ":\n", 0},
      {"colon in the first byte past them", std::string(32, 'N') + ":\r\n",
       "#" + std::string(32, 'N') + ":\n", 0},
      {"no colon in a long header", std::string(50, 'N') + "\r\n",
       "#" + std::string(50, 'N') + "\n", 0},
  };
  for (const auto& row : rows) {
    std::uint64_t count = 0;
    EXPECT_EQ(Convert(row.input, &count), row.written) << row.name;
    EXPECT_EQ(count, row.count) << row.name;
  }
}

// The line start of a header's entry is the field as the rule reads,
// for fields of any shape and headers that end before or inside it.
TEST_F(ConvertEntriesTest, HeaderPrefixFieldAsTheRuleReads) {
  std::uint64_t count = 0;
  // The last two fields hold bytes from 0x7f up. 0xa0 is a blank with the top bit set, so code
  // that loses that bit would drop it by mistake.
  const std::string_view fields[] = {
      "DL:",  "  DL:", "DL",    "9H5:",  "VP2E:", "ABCDE",     "ABCDEFG", "4U1I:",
      "",     ":",     " : : ", "D L:",  "a:b:c", "::::Q",     "3D2/c",   "A B C",
      " DL ", ":DL:",  "DL: X", "     ", "\x7f:", "\xb0\xa0:",
  };
  for (const std::string_view field : fields) {
    const std::string want = "#Malta:\n1 " + PrefixByTheRule(field) + ",AB,\n";
    EXPECT_EQ(Convert(Header("Malta:", std::string(field)) + "    AB;\r\n", &count), want)
        << "'" << field << "'";
  }
  // Headers of 60 to 69 characters have no prefix field and must give six blanks; from 70 on, one
  // more "A" of the field is present each time, up to six at 75.
  for (std::size_t size = 60; size < 76; ++size) {
    const std::string header = "Malta:" + std::string(size - 6, 'A');
    // substr throws when it starts beyond the end, so shorter headers are handled apart; at
    // exactly 69 it gives an empty field.
    const std::string field = header.size() >= 69 ? header.substr(69) : "";
    const std::string want = "#Malta:\n1 " + PrefixByTheRule(field) + ",AB,\n";
    EXPECT_EQ(Convert(header + "\r\n    AB;\r\n", &count), want) << "header of " << size;
  }
}

TEST_F(ConvertEntriesTest, LongPrefixLineGrowsPastEightyColumns) {
  std::string line = "    ";
  while (line.size() < 75) line += "AB,";
  // The loop above stops at 76 characters, a comma last. Cutting to 75 and adding a comma gives 76
  // again; without the four blanks and with the 9 of the line start, 76 - 4 + 9 = 81 characters
  // are written, which stay one line because `fold` is off.
  line.resize(75);
  line += ",";
  std::uint64_t count = 0;
  const std::string written = Convert(Header("Malta:", "9H:") + line + "\r\n", &count);
  // Leaves out the comment line of the header, so that only the converted line is measured.
  const std::string converted = written.substr(written.find('\n') + 1);
  EXPECT_EQ(converted.size(), 82U);  // 81 characters and the line end
}

// `times` copies of `text`.
std::string Repeated(const std::string& text, std::size_t times) {
  std::string repeated;
  for (std::size_t i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// With --fold, no target line is longer than 80 characters unless one
// prefix alone is; the parts begin with the entry's line start, and
// nothing is lost or counted twice.
TEST_F(ConvertEntriesTest, FoldedLines) {
  const std::string malta = Header("Malta:", "9H:");
  const std::string lead = "1 9H    ,";
  const std::string nine = "ABCDEFGHI,";        // a prefix and its comma, 10 characters
  // Line start and these six prefixes fill 9 + 60 = 69 columns, leaving 11: "ABCDEFGHIJ," just
  // fits, and one letter more has to fold.
  const std::string sixty = Repeated(nine, 6);  // columns 10 to 69
  // With its comma this takes 76 columns where only 71 are free behind the line start, so it
  // stands alone on a line of 85 characters.
  const std::string long_prefix(75, 'A');
  // Folding goes by written characters, not by those read. Of the 28 prefixes with and without
  // overrides, each takes 3 columns, so 23 fit on the first line (9 + 69 = 78) and 5 go to the
  // second. Where a "(" is left open, the comma after it is neither written nor counted, so that
  // row expects 1 although two prefixes appear.
  const struct {
    const char* name;
    std::string input;
    bool fold;
    std::string written;
    std::uint64_t count;
  } rows[] = {
      {"exactly 80 characters stay one line", malta + "    " + sixty + "ABCDEFGHIJ,\r\n", true,
       "#Malta:\n" + lead + sixty + "ABCDEFGHIJ,\n", 7},
      {"81 characters fold behind the comma before", malta + "    " + sixty + "ABCDEFGHIJK,\r\n",
       true, "#Malta:\n" + lead + sixty + "\n" + lead + "ABCDEFGHIJK,\n", 7},
      {"a comma in column 80 is the last that fits", malta + "    " + sixty + "ABCDEFGHIJ,KL,\r\n",
       true, "#Malta:\n" + lead + sixty + "ABCDEFGHIJ,\n" + lead + "KL,\n", 8},
      {"without --fold nothing folds", malta + "    " + sixty + "ABCDEFGHIJ,KL,\r\n", false,
       "#Malta:\n" + lead + sixty + "ABCDEFGHIJ,KL,\n", 8},
      {"three lines", malta + "    " + Repeated(nine, 20) + "\r\n", true,
       "#Malta:\n" + lead + Repeated(nine, 7) + "\n" + lead + Repeated(nine, 7) + "\n" + lead +
           Repeated(nine, 6) + "\n",
       20},
      {"a prefix longer than 70 first", malta + "    " + long_prefix + ",BC,\r\n", true,
       "#Malta:\n" + lead + long_prefix + ",\n" + lead + "BC,\n", 2},
      {"a prefix longer than 70 between others", malta + "    CD," + long_prefix + ",EF,\r\n", true,
       "#Malta:\n" + lead + "CD,\n" + lead + long_prefix + ",\n" + lead + "EF,\n", 3},
      {"a prefix longer than 70 that ends the line without comma",
       malta + "    BC," + std::string(80, 'A') + "(1,\r\n", true,
       "#Malta:\n" + lead + "BC,\n" + lead + std::string(80, 'A') + "\n", 1},
      {"a ; written as , folds like one", malta + "    " + sixty + "ABCDEFGHIJ;KL;\r\n", true,
       "#Malta:\n" + lead + sixty + "ABCDEFGHIJ,\n" + lead + "KL,\n", 8},
      {"overrides are not written, so a long line may fit",
       malta + "    " + Repeated("DA(14)[28],", 8) + "\r\n", true,
       "#Malta:\n" + lead + Repeated("DA,", 8) + "\n", 8},
      {"a line with overrides folds by what is written",
       malta + "    " + Repeated("DA(14)[28],DB,", 14) + "\r\n", true,
       "#Malta:\n" + lead + Repeated("DA,DB,", 11) + "DA,\n" + lead + "DB," +
           Repeated("DA,DB,", 2) + "\n",
       28},
      {"before any header the line start is \" ,\"", "    " + Repeated(nine, 8) + "\r\n", true,
       " ," + Repeated(nine, 7) + "\n ," + nine + "\n", 8},
      {"a long line of a starred entry leaves no trace",
       Header("Sicily:", "*IT9:") + "    " + Repeated(nine, 20) + "\r\n" + malta + "    9H;\r\n",
       true, "#Malta:\n" + lead + "9H,\n", 1},
      {"a long line of a fixed entry is not written",
       Header("Japan:", "JA:") + "    " + Repeated(nine, 20) + "\r\n", true, "#Japan:\n", 0},
      {"comment lines are passed over",
       malta + "# today's files begin so\r\n    9H,\r\n#" + std::string(200, 'c') +
           "\r\n    9H1;\r\n",
       true, "#Malta:\n" + lead + "9H,\n" + lead + "9H1,\n", 2},
      {"a comment that passes as a header starts no entry",
       malta + "#" + Header("Crete:", "SV9:").substr(1) + "    9H;\r\n", true,
       "#Malta:\n" + lead + "9H,\n", 1},
      {"without --fold that comment is a header",
       malta + "#" + Header("Crete:", "SV9:").substr(1) + "    9H;\r\n", false,
       "#Malta:\n##rete:\n1 SV9   ,9H,\n", 1},
  };
  // In the last two rows "#" takes the place of the C of Crete, so every column stays where it
  // was. With `fold` the line is passed over and 9H stays the entry; without it the line is a
  // header like others, and its own "#" follows the one the conversion adds.
  for (const auto& row : rows) {
    std::uint64_t count = 0;
    EXPECT_EQ(Convert(row.input, &count, row.fold), row.written) << row.name;
    EXPECT_EQ(count, row.count) << row.name;
  }
}

// Long lines folded where the target's buffer fills: every part lands
// once, in order.
TEST_F(ConvertEntriesTest, FoldedLinesAcrossBuffers) {
  const std::string line = "    " + Repeated("ABCDEFGHI,", 25) + "\r\n";
  std::string input = Header("Malta:", "9H:");
  std::string written = "#Malta:\n";
  const std::string lead = "1 9H    ,";
  // Seven prefixes make 79 characters and an eighth would make 89, so the 25 of one line split
  // into 7, 7, 7 and 4.
  const std::string part = lead + Repeated("ABCDEFGHI,", 7) + "\n";
  const std::string last = lead + Repeated("ABCDEFGHI,", 4) + "\n";
  for (int i = 0; i < 5000; ++i) {
    input += line;
    written.append(part).append(part).append(part).append(last);
  }
  std::uint64_t count = 0;
  // EXPECT_EQ would print both texts, each more than a megabyte long, on a failure.
  EXPECT_TRUE(Convert(input, &count, true) == written);
  EXPECT_EQ(count, 5000U * 25);
}

}  // namespace

// Entries over many read blocks: each line must land once, in order, with
// its own entry's line start, also where an entry runs on from block to
// block and when an entry larger than a block is starred or fixed.
TEST_F(ConvertEntriesTest, EntriesAcrossBlocks) {
  std::string input;
  std::string written;
  std::uint64_t count = 0;
  for (int entry = 0; input.size() < 5 * kReadBlockSize; ++entry) {
    const std::string number = std::to_string(entry);
    // At most three digits of the number are used, so the prefix stays within the five characters
    // that are kept. Entries 1234 and 1235 therefore share "P123", but their lines still differ by
    // the full number behind "X".
    std::string field = entry % 7 == 3 ? "*P" : "P";
    field.append(number, 0, 3).append(":");
    const bool starred = entry % 7 == 3;
    // A star goes before the fixed prefix: entry 38 meets both conditions and is starred, so it
    // leaves no comment line either.
    const bool fixed = !starred && entry % 11 == 5;
    input += Header("Land:", fixed ? std::string("JA:") : field);
    if (!starred) written += "#Land:\n";
    std::string start = "1 P";
    // Line start without its comma: entry 12 gives "1 P12" and three blanks. The comma comes with
    // ",D" below.
    start.append(number, 0, 3).resize(8, ' ');
    // Now and then an entry longer than a block.
    const int lines = entry % 13 == 0 ? 20'000 : entry % 40;
    // Runs to `lines` inclusive, so an entry has at least one line even when `lines` is 0.
    for (int line = 0; line <= lines; ++line) {
      // The digit changes from line to line, so a line that is lost, doubled or out of place shows
      // up in the comparison.
      const char digit = static_cast<char>('0' + line % 10);
      input.append("    D").append(1, digit).append(",=X").append(number);
      input.append(line == lines ? ";\r\n" : ",\r\n");
      if (!starred && !fixed) {
        // The "=" before X in the input is not written, and the ";" of an entry's last line
        // becomes a comma like the rest.
        written.append(start).append(",D").append(1, digit).append(",X").append(number);
        written.append(",\n");
        // Two prefixes a line, the D one and the X one, counted only where the lines are written.
        count += 2;
      }
    }
  }
  std::uint64_t converted = 0;
  const std::string shown = Convert(input, &converted);
  // On a failure only the offset of the first difference is printed, not the texts. With both ends
  // given, mismatch stops at the shorter text, so a target cut short is reported at its end.
  EXPECT_TRUE(shown == written)
      << "differs from byte "
      << std::mismatch(shown.begin(), shown.end(), written.begin(), written.end()).first -
             shown.begin();
  EXPECT_EQ(converted, count);
}
