#include "target/conversion.h"

#include <algorithm>
#include <string>
#include <vector>

#include "countryfile/reader.h"
#include "test/conversion_pass.h"
#include "test/temp_folder.h"

namespace {

TEST(NormalizePrefix, DropsBlanksAndColonsPadsToSix) {
  const struct {
    std::string_view field;
    const char* prefix;
  } rows[] = {
      {"  DL:", "DL    "}, {"UA9:", "UA9   "},  {"VP2E:", "VP2E  "}, {"", "      "},
      {"K:", "K     "},    {"3D2/c", "3D2/c "}, {"a:b:c", "abc   "}, {"*IT9:", "*IT9  "},
      {"::::K", "K     "}, {" : : ", "      "}, {"ABCDE", "ABCDE "},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(NormalizePrefix(row.field).View(), row.prefix) << "'" << row.field << "'";
  }
}

TEST(IsFixedCountry, NineExactPrefixes) {
  const struct {
    std::string_view prefix;
    bool fixed;
  } rows[] = {
      {"K     ", true},
      {"KH6   ", false},
      {"JA    ", true},
      {"JD1   ", false},
      {"VE    ", true},
      {"PY    ", true},
      {"LU    ", true},
      {"VK    ", true},
      {"CE    ", true},
      {"ZL    ", true},
      {"ZS    ", true},
      {"ja    ", false},
      {"K0    ", false},
      {"      ", false},
      {"", false},
      {" K    ", true},
      {"J A   ", true},
      {"JAA   ", false},
      {std::string_view("\0K    ", 6), false},
      {"KK    ", false},
      {"AJ    ", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(IsFixedCountry(row.prefix), row.fixed) << "'" << row.prefix << "'";
  }
}

class ConvertEntriesTest : public TempFolderTest {
 protected:
  // The converted lines of `input`, with CR LF shown as "\n".
  static std::string Convert(const std::string& input, std::uint64_t* count) {
    WriteFile("CTY.DAT", input);
    CountryFileName = "CTY.DAT";
    ConvertCountryFileAlone();
    *count = PrefixCount;
    std::string written = ReadFile("VEXA.NEW");
    std::string shown;
    for (std::size_t i = 0; i < written.size(); ++i) {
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

const std::string kHeaderTail = "14:  28:  EU:   51.00:   -10.00:    -1.0:  ";

std::string Header(const std::string& name, const std::string& prefix_field) {
  std::string line = name;
  line.resize(26, ' ');
  return line + kHeaderTail + prefix_field + "\r\n";
}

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
  };
  for (const auto& row : rows) {
    std::uint64_t count = 0;
    EXPECT_EQ(Convert(row.input, &count), row.written) << row.name;
    EXPECT_EQ(count, row.count) << row.name;
  }
}

// The line start of a header's entry is NormalizePrefix of its field,
// for fields of any shape and headers that end before or inside it.
TEST_F(ConvertEntriesTest, HeaderPrefixFieldAsNormalizePrefix) {
  std::uint64_t count = 0;
  const std::string_view fields[] = {
      "DL:",  "  DL:", "DL",    "9H5:",  "VP2E:", "ABCDE",     "ABCDEFG", "4U1I:",
      "",     ":",     " : : ", "D L:",  "a:b:c", "::::Q",     "3D2/c",   "A B C",
      " DL ", ":DL:",  "DL: X", "     ", "\x7f:", "\xb0\xa0:",
  };
  for (const std::string_view field : fields) {
    const std::string want = "#Malta:\n1 " + std::string(NormalizePrefix(field).View()) + ",AB,\n";
    EXPECT_EQ(Convert(Header("Malta:", std::string(field)) + "    AB;\r\n", &count), want)
        << "'" << field << "'";
  }
  for (std::size_t size = 60; size < 76; ++size) {
    const std::string header = "Malta:" + std::string(size - 6, 'A');
    const std::string field = header.size() >= 69 ? header.substr(69) : "";
    const std::string want = "#Malta:\n1 " + std::string(NormalizePrefix(field).View()) + ",AB,\n";
    EXPECT_EQ(Convert(header + "\r\n    AB;\r\n", &count), want) << "header of " << size;
  }
}

TEST_F(ConvertEntriesTest, LongPrefixLineGrowsPastEightyColumns) {
  std::string line = "    ";
  while (line.size() < 75) line += "AB,";
  line.resize(75);
  line += ",";
  std::uint64_t count = 0;
  const std::string written = Convert(Header("Malta:", "9H:") + line + "\r\n", &count);
  const std::string converted = written.substr(written.find('\n') + 1);
  EXPECT_EQ(converted.size(), 82U);  // 81 characters and the line end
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
    std::string field = entry % 7 == 3 ? "*P" : "P";
    field.append(number, 0, 3).append(":");
    const bool starred = entry % 7 == 3;
    const bool fixed = !starred && entry % 11 == 5;
    input += Header("Land:", fixed ? std::string("JA:") : field);
    if (!starred) written += "#Land:\n";
    std::string start = "1 P";
    start.append(number, 0, 3).resize(8, ' ');
    // Now and then an entry longer than a block.
    const int lines = entry % 13 == 0 ? 20'000 : entry % 40;
    for (int line = 0; line <= lines; ++line) {
      const char digit = static_cast<char>('0' + line % 10);
      input.append("    D").append(1, digit).append(",=X").append(number);
      input.append(line == lines ? ";\r\n" : ",\r\n");
      if (!starred && !fixed) {
        written.append(start).append(",D").append(1, digit).append(",X").append(number);
        written.append(",\n");
        count += 2;
      }
    }
  }
  std::uint64_t converted = 0;
  const std::string shown = Convert(input, &converted);
  EXPECT_TRUE(shown == written)
      << "differs from byte "
      << std::mismatch(shown.begin(), shown.end(), written.begin(), written.end()).first -
             shown.begin();
  EXPECT_EQ(converted, count);
}
