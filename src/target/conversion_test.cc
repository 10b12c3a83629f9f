#include "target/conversion.h"

#include <algorithm>
#include <string>
#include <vector>

#include "countryfile/reader.h"
#include "target/chunk.h"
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

// Feeds `line` through BeginPrefixLine and EmitPrefixChar.
std::string EmitLine(std::string_view line, std::uint64_t* count) {
  char out[600];
  Entry = EntryState{};
  StartEntry(NormalizePrefix("DL"));
  PrefixCount = 0;
  char* end = BeginPrefixLine(out);
  for (char c : line) end = EmitPrefixChar(c, end);
  *count = PrefixCount;
  return {out, end};
}

TEST(EmitPrefixChar, KeepsTurnsOrDrops) {
  const struct {
    std::string_view line;
    const char* written;
    std::uint64_t count;
  } rows[] = {
      {"    DA,DB,", "1 DL    ,DA,DB,", 2},
      {"    Y8,Y9;", "1 DL    ,Y8,Y9,", 2},
      {"    VP8/h,", "1 DL    ,VP8/,", 1},
      {"    UA9(17)[30],RA9;", "1 DL    ,UA9,RA9,", 2},
      {"    A(1],B;", "1 DL    ,A,B,", 2},      // brackets are interchangeable
      {"    A((1)2),B;", "1 DL    ,A2,B,", 2},  // and do not nest
      {"    A(1;2),B,", "1 DL    ,A,,B,", 3},   // ";" counts inside brackets
      {"    A(1,2),B,", "1 DL    ,A,B,", 2},    // "," does not
      {"    =W1AW,=K1TTT(5);", "1 DL    ,W1AW,K1TTT,", 2},
      {"  .-*~!\"#$%&'+<>?@\\^_`{|}  ", "1 DL    ,", 0},
      {"    A(open,B,", "1 DL    ,A", 0},  // open to the end of the line
      {std::string_view("\0\x80\xff"
                        "AB,",
                        6),
       "1 DL    ,AB,", 1},
  };
  for (const auto& row : rows) {
    std::uint64_t count = 0;
    EXPECT_EQ(EmitLine(row.line, &count), row.written) << "'" << row.line << "'";
    EXPECT_EQ(count, row.count) << "'" << row.line << "'";
  }
}

// What EmitPrefixChars gives for `line`: the text, the count and whether
// a bracket is left open, from a fresh entry state of `in_bracket`.
struct Emitted {
  std::string text;
  std::uint64_t count;
  bool in_bracket;
  bool operator==(const Emitted&) const = default;
};

// The bytes behind a line that a chunk reads: brackets and separators, so
// that any of them taken for the line's own shows.
const std::string kBehindLine = "(;,A]);[,B)(;" + std::string(kMaxChunkSize, ';');

Emitted ByChunks(std::string_view line, bool in_bracket, ChunkLevel level) {
  const std::string text = std::string(line) + kBehindLine;
  char out[600];
  Entry.InBracket = in_bracket;
  PrefixCount = 0;
  char* end = EmitPrefixCharsAt(level, {text.data(), line.size()}, out);
  return {{out, end}, PrefixCount, Entry.InBracket};
}

Emitted ByteByByte(std::string_view line, bool in_bracket) {
  char out[600];
  Entry.InBracket = in_bracket;
  PrefixCount = 0;
  char* end = out;
  for (char c : line) end = EmitPrefixChar(c, end);
  return {{out, end}, PrefixCount, Entry.InBracket};
}

// Chunk edges are where a chunk converter goes wrong: brackets and
// separators on either side of 16, 32 and 64 bytes, counted with and
// without the indent that a converter may skip, and the last chunk, which
// reaches past the line's end. Every kernel this processor runs is held
// against the byte-by-byte conversion.
TEST(EmitPrefixChars, SameAsByteByByte) {
  const std::string runs = "    DA,DB,DC,DD,DE,DF,DG,DH,DI,DJ,DK,DL,DM,DN,DO,DP,DQ,DR,Y2,Y3,Y4,Y5,";
  const struct {
    const char* name;
    std::string line;
  } rows[] = {
      {"shorter than a chunk", "    Y8,Y9;"},
      {"exactly one chunk", "    AB,CD,EF,GH;"},
      {"one byte over a chunk", "    AB,CD,EF,GH,I;"},
      {"two chunks and one", runs.substr(0, 33)},
      {"plain long line", runs},
      {"bracket opened in one chunk, closed in the next", "    UA9,RA9,UA0(1719)[30],RA0;"},
      {"bracket open across three chunks", "    A(" + std::string(40, '1') + ")B,C;"},
      {"bracket left open to the end", "    UA9,RA9,UA0(17,RA0,RA1,RA2,RA3"},
      {"semicolon inside brackets in the overlap", "    UA9,RA9,RA0,(17,XX;YY;ZZ,Q)"},
      {"bracket closed just before the overlap", "    UA9,RA9,RA(1)0,RA1;"},
      {"mixed brackets", "    A(1],B[2),C(3(4)5),D;;,,"},
      {"exact calls and lower case", "    =W1AW,=K1TTT(5),=VP8/h,=DL0abc[28],=OH0Z;"},
      {"longest line", std::string(255, ',')},
      {"exactly 32 bytes", std::string(31, 'A') + ";"},
      {"one byte over 32", std::string(32, 'A') + ";"},
      {"override opened by byte 32, closed in the next chunk", std::string(31, 'A') + "(1)B;"},
      {"semicolons inside an override across byte 32", std::string(30, 'A') + "(1;2;)B,"},
      {"override across the 32-byte edge left open", std::string(28, 'A') + "(1,2,3,4,5"},
      {"all drops", std::string(40, ' ')},
      {"override over a chunk edge with ; inside", "    AB,CD,EF(1;2;3;4)GH,IJ,KL,MN;"},
      {"override over two chunk edges", "    AB(" + std::string(30, ';') + ")CD,EF;"},
      {"override closed by the last byte", "    UA9,RA9,UA0,RA0(17)"},
      {"override opened by the last byte", "    UA9,RA9,UA0,RA0,("},
      {"override opened by a chunk's last byte", "    AB,CD,EF,G(1),HI,JK,LM,NO;"},
      {"stray closer before an opener", "    )A(1)B,C],D,E,F,G,H,I;"},
      {"opener inside an override", "    AB,CD,(1(2)3),EF,GH,IJ,KL,MN;"},
      {"closer of the other kind", "    AB,CD,(12],EF,[3),GH,IJ,KL,MN;"},
      {"indent and exactly 64 bytes", "    " + std::string(63, 'A') + ";"},
      {"indent and one byte over 64", "    " + std::string(64, 'A') + ";"},
      {"indent and 64 bytes and a chunk", "    " + std::string(95, 'A') + ";"},
      {"indent and 64 bytes and eight", "    " + std::string(71, 'A') + ";"},
      {"indent and 64 bytes and nine", "    " + std::string(72, 'A') + ";"},
      {"override across the 64-byte edge into the last eight",
       "    " + std::string(62, 'A') + "(1;2)B,C;"},
      {"override opened in the last eight", "    " + std::string(66, 'A') + "(1)B;"},
      {"override left open in the last eight", "    " + std::string(66, 'A') + "[1;2"},
      {"override across the 64-byte edge after the indent",
       "    " + std::string(62, 'A') + "(1;2)B;"},
      {"override across the 64-byte edge left open",
       "    " + std::string(60, 'A') + "(1,2,3,4,5,6"},
      {"override opened by byte 64 after the indent", "    " + std::string(63, 'A') + "(1)B,"},
      {"override across the 64-byte edge", std::string(62, 'A') + "(1;2)B;"},
      {"override across two pairs", "    A(" + std::string(130, ';') + ")B,"},
      {"three blanks only", "   " + std::string(61, 'A') + "(1)B;"},
      {"indent of five", "     " + std::string(60, 'A') + "[1]B;"},
      {"indent only", "    "},
  };
  for (const ChunkLevel level : UsableChunkLevels()) {
    for (const auto& row : rows) {
      for (bool in_bracket : {false, true}) {
        EXPECT_EQ(ByChunks(row.line, in_bracket, level), ByteByByte(row.line, in_bracket))
            << ChunkLevelName(level) << ": " << row.name
            << (in_bracket ? ", starting in a bracket" : "");
      }
    }
  }
}

TEST(EmitPrefixChars, SameAsByteByByteOnRandomLines) {
  const std::string alphabet("AZ09/,;()[] =a.\0", 16);
  std::uint32_t random = 12345;
  for (int i = 0; i < 20000; ++i) {
    random = random * 1103515245 + 12345;
    std::string line(random >> 24, ' ');
    for (char& c : line) {
      random = random * 1103515245 + 12345;
      c = alphabet[(random >> 16) % alphabet.size()];
    }
    if (i % 2 == 1) line.insert(0, "    ");  // as prefix lines begin
    for (const ChunkLevel level : UsableChunkLevels()) {
      ASSERT_EQ(ByChunks(line, false, level), ByteByByte(line, false))
          << ChunkLevelName(level) << ": '" << line << "'";
    }
  }
}

TEST(BeginPrefixLine, ClosesABracketLeftOpen) {
  char out[32];
  Entry = EntryState{};
  StartEntry(NormalizePrefix("DL"));
  Entry.InBracket = true;
  char* end = BeginPrefixLine(out);
  end = EmitPrefixChar('A', end);
  EXPECT_EQ(std::string(out, end), "1 DL    ,A");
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

// Entries over many segments, converted by several jobs at once on the
// platform's helper threads: each line must land once, in order, with its
// own entry's line start, also where an entry runs on from segment to
// segment and when an entry is starred or fixed.
TEST_F(ConvertEntriesTest, ManySegmentsAtOnce) {
  std::string input;
  std::string written;
  std::uint64_t count = 0;
  for (int entry = 0; input.size() < 5 * kSegmentSize; ++entry) {
    const std::string number = std::to_string(entry);
    std::string field = entry % 7 == 3 ? "*P" : "P";
    field.append(number, 0, 3).append(":");
    const bool starred = entry % 7 == 3;
    const bool fixed = !starred && entry % 11 == 5;
    input += Header("Land:", fixed ? std::string("JA:") : field);
    if (!starred) written += "#Land:\n";
    std::string start = "1 P";
    start.append(number, 0, 3).resize(8, ' ');
    // Now and then an entry longer than a segment.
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
  EXPECT_TRUE(shown == written) << "differs from byte "
                                << std::mismatch(shown.begin(), shown.end(), written.begin(),
                                                 written.end())
                                           .first -
                                       shown.begin();
  EXPECT_EQ(converted, count);
}
