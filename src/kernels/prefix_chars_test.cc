#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kernels/kernels.h"
#include "target/prefix_char_table.h"
#include "test/reference_conversion.h"

namespace {

// The product's rows and one more override pair and kept character, so
// that every level is seen to take its classifier from the table.
constexpr PrefixCharTable kTestPrefixChars = MakePrefixCharTable({
    {"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ/-", kWrittenChar},
    {",", kWrittenChar | kPrefixEnd},
    {";", kPrefixEnd},
    {"([<{!", kOpensOverride},
    {")]>}?", kClosesOverride},
    {"~", kTogglesOverride},
});

// The bytes behind a line that a kernel reads: brackets and separators,
// so that any of them taken for the line's own shows.
const std::string kBehindLine = "(;,A]);[,B)(;~<,C>{D}~" + std::string(kLineSlack, ';');

using ConvertRoutine = char* (*)(std::string_view line, std::uint64_t& count, char* out);

ConvertedChars Convert(ConvertRoutine convert, std::string_view line) {
  const std::string text = std::string(line) + kBehindLine;
  char out[600];
  std::uint64_t count = 0;
  char* end = convert({text.data(), line.size()}, count, out);
  return {std::string(out, end), count};
}

ConvertedChars Convert(const KernelLevel& level, std::string_view line) {
  return Convert(level.ConvertPrefixChars, line);
}

// Each usable level's routine for the table kChars, the portable first.
struct LevelRoutine {
  const char* Name;
  ConvertRoutine Convert;
};

template <const PrefixCharTable& kChars, class... Levels>
std::vector<LevelRoutine> UsableRoutines(KernelLevelList<Levels...> /*levels*/) {
  std::vector<LevelRoutine> routines = {
      {Levels::kName, Levels::template ConvertPrefixChars<kChars>}...};
  routines.resize(UsableKernelLevels().size());
  return routines;
}

TEST(ConvertPrefixChars, KeepsTurnsOrDrops) {
  const struct {
    std::string_view line;
    const char* written;
    std::uint64_t count;
  } rows[] = {
      {"    DA,DB,", "DA,DB,", 2},
      {"    Y8,Y9;", "Y8,Y9,", 2},
      {"    VP8/h,", "VP8/,", 1},
      {"    UA9(17)[30],RA9;", "UA9,RA9,", 2},
      {"    A(1],B;", "A,B,", 2},      // brackets are interchangeable
      {"    A((1)2),B;", "A2,B,", 2},  // and do not nest
      {"    A(1;2),B,", "A,,B,", 3},   // ";" counts inside brackets
      {"    A(1,2),B,", "A,B,", 2},    // "," does not
      {"    =W1AW,=K1TTT(5);", "W1AW,K1TTT,", 2},
      {"  .-*!\"#$%&'+?@\\^_`|  ", "", 0},
      {"    =9M4CRP<5.25/-117.00>,", "9M4CRP,", 1},  // no digits from an override
      {"    =VK9XX{AS},", "VK9XX,", 1},
      {"    =KH6A~-10.0~,", "KH6A,", 1},
      {"    A<1;2}B{3)C~4]D,", "A,BCD,", 2},  // all four kinds interchangeable
      {"    A(1~B,C;", "AB,C,", 2},           // "~" closes brackets
      {"    A~1(2)B~C~D,", "ABD,", 1},        // and brackets close "~"
      {"    A~1[2~B,", "AB,", 1},             // an opener inside "~" changes nothing
      {"    A~~B,", "AB,", 1},                // "~" does not close itself
      {"    A)~1~B>C,", "ABC,", 1},           // stray closers
      {"    A~1,2;3~B,", "A,B,", 2},          // ";" counts inside "~", "," does not
      {"    A~open,B,", "A", 0},
      {"    A(open,B,", "A", 0},  // open to the end of the line
      {std::string_view("\0\x80\xff"
                        "AB,",
                        6),
       "AB,", 1},
  };
  for (const KernelLevel* level : UsableKernelLevels()) {
    for (const auto& row : rows) {
      EXPECT_EQ(Convert(*level, row.line), (ConvertedChars{row.written, row.count}))
          << level->Name << ": '" << row.line << "'";
    }
  }
}

// The other table's pair and character, as the rows read.
TEST(ConvertPrefixChars, TakesAnotherTable) {
  const struct {
    std::string_view line;
    const char* written;
    std::uint64_t count;
  } rows[] = {
      {"    A!1;2?B-C,", "A,B-C,", 2},
      {"    A!1(2?B,C)D,", "AB,CD,", 2},  // the pairs are interchangeable
      {"    A-~B!~C-?D,", "A-C-D,", 1},
      {"    ?A-1!open,B;", "A-1,", 1},
  };
  for (const LevelRoutine& level : UsableRoutines<kTestPrefixChars>(KernelLevels{})) {
    for (const auto& row : rows) {
      EXPECT_EQ(Convert(level.Convert, row.line), (ConvertedChars{row.written, row.count}))
          << level.Name << ": '" << row.line << "'";
    }
  }
}

// Lines with brackets and separators at every chunk edge, the brackets
// taken from `openers` and `closers` (see SameAsByteByByte).
struct NamedLine {
  std::string Name;
  std::string Line;
};

std::vector<NamedLine> EdgeLines(std::string_view openers, std::string_view closers) {
  const std::string runs = "    DA,DB,DC,DD,DE,DF,DG,DH,DI,DJ,DK,DL,DM,DN,DO,DP,DQ,DR,Y2,Y3,Y4,Y5,";
  std::vector<NamedLine> lines = {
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
      {"indent and 64 bytes and 16", "    " + std::string(79, 'A') + ";"},
      {"indent and 64 bytes and 17", "    " + std::string(80, 'A') + ";"},
      {"indent and 96 bytes", "    " + std::string(95, 'A') + ";"},
      {"last chunk of 26 with nothing written past 16",
       "    " + std::string(64, 'A') + "AB,CD,EF,GH,IJ,K" + std::string(10, '=')},
      {"last chunk of 26 written only past 16",
       "    " + std::string(64, 'A') + std::string(16, '=') + "AB,CD;EF,G"},
      {"line of 20 with nothing written past 16", "AB,CD,EF,GH,IJ,K====="},
      {"indent and 97 bytes", "    " + std::string(96, 'A') + ";"},
      {"indent and 128 bytes and one", "    " + std::string(128, 'A') + ";"},
      {"override from the step into the last 16", "    " + std::string(60, 'A') + "(1;2;3)B;"},
      {"override from the step across the last 16",
       "    " + std::string(60, 'A') + "[1;2;3;4;5;6;7;8;9;0;1;2]B,C;"},
      {"override from the step left open in the last 32",
       "    " + std::string(60, 'A') + "{1,2,3,4,5,6,7,8,9,0,1,2,3"},
      {"tilde that closes in the last chunk", "    " + std::string(66, 'A') + "~1~B;C(2~D,"},
      {"tilde that closes across the step", "    " + std::string(62, 'A') + "~1;2~B;C,"},
      {"stray closer in the last chunk", "    " + std::string(66, 'A') + ")B(1]C;"},
      {"override from the step closed by a tilde in the last chunk",
       "    " + std::string(60, 'A') + "(1;2;3;4~B;C,"},
      {"brackets that take turns in the step, not in the last 32",
       "    " + std::string(40, 'A') + "(1)B[2]C" + std::string(30, 'D') + "(3(4)E;"},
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
      {"modern overrides", "    =9M4CRP<5.25/-117.00>,=VK9XX{OC}~+10.0~,=KH6A[61]~-10.0~;"},
      {"tilde inside brackets closes them", "    AB,CD,(1~EF,GH,IJ,KL,MN,OP;"},
      {"brackets inside tildes", "    AB,CD,~1(2)EF~GH,IJ~3[4~KL,MN;"},
      {"tilde after tilde", "    AB,~~CD,~1~~2~EF,GH,IJ,KL,MN;"},
      {"tilde left open", "    UA9,RA9,UA0~17,RA0,RA1,RA2,RA3"},
      {"stray closers of every kind", "    >A}B)C]D~1~E,F,G,H,I,J,K,L,M,N,O;"},
  };
  // Every byte value, at each place in an 8-byte word.
  std::string every_byte;
  for (int c = 0; c < 256; ++c) every_byte += static_cast<char>(c);
  for (std::size_t shift = 0; shift < 8; ++shift) {
    lines.push_back({"every byte after " + std::to_string(shift) + " capitals",
                     std::string(shift, 'A') + every_byte});
  }
  // Each kind of opener and closer on either side of the chunk edges.
  for (const std::size_t edge : {16, 32, 64, 80, 96, 128}) {
    for (const char opener : openers) {
      for (const char closer : closers) {
        for (const std::size_t before : {edge - 2, edge - 1, edge, edge + 1}) {
          const std::string line = std::string(before, 'A') + opener + "1;2," + closer + "B,";
          lines.push_back(
              {std::string(1, opener) + closer + " at " + std::to_string(before), line});
          // A closer alone in its chunk, with nothing else there but what
          // is kept, not even behind the line.
          lines.push_back(
              {std::string(1, opener) + closer + " at " + std::to_string(before) + " around 12",
               std::string(before, 'A') + opener + "12" + closer + "B," + std::string(70, 'C') +
                   ","});
          lines.push_back({std::string(1, opener) + " at " + std::to_string(before + 4) +
                               ", indented, left open",
                           "    " + line.substr(0, before + 3)});
        }
      }
    }
  }
  // A ";" at each place, turned into "," where its run put it: after a
  // dropped byte, with more of them later in its chunk, inside an
  // override, and in the chunk after.
  for (std::size_t before = 0; before < 2 * 64 + 8; ++before) {
    const std::string place = std::to_string(before);
    lines.push_back({"; at " + place, std::string(before, 'A') + ";B=C;;D(1;2)E,"});
    lines.push_back({"; after a dropped byte at " + place,
                     "    " + std::string(before, 'A') + "=;F" + std::string(70, 'G') + ";"});
  }
  return lines;
}

// Chunk edges are where a chunk converter goes wrong: brackets and
// separators on either side of 16, 32 and 64 bytes, counted with and
// without the indent that a converter may skip, and the last chunk, which
// reaches past the line's end. Every level this processor runs is held
// against the byte-by-byte reference.
TEST(ConvertPrefixChars, SameAsByteByByte) {
  for (const KernelLevel* level : UsableKernelLevels()) {
    for (const auto& [name, line] : EdgeLines("(<{[~", ")>}]~")) {
      EXPECT_EQ(Convert(*level, line), ConvertByteByByte(line))
          << level->Name << ": " << name << ": '" << line << "'";
    }
  }
}

// The same with a table of one more override pair and kept character,
// against the reference and the portable level by that table.
TEST(ConvertPrefixChars, SameAsByteByByteWithAnotherTable) {
  const std::vector<LevelRoutine> routines = UsableRoutines<kTestPrefixChars>(KernelLevels{});
  for (const LevelRoutine& level : routines) {
    for (const auto& [name, line] : EdgeLines("(<{[~!", ")>}]~?")) {
      const ConvertedChars converted = Convert(level.Convert, line);
      EXPECT_EQ(converted, ConvertByteByByte<kTestPrefixChars>(line))
          << level.Name << ": " << name << ": '" << line << "'";
      EXPECT_EQ(converted, Convert(routines[0].Convert, line))
          << level.Name << " against portable: " << name << ": '" << line << "'";
    }
  }
}

// 20000 lines of bytes from `alphabet`, half of them indented.
std::vector<std::string> RandomLines(std::string_view alphabet) {
  std::vector<std::string> lines;
  std::uint32_t random = 12345;
  for (int i = 0; i < 20000; ++i) {
    random = random * 1103515245 + 12345;
    std::string line(random >> 24, ' ');
    for (char& c : line) {
      random = random * 1103515245 + 12345;
      c = alphabet[(random >> 16) % alphabet.size()];
    }
    if (i % 2 == 1) line.insert(0, "    ");  // as prefix lines begin
    lines.push_back(line);
  }
  return lines;
}

// With the bytes that differ from the special ones only in the high bit
// or in a bit that a word at a time kernel may fold away.
const std::string kAlphabet(
    "AZ09/,;()[]<>{}~~ =a.\0"
    "\xac\xbb\xa8\xa9\xbc\xbe\xdb\xdd\xfb\xfd\xfe\xbd\xb0\xc1\x80\xff"
    "^_Yy\x08\x09\x1c\x1e\x7f",
    22 + 16 + 9);

TEST(ConvertPrefixChars, SameAsByteByByteOnRandomLines) {
  for (const std::string& line : RandomLines(kAlphabet)) {
    for (const KernelLevel* level : UsableKernelLevels()) {
      ASSERT_EQ(Convert(*level, line), ConvertByteByByte(line))
          << level->Name << ": '" << line << "'";
    }
  }
}

TEST(ConvertPrefixChars, SameAsByteByByteOnRandomLinesWithAnotherTable) {
  const std::vector<LevelRoutine> routines = UsableRoutines<kTestPrefixChars>(KernelLevels{});
  for (const std::string& line : RandomLines(kAlphabet + "!?-!?-\xa1\xbf\xad\x01\x1f\x0d")) {
    for (const LevelRoutine& level : routines) {
      ASSERT_EQ(Convert(level.Convert, line), ConvertByteByByte<kTestPrefixChars>(line))
          << level.Name << ": '" << line << "'";
    }
  }
}

}  // namespace
