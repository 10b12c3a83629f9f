#include "countryfile/reader.h"

#include <string>
#include <vector>

#include "test/temp_folder.h"

namespace {

class ReaderTest : public TempFolderTest {
 protected:
  static std::vector<std::string> ReadAll(std::string_view bytes) {
    WriteFile("CTY.DAT", bytes);
    CountryFileName = "CTY.DAT";
    OpenCountryFile();
    std::vector<std::string> lines;
    while (!AtEnd()) lines.emplace_back(ReadCountryLine());
    CloseCountryFile();
    return lines;
  }
};

using Lines = std::vector<std::string>;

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
      {"LF only is text", "ab\ncd\n", {"ab\ncd\n"}},
      {"LF before CR is text", "ab\n\rcd", {"ab\n", "cd"}},
      {"CR CR gives an empty line", "ab\r\rcd", {"ab", "", "cd"}},
      {"one LF per CR", "ab\r\n\ncd", {"ab", "\ncd"}},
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
  const struct {
    const char* name;
    std::size_t filler;  // bytes of the first line before its end
    std::string tail;    // what follows the first line's text
    Lines rest;          // the lines after the first
  } rows[] = {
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
      {"CR at the boundary then LF as text", block - 1, "\r\n\nnext", {"\nnext"}},
      {"CR LF split by the boundary ends the file", block - 1, "\r\n", {}},
  };
  for (const auto& row : rows) {
    const std::string first(row.filler, 'y');
    Lines expected{first.substr(0, kMaxLineLength)};
    expected.insert(expected.end(), row.rest.begin(), row.rest.end());
    EXPECT_EQ(ReadAll(first + row.tail), expected) << row.name;
  }
}

TEST_F(ReaderTest, ReopeningStartsAtLineOne) {
  EXPECT_EQ(ReadAll("a\r\nb\r\n"), (Lines{"a", "b"}));
  OpenCountryFile();
  ASSERT_FALSE(AtEnd());
  EXPECT_EQ(ReadCountryLine(), "a");
  CloseCountryFile();
}

}  // namespace
