#include "target/prefix_chunk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The SSE2 range tests and the portable table must agree on every byte
// value in every position of a chunk.
TEST(ClassifyChunk, AgreesWithThePortableLoopOnEveryByte) {
  for (int value = 0; value < 256; ++value) {
    for (std::size_t at = 0; at < kChunkSize; ++at) {
      char in[kChunkSize];
      std::memcpy(in, "DA,(1)[2];=x Y9/", kChunkSize);
      in[at] = static_cast<char>(value);
      const ChunkClasses got = ClassifyChunk(in);
      const ChunkClasses want = ClassifyChunkPortable(in);
      const std::string where = "byte " + std::to_string(value) + " at " + std::to_string(at);
      EXPECT_EQ(got.Kept, want.Kept) << where;
      EXPECT_EQ(got.Commas, want.Commas) << where;
      EXPECT_EQ(got.Semicolons, want.Semicolons) << where;
      EXPECT_EQ(got.Openers, want.Openers) << where;
      EXPECT_EQ(got.Closers, want.Closers) << where;
    }
  }
}

// 0x80 + i in byte i of a chunk and its slack, so every byte can be
// told apart.
void DistinctChunk(char (&chunk)[2 * kChunkSize]) {
  for (std::size_t i = 0; i < 2 * kChunkSize; ++i) chunk[i] = static_cast<char>(0x80 + i);
}

TEST(LoadChunk, ClearsTheBytesAlreadyDone) {
  char in[2 * kChunkSize];
  DistinctChunk(in);
  for (unsigned from = 0; from < kChunkSize; ++from) {
    char chunk[kChunkSize];
    LoadChunk(in, from, chunk);
    for (unsigned i = 0; i < kChunkSize; ++i) {
      EXPECT_EQ(chunk[i], i < from ? '\0' : in[i]) << "from " << from << ", byte " << i;
    }
  }
}

#if defined(__SSE2__)
// What the run writer and the shuffle writer give for one chunk and
// mask: only the bytes up to the end each gives count.
struct BothWriters {
  std::string ByRuns;
  std::string Shuffled;
};

BothWriters WriteBothWays(const char* chunk, std::uint32_t written) {
  char by_runs[2 * kChunkSize];
  char shuffled[2 * kChunkSize];
  const char* runs_end = WriteRuns(chunk, written, by_runs);
  const char* shuffled_end = WriteShuffled(chunk, written, shuffled);
  return {std::string(by_runs, static_cast<std::size_t>(runs_end - by_runs)),
          std::string(shuffled, static_cast<std::size_t>(shuffled_end - shuffled))};
}

// The shuffle writer must give what the run writer gives for every mask
// a chunk can have; only the bytes up to the end it gives count.
TEST(WriteShuffled, SameAsWriteRunsForEveryMask) {
  if (!HasShuffles()) GTEST_SKIP() << "no SSSE3 and POPCNT here";
  char chunk[2 * kChunkSize];
  DistinctChunk(chunk);
  for (std::uint32_t written = 0; written <= 0xFFFF; ++written) {
    const BothWriters both = WriteBothWays(chunk, written);
    ASSERT_EQ(both.ByRuns, both.Shuffled) << "mask " << written;
  }
}

TEST(WriteShuffled, CopiesEveryByteValueInEveryPosition) {
  if (!HasShuffles()) GTEST_SKIP() << "no SSSE3 and POPCNT here";
  for (int value = 0; value < 256; ++value) {
    for (std::size_t at = 0; at < kChunkSize; ++at) {
      char chunk[2 * kChunkSize];
      DistinctChunk(chunk);
      chunk[at] = static_cast<char>(value);
      for (std::uint32_t written : {0xFFFFU, 1U << at, 0xAAAAU | 1U << at}) {
        const BothWriters both = WriteBothWays(chunk, written);
        EXPECT_EQ(both.ByRuns, both.Shuffled)
            << "byte " << value << " at " << at << ", mask " << written;
      }
    }
  }
}

TEST(BitCountByPopcnt, SameAsTheTable) {
  if (!HasShuffles()) GTEST_SKIP() << "no SSSE3 and POPCNT here";
  for (std::uint32_t mask = 0; mask <= 0xFFFF; ++mask) {
    ASSERT_EQ(BitCountByPopcnt(mask), BitCountByTable(mask)) << "mask " << mask;
  }
}
#endif

}  // namespace
