/*
 * Checks the conversion in jobs against a plain model. Each input is converted once by a simple
 * loop over the reader's lines, then repeatedly in jobs under different read sizes and helper
 * counts, and the bytes and the prefix count must agree each time. Both ways read the same file
 * held in memory and leave their count in the global PrefixCount, which is fetched right after
 * each pass. The inputs make entries, lines and line ends fall across segment boundaries.
 */
#include "target/conversion_jobs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "countryfile/reader.h"
#include "test/conversion_pass.h"
#include "test/memory_platform.h"

namespace {

// The conversion as one loop over the reader's lines with the
// byte-by-byte routines: what the jobs must give wherever the segments
// fall and however many run at once.
std::string ConvertLineByLine(std::uint64_t* count) {
  std::string out;
  std::string line_start = " ,";
  bool skipped = false;
  // Both are globals that an earlier conversion may have changed. The loop below adds nothing to
  // PrefixCount itself, so the count handed back is what the routines it calls have added.
  Entry = EntryState{};
  PrefixCount = 0;
  OpenCountryFile();
  while (!AtEnd()) {
    const std::string_view line = ReadCountryLine();
    const bool starred = line.size() >= 70 && line[69] == '*';
    // An empty line is no header: it takes the branch below and becomes a line start and CR LF
    // alone, 9 + 2 = 11 bytes once a header has been read.
    if (!line.empty() && line.front() != ' ') {
      if (starred) {
        // line_start keeps its old value, but nothing is written from it until the next header
        // without a star sets both anew.
        skipped = true;
        continue;
      }
      const std::size_t colon = line.find(':');
      out += '#';
      out.append(line.substr(0, colon == std::string_view::npos ? line.size() : colon + 1));
      out += "\r\n";
      const PrefixText prefix = NormalizePrefix(line.size() > 69 ? line.substr(69) : "");
      line_start = "1 ";
      line_start.append(prefix.View());
      line_start += ',';
      skipped = IsFixedCountry(prefix.View());
    } else if (!skipped && !starred) {
      out += line_start;
      Entry.InBracket = false;
      for (const char c : line) {
        char converted[1];
        // The result is used as the length to append, so a character that gives 0 bytes leaves no
        // trace in the output.
        out.append(converted, EmitPrefixChar(c, converted));
      }
      out += "\r\n";
    }
  }
  CloseCountryFile();
  *count = PrefixCount;
  return out;
}

std::string ConvertInJobs(std::uint64_t* count) {
  ConvertCountryFileAlone();
  *count = PrefixCount;
  return MemoryFiles["VEXA.NEW"];
}

// "" when the conversions agree, else where they part; a whole diff of
// megabytes would take longer than the test.
std::string Difference(const std::string& got, const std::string& expected) {
  if (got == expected) return "";
  std::size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  // `at` is at most the shorter length, so substr cannot throw: "ab" against "abc" reports byte 2
  // of 3, got "" and expected "c".
  return "byte " + std::to_string(at) + " of " + std::to_string(expected.size()) + ": got \"" +
         got.substr(at, 40) + "\", expected \"" + expected.substr(at, 40) + "\"";
}

std::string Header(const std::string& name, const std::string& prefix) {
  std::string line = name + ":";
  // 26 columns of name and 43 of figures put the prefix at index 69, which is column 70, where a
  // star marks the entry.
  line.resize(26, ' ');
  return line + "14:  28:  EU:   51.00:   -10.00:    -1.0:  " + prefix + ":";
}

// Entries of many shapes, with every line end, until `size` bytes.
std::string Entries(std::size_t size, unsigned seed) {
  // A given seed repeats the same entries on every run of a build, so a failure can be reproduced.
  std::mt19937 random(seed);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const char* const ends[] = {"\r\n", "\r\n", "\r\n", "\n", "\r"};
  const char* const prefixes[] = {"DL", "*IT9", "JA", "K", "9H5", "VP2E", "UA9"};
  const char* const calls[] = {"DA", "DB(14)", "DC[28]", "=DL1AB", "Y2/p", "DD(1)[2]"};
  std::string bytes;
  // The size is tested between entries only, so the result may run past `size` by part of an
  // entry.
  while (bytes.size() < size) {
    bytes += Header("Land" + std::to_string(pick(1000)), prefixes[pick(7)]) + ends[pick(5)];
    for (std::size_t lines = pick(40) + 1; lines > 0; --lines) {
      std::string line = "    ";
      for (std::size_t n = pick(12) + 1; n > 0; --n) line += std::string(calls[pick(6)]) + ",";
      if (lines == 1) line.back() = ';';
      // About one line in 30 has its star in column 70 and must vanish from the output, even
      // inside an entry that is converted.
      if (pick(30) == 0) line = std::string(69, ' ') + "*AB,";
      bytes += line + ends[pick(5)];
    }
  }
  return bytes;
}

TEST(ConvertEntries, JobsGiveTheLineByLineConversion) {
  const std::size_t segment = kSegmentSize;
  // At least three segments without a header, so jobs in the middle see none and the entry must be
  // carried through them.
  const std::string lines_of_one_entry = [&] {
    std::string bytes;
    while (bytes.size() < 3 * segment) bytes += "    DA,DB(14),=DL1AB,DC[2],\r\n";
    return bytes;
  }();
  const struct {
    const char* name;
    std::string input;
  } rows[] = {
      {"many entries over several segments", Entries(4 * segment, 1)},
      {"prefix lines before any header over segments",
       lines_of_one_entry + Header("Malta", "9H") + "\r\n    9H;\r\n"},
      {"one entry over several segments", Header("Malta", "9H") + "\r\n" + lines_of_one_entry},
      {"a starred entry over several segments", Entries(segment / 2, 2) + Header("Sicily", "*IT9") +
                                                    "\r\n" + lines_of_one_entry +
                                                    Entries(segment / 2, 3)},
      {"a fixed country over several segments", Entries(segment / 2, 4) + Header("Japan", "JA") +
                                                    "\r\n" + lines_of_one_entry +
                                                    Header("Malta", "9H") + "\n    9H;\n"},
      {"a line longer than a segment",
       Header("Malta", "9H") + "\r\n    " + std::string(2 * segment, 'A') + ",\r\n    9H;\r\n"},
      {"a header longer than a segment", Entries(segment / 3, 5) + std::string(segment + 9, 'N') +
                                             ":\r\n    DA;\r\n" + Entries(segment, 6)},
      {"a segment of empty lines fills its job's output",
       Header("Malta", "9H") + "\r\n" + std::string(segment, '\n') + "    9H;\r\n"},
      {"empty lines fill a job before its first header",
       Entries(segment / 2, 7) + std::string(2 * segment, '\r') + Entries(segment / 2, 8)},
      {"Ctrl-Z inside a later segment",
       Entries(segment + segment / 2, 9) + "\x1a" + Entries(segment, 10)},
      {"a last line without its end", Entries(segment + 99, 11) + "    DA,DB;"},
  };
  for (const auto& row : rows) {
    MemoryFiles = {{"CTY.DAT", row.input}};
    CountryFileName = "CTY.DAT";
    MemoryReadLimit = 0;
    MemoryJobHelpers = 0;
    std::uint64_t expected_count = 0;
    const std::string expected = ConvertLineByLine(&expected_count);
    for (const std::size_t read_limit : {std::size_t{0}, std::size_t{100'003}}) {
      // ConvertEntries clamps the helpers to 1 up to kSegmentsHeld; the loop also takes the values
      // just outside both ends.
      for (std::size_t helpers = 0; helpers <= kSegmentsHeld + 1; ++helpers) {
        MemoryReadLimit = read_limit;
        MemoryJobHelpers = helpers;
        std::uint64_t count = 0;
        // The conversion inside this check sets `count`, so it must come before the comparison of
        // the counts.
        EXPECT_EQ(Difference(ConvertInJobs(&count), expected), "")
            << row.name << ", reads of " << read_limit << ", " << helpers << " helpers";
        EXPECT_EQ(count, expected_count) << row.name;
      }
    }
  }
  // These settings are globals that outlive the test, so they are put back for the tests that
  // follow.
  MemoryReadLimit = 0;
  MemoryJobHelpers = 0;
}

// Segments of a few bytes each put every line, and every CR LF pair,
// across segment boundaries somewhere.
TEST(ConvertEntries, SegmentsOfAFewBytes) {
  const std::string input = Entries(6000, 12);
  MemoryFiles = {{"CTY.DAT", input}};
  CountryFileName = "CTY.DAT";
  std::uint64_t expected_count = 0;
  const std::string expected = ConvertLineByLine(&expected_count);
  // Steps of 3 from 1 to 67 give 23 limits, odd and even by turns.
  for (std::size_t read_limit = 1; read_limit <= 67; read_limit += 3) {
    for (std::size_t helpers = 0; helpers <= kSegmentsHeld; ++helpers) {
      MemoryReadLimit = read_limit;
      MemoryJobHelpers = helpers;
      std::uint64_t count = 0;
      EXPECT_EQ(Difference(ConvertInJobs(&count), expected), "")
          << read_limit << "-byte reads, " << helpers;
      EXPECT_EQ(count, expected_count);
    }
  }
  MemoryReadLimit = 0;
  MemoryJobHelpers = 0;
}

}  // namespace
