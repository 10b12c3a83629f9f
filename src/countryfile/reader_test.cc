#include "countryfile/reader.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "test/country_file_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// A first line of `filler` bytes, placed so that its end falls where the
// row's name says, then `tail`.
struct FirstLineRow {
  const char* name;
  std::size_t filler;
  std::string tail;  // what follows the first line's text
  Lines rest;        // the lines after the first
};

class ReaderTest : public CountryFileFixture {
 protected:
  static std::vector<std::string> ReadAll(std::string_view bytes) {
    WriteFile("CTY.DAT", bytes);
    CountryFileName = "CTY.DAT";
    CountryFileReader input = OpenCountryFile();
    std::vector<std::string> lines;
    while (!input.AtEnd()) lines.emplace_back(KeptText(input.ReadCountryLine()));
    CloseCountryFile();
    return lines;
  }

  static void ExpectLinesAfterFirst(std::span<const FirstLineRow> rows) {
    for (const auto& row : rows) {
      const std::string first(row.filler, 'y');
      Lines expected{std::string(KeptText(first))};
      expected.insert(expected.end(), row.rest.begin(), row.rest.end());
      EXPECT_EQ(ReadAll(first + row.tail), expected) << row.name;
    }
  }
};

TEST_F(ReaderTest, ReadingRules) {
  const std::string long_line(300, 'x');
  const struct {
    const char* name;
    std::string bytes;
    Lines lines;
  } rows[] = {
      {"empty file", "", {}},
      {"CR LF", "ab\r\ncd\r\n", {"ab", "cd"}},
      {"bare CR", "ab\rcd\r", {"ab", "cd"}},
      {"bare LF", "ab\ncd\n", {"ab", "cd"}},
      {"CR LF, CR and LF mixed", "ab\r\ncd\ref\ngh", {"ab", "cd", "ef", "gh"}},
      {"LF CR is two line ends", "ab\n\rcd", {"ab", "", "cd"}},
      {"LF CR LF is two line ends", "ab\n\r\ncd", {"ab", "", "cd"}},
      {"CR CR gives an empty line", "ab\r\rcd", {"ab", "", "cd"}},
      {"LF LF gives an empty line", "ab\n\ncd", {"ab", "", "cd"}},
      {"one LF per CR", "ab\r\n\ncd", {"ab", "", "cd"}},
      {"lone LF", "\n", {""}},
      {"Ctrl-Z after a bare LF", "ab\n\x1a\r", {"ab"}},
      {"300 characters cut to 255 before an LF",
       long_line + "\nnext",
       {long_line.substr(0, 255), "next"}},
      {"last line without end", "ab\r\ncd", {"ab", "cd"}},
      {"Ctrl-Z mid-line ends the data",
       "ab\r\ncd\x1a"
       "ef\r\ngh\r\n",
       {"ab", "cd"}},
      {"Ctrl-Z after the last line end", "ab\r\ncd\r\n\x1a", {"ab", "cd"}},
      {"Ctrl-Z after a bare CR", "ab\r\x1a\n", {"ab"}},
      {"only Ctrl-Z", "\x1a", {}},
      {"Ctrl-Z first",
       "\x1a"
       "ab\r\n",
       {}},
      {"lone CR", "\r", {""}},
      {"300 characters cut to 255", long_line + "\r\nnext\r\n", {long_line.substr(0, 255), "next"}},
      {"255 characters kept", long_line.substr(0, 255) + "\r\n", {long_line.substr(0, 255)}},
      {"NUL and 8-bit bytes are text", std::string("a\0\xff\r\n", 5), {std::string("a\0\xff", 3)}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ReadAll(row.bytes), row.lines) << row.name;
  }
}

// Lines that cross the boundary between two read blocks must read as if
// the file came in one piece.
TEST_F(ReaderTest, BlockBoundaries) {
  const std::size_t block = kReadBlockSize;
  const FirstLineRow rows[] = {
      {"CR last in block, LF first in next", block - 1, "\r\nnext\r\n", {"next"}},
      {"CR LF just before the boundary", block - 2, "\r\nnext\r\n", {"next"}},
      {"line runs over the boundary", block + 10, "\r\nnext\r\n", {"next"}},
      {"line spans three blocks", 2 * block + 5, "\rnext", {"next"}},
      {"Ctrl-Z first in next block",
       block,
       "\x1a"
       "junk\r\n",
       {}},
      {"bare CR at the boundary then text", block - 1, "\rnext", {"next"}},
      {"CR at the boundary, LF first in next, then LF", block - 1, "\r\n\nnext", {"", "next"}},
      {"LF last in block", block - 1, "\nnext\n", {"next"}},
      {"LF last in block, CR first in next", block - 1, "\n\rnext", {"", "next"}},
      {"line runs over the boundary to an LF", block + 10, "\nnext", {"next"}},
      {"CR LF split by the boundary ends the file", block - 1, "\r\n", {}},
      {"line over the boundary to a CR at byte 63 of the next, LF at 64",
       block + 63,
       "\r\nnext\r\n",
       {"next"}},
      {"line over the boundary to bytes 64 and 65 of the next", block + 64, "\r\nnext", {"next"}},
  };
  ExpectLinesAfterFirst(rows);
}

// The bit map of line ends has 64 bytes to a word: line ends on both
// sides of a word's edge, and lines that pass whole words, read as
// anywhere else.
TEST_F(ReaderTest, WordBoundaries) {
  const Lines short_lines(40, "ab");
  std::string short_tail = "\r\n";
  for (std::size_t i = 0; i < short_lines.size(); ++i) short_tail += "ab\r\n";
  const FirstLineRow rows[] = {
      {"CR LF at bytes 62 and 63", 62, "\r\nnext\r\n", {"next"}},
      {"CR at byte 63, LF at byte 64", 63, "\r\nnext\r\n", {"next"}},
      {"CR LF at bytes 64 and 65", 64, "\r\nnext\r\n", {"next"}},
      {"CR at byte 127, LF at byte 128", 127, "\r\nnext\r\n", {"next"}},
      {"CR at byte 63, LF at 64, then an empty line", 63, "\r\n\r\nnext", {"", "next"}},
      {"CR at byte 63, LF at 64, then LF", 63, "\r\n\nnext", {"", "next"}},
      {"CR CR across the edge", 63, "\r\rnext", {"", "next"}},
      {"LF LF across the edge", 63, "\n\nnext", {"", "next"}},
      {"LF CR across the edge", 63, "\n\rnext", {"", "next"}},
      {"bare LF at byte 63", 63, "\nnext", {"next"}},
      {"data ends after a CR at byte 63", 63, "\r", {}},
      {"data ends after a CR LF at bytes 63 and 64", 63, "\r\n", {}},
      {"a line through a whole word", 130, "\r\nnext\r\n", {"next"}},
      {"a line through three whole words", 200, "\nnext", {"next"}},
      {"lines of four bytes over many edges", 1, short_tail, short_lines},
  };
  ExpectLinesAfterFirst(rows);
}

// A line of 255 characters reads the same as a longer one; only the cut
// tells them apart, inside a block and where a line runs into the next
// ones, and the next line starts uncut again.
TEST_F(ReaderTest, LongerLinesAreMarkedCut) {
  const std::size_t block = kReadBlockSize;
  const struct {
    const char* name;
    std::size_t lead;    // bytes of short lines before the long one
    std::size_t length;  // of the long line
    bool cut;
  } rows[] = {
      {"254 in a block", 0, 254, false},
      {"255 in a block", 0, 255, false},
      {"256 in a block", 0, 256, true},
      {"300 in a block", 0, 300, true},
      {"255 ending right at the boundary", block - 255, 255, false},
      {"256 ending right at the boundary", block - 256, 256, true},
      {"255 over the boundary", block - 100, 255, false},
      {"256 over the boundary", block - 100, 256, true},
      {"256 with 255 before the boundary", block - 255, 256, true},
      {"255 with all of it before the boundary, line end after", block - 255, 255, false},
      {"three blocks long", 10, 2 * block + 5, true},
  };
  for (const auto& row : rows) {
    std::string bytes;
    while (bytes.size() + 10 < row.lead) bytes += "short\r\n";
    if (row.lead > 0) bytes += std::string(row.lead - bytes.size() - 2, 's') + "\r\n";
    ASSERT_EQ(bytes.size(), row.lead) << row.name;
    bytes += std::string(row.length, 'L') + "\r\nnext\r\n";
    WriteFile("CTY.DAT", bytes);
    CountryFileName = "CTY.DAT";
    CountryFileReader input = OpenCountryFile();
    bool long_line_cut = false;
    bool others_cut = false;
    while (!input.AtEnd()) {
      const CountryLine line = input.ReadCountryLine();
      if (line.starts_with('L')) {
        long_line_cut = IsCutLine(line);
        EXPECT_EQ(KeptText(line), std::string(std::min(row.length, kMaxLineLength), 'L'))
            << row.name;
      } else {
        others_cut = others_cut || IsCutLine(line);
      }
    }
    CloseCountryFile();
    EXPECT_EQ(long_line_cut, row.cut) << row.name;
    EXPECT_FALSE(others_cut) << row.name;
  }
}

// Lines come in order through both blocks in turn, wherever the blocks'
// boundaries fall, and a Ctrl-Z ends them in any block.
TEST_F(ReaderTest, ManyBlocksInTurn) {
  const std::size_t block = kReadBlockSize;
  // Numbered lines of growing length up to `size` bytes in all, the last
  // one padded to end there.
  const auto numbered = [](std::size_t size) {
    std::string bytes;
    for (int i = 0; bytes.size() + 40 < size; ++i) bytes += "line " + std::to_string(i) + "\r\n";
    return bytes + std::string(size - bytes.size() - 2, 'p') + "\r\n";
  };
  const auto lines_of = [](std::string_view bytes) {
    Lines lines;
    for (std::size_t start = 0; start < bytes.size();) {
      const std::size_t end = std::min(bytes.find('\r', start), bytes.size());
      lines.emplace_back(bytes.substr(start, end - start));
      start = end + 1;
      if (start < bytes.size() && bytes[start] == '\n') ++start;
    }
    return lines;
  };
  const struct {
    const char* name;
    std::size_t size;
    std::size_t ctrl_z;  // where a Ctrl-Z replaces a byte, if below size
  } rows[] = {
      {"three blocks less a byte", 3 * block - 1, SIZE_MAX},
      {"four whole blocks", 4 * block, SIZE_MAX},
      {"five blocks and a few bytes", 5 * block + 7, SIZE_MAX},
      {"a Ctrl-Z in the third of five blocks", 5 * block, 2 * block + 100},
      {"a Ctrl-Z first in the second block", 3 * block, block},
  };
  for (const auto& row : rows) {
    std::string bytes = numbered(row.size);
    Lines expected = lines_of(bytes);
    if (row.ctrl_z < row.size) {
      expected = lines_of(std::string_view(bytes).substr(0, row.ctrl_z));
      bytes[row.ctrl_z] = '\x1a';
    }
    EXPECT_TRUE(ReadAll(bytes) == expected) << row.name;
  }
}

TEST_F(ReaderTest, ReopeningStartsAtLineOne) {
  EXPECT_EQ(ReadAll("a\r\nb\r\n"), (Lines{"a", "b"}));
  CountryFileReader input = OpenCountryFile();
  ASSERT_FALSE(input.AtEnd());
  EXPECT_EQ(input.ReadCountryLine(), "a");
  CloseCountryFile();
}

// The digest tells the conversion whether it read the bytes the check
// read: equal for equal data however it was cut into lines and blocks,
// different for any change.
TEST_F(ReaderTest, DigestOfThePass) {
  const std::string block(kReadBlockSize, 'y');
  const std::string lines = "ab\r\ncdefghij\r\n";
  const struct {
    const char* name;
    std::string first;
    std::string second;
    bool same;
  } rows[] = {
      {"same bytes", lines, lines, true},
      {"a byte changed", lines, "ab\r\ncdefghiJ\r\n", false},
      {"a byte changed in a short last word", "abcdefghij", "abcdefghiJ", false},
      {"trailing zero byte", "abcdefghij", std::string("abcdefghij\0", 11), false},
      {"cut short", lines, lines.substr(0, lines.size() - 1), false},
      {"empty against a zero byte", "", std::string(1, '\0'), false},
      {"behind a Ctrl-Z is not data",
       lines + "\x1a"
               "x",
       lines + "\x1a"
               "y",
       true},
      {"a long line over the block boundary", block + lines, block + lines, true},
      {"a change past the boundary", block + lines, block + "ab\r\ncdefghiJ\r\n", false},
  };
  for (const auto& row : rows) {
    const ReadDigest first = DigestOfFile(row.first);
    const ReadDigest second = DigestOfFile(row.second);
    EXPECT_EQ(first == second, row.same) << row.name;
    EXPECT_EQ(first.Bytes, row.first.substr(0, row.first.find('\x1a')).size()) << row.name;
  }
}

}  // namespace
