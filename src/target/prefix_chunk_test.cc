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

}  // namespace
