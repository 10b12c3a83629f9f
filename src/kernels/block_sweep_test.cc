#include "kernels/block_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "countryfile/reader.h"
#include "kernels/kernels.h"
#include "test/country_file_fixture.h"

namespace {

struct Swept {
  SweptBlock block;
  std::vector<std::uint64_t> line_ends;  // up to the group that holds the cut
  DigestWord lanes[kDigestLanes];
};

Swept Sweep(const KernelLevel& level, const std::string& data, bool digest) {
  std::string readable = data + std::string(kSweepGroup, '\x1a');
  Swept swept{{}, std::vector<std::uint64_t>(data.size() / kSweepGroup + 1, 0), {}};
  for (std::size_t i = 0; i < kDigestLanes; ++i) swept.lanes[i] = 0x01000193 * (i + 1);
  swept.block = level.SweepBlock(readable.data(), data.size(), swept.line_ends.data(),
                                 digest ? swept.lanes : nullptr);
  swept.line_ends.resize(swept.block.Cut / kSweepGroup + 1);
  return swept;
}

// The sweep as defined, a byte at a time: what a build with the portable
// level alone is held to.
Swept SweepByDefinition(const std::string& data, bool digest) {
  const std::string readable = data + std::string(kSweepGroup, '\x1a');
  const std::size_t cut = std::min(data.find('\x1a'), data.size());
  Swept swept{{cut, 0}, std::vector<std::uint64_t>(cut / kSweepGroup + 1, 0), {}};
  for (std::size_t i = 0; i < kDigestLanes; ++i) swept.lanes[i] = 0x01000193 * (i + 1);
  for (std::size_t at = 0; at < swept.line_ends.size() * kSweepGroup; ++at) {
    if (readable[at] == '\r' || readable[at] == '\n') {
      swept.line_ends[at / kSweepGroup] |= std::uint64_t{1} << at % kSweepGroup;
    }
  }
  if (digest) {
    swept.block.Digested = cut / kSweepGroup * kSweepGroup;
    for (std::size_t at = 0; at < swept.block.Digested; at += kDigestWordBytes) {
      DigestWord& lane = swept.lanes[at / kDigestWordBytes % kDigestLanes];
      lane = DigestMix(lane, LoadWord(readable.data() + at));
    }
  }
  return swept;
}

// Blocks of every length around the group edges, with line ends and
// Ctrl-Z at random places; the bytes behind the data are all Ctrl-Z,
// which must not count.
TEST(SweepBlock, EveryLevelAsDefined) {
  std::uint32_t random = 777;
  const auto next = [&random] {
    random = random * 1103515245 + 12345;
    return random >> 16;
  };
  // Every size up to four groups and a little more, then a few that take
  // a level's loop round more than once.
  std::vector<std::size_t> sizes;
  for (std::size_t size = 0; size < 4 * kSweepGroup + 3; ++size) sizes.push_back(size);
  for (const std::size_t size :
       {8 * kSweepGroup - 1, 8 * kSweepGroup, 9 * kSweepGroup + 7, 13 * kSweepGroup + 63}) {
    sizes.push_back(size);
  }
  for (const KernelLevel* level : UsableKernelLevels()) {
    for (const std::size_t size : sizes) {
      for (const unsigned stop_rate : {0U, 50U, 400U}) {
        std::string data(size, 'x');
        for (char& c : data) {
          const unsigned pick = next() % 1000;
          c = pick < 60                     ? '\r'
              : pick < 120                  ? '\n'
              : pick < 120 + stop_rate / 10 ? '\x1a'
                                            : static_cast<char>(next());
          if (c == '\x1a' && stop_rate == 0) c = 'z';
        }
        for (const bool digest : {false, true}) {
          const Swept got = Sweep(*level, data, digest);
          const Swept want = SweepByDefinition(data, digest);
          const std::string where = std::string(level->Name) + ", size " + std::to_string(size) +
                                    ", stop rate " + std::to_string(stop_rate);
          ASSERT_EQ(got.block.Cut, want.block.Cut) << where;
          ASSERT_EQ(got.block.Digested, want.block.Digested) << where;
          ASSERT_EQ(got.line_ends, want.line_ends) << where;
          ASSERT_EQ(std::memcmp(got.lanes, want.lanes, sizeof got.lanes), 0) << where;
        }
      }
    }
  }
}

// Text, whose only bytes below 0x1B are CR and LF, is swept by word
// tests that may take a byte of 0x80 and up for one below 0x1B: each
// other byte below 0x1B, and each byte of 0x80 and up whose low 7 bits
// are below it, at every place of two groups of text with CR LF, bare LF
// and bare CR, alone and just before a line end or a Ctrl-Z (where a
// carry out of a high byte would hide it).
TEST(SweepBlock, TextWithOneOddByte) {
  std::string text;
  for (int i = 0; text.size() < 3 * kSweepGroup; ++i) {
    text += i % 3 == 0 ? "    DA,DB,=W1AW;\r\n" : i % 3 == 1 ? "Japan: 03: AS:\n" : "VE\r";
  }
  for (const KernelLevel* level : UsableKernelLevels()) {
    ASSERT_EQ(Sweep(*level, text, true).line_ends, SweepByDefinition(text, true).line_ends);
    for (const unsigned char odd : {0x00, 0x01, 0x09, 0x0B, 0x0C, 0x0E, 0x19, 0x1A, 0x1B, 0x1F,
                                    0x80, 0x8A, 0x8D, 0x9A, 0x9B, 0xFF}) {
      for (std::size_t place = 0; place < 2 * kSweepGroup; ++place) {
        for (const std::string_view next : {"", "\n", "\x1a"}) {
          std::string data = text;
          data[place] = static_cast<char>(odd);
          data.replace(place + 1, next.size(), next);
          const Swept got = Sweep(*level, data, true);
          const Swept want = SweepByDefinition(data, true);
          const std::string where = std::string(level->Name) + ", byte " + std::to_string(odd) +
                                    " at " + std::to_string(place) + " before '" +
                                    std::string(next) + "'";
          ASSERT_EQ(got.block.Cut, want.block.Cut) << where;
          ASSERT_EQ(got.line_ends, want.line_ends) << where;
          ASSERT_EQ(std::memcmp(got.lanes, want.lanes, sizeof got.lanes), 0) << where;
        }
      }
    }
  }
}

// The digest as defined: the data's 4-byte words dealt in turn to the
// lanes, a short last word padded with zeros, the lanes folded in order.
ReadDigest DigestByDefinition(std::string_view data) {
  DigestWord lanes[kDigestLanes] = {};
  std::size_t word = 0;
  for (std::size_t at = 0; at < data.size(); at += kDigestWordBytes, ++word) {
    char bytes[kDigestWordBytes] = {};
    std::memcpy(bytes, data.data() + at, std::min(kDigestWordBytes, data.size() - at));
    lanes[word % kDigestLanes] = DigestMix(lanes[word % kDigestLanes], LoadWord(bytes));
  }
  return {data.size(), FoldDigestLanes(lanes)};
}

using SweepDigestTest = CountryFileFixture;

// The sweep mixes whole groups and leaves the rest to the reader: a pass
// must still give the digest of its bytes, across blocks, with a Ctrl-Z
// inside a group, and when a block's data does not end on a word.
TEST_F(SweepDigestTest, PassGivesTheDigestOfItsData) {
  std::string text;
  for (int i = 0; text.size() < kReadBlockSize + 3 * kSweepGroup; ++i) {
    text += "    DA,DB,DC,=W" + std::to_string(i) + "XYZ;\r\n";
  }
  const struct {
    const char* name;
    std::string bytes;
    std::size_t data;  // bytes before the Ctrl-Z
  } rows[] = {
      {"one group", text.substr(0, kSweepGroup), kSweepGroup},
      {"groups and a short word", text.substr(0, 3 * kSweepGroup + 5), 3 * kSweepGroup + 5},
      {"over the block boundary", text, text.size()},
      {"Ctrl-Z inside the second group", text.substr(0, 100) + "\x1a" + text.substr(0, 200), 100},
      {"Ctrl-Z past the block boundary", text.substr(0, kReadBlockSize + 77) + "\x1a" + "tail",
       kReadBlockSize + 77},
  };
  for (const auto& row : rows) {
    WriteFile("CTY.DAT", row.bytes);
    CountryFileName = "CTY.DAT";
    CountryFileReader input = OpenCountryFile();
    while (!input.AtEnd()) input.ReadCountryLine();
    EXPECT_EQ(CountryFileDigest(),
              DigestByDefinition(std::string_view(row.bytes).substr(0, row.data)))
        << row.name;
    CloseCountryFile();
  }
}

// One changed byte changes the digest wherever it falls: in every lane,
// at every place in its word, in the sweep's whole groups and in the
// bytes the reader mixes itself; and for each length of a short last
// word, in that word and the whole one before it.
TEST_F(SweepDigestTest, EveryChangedByteChangesIt) {
  std::string text;
  for (int i = 0; text.size() < 3 * kSweepGroup + kDigestWordBytes; ++i) {
    text += "    DA,DB(" + std::to_string(i) + ")[7];\r\n";
  }
  for (std::size_t extra = 0; extra < kDigestWordBytes; ++extra) {
    const std::string original = text.substr(0, 2 * kSweepGroup + kDigestWordBytes + extra);
    const ReadDigest digest = DigestOfFile(original);
    ASSERT_EQ(digest, DigestByDefinition(original)) << "length " << original.size();
    const std::size_t first = extra == 0 ? 0 : original.size() - extra - kDigestWordBytes;
    for (std::size_t at = first; at < original.size(); ++at) {
      std::string changed = original;
      changed[at] = static_cast<char>(changed[at] ^ 0x40);
      ASSERT_NE(DigestOfFile(changed), digest)
          << "length " << original.size() << ", byte " << at << " changed";
    }
  }
}

}  // namespace
