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
      const SpecialClasses got_specials = ClassifySpecials(in);
      const SpecialClasses want_specials = ClassifySpecialsPortable(in);
      const std::string where = "byte " + std::to_string(value) + " at " + std::to_string(at);
      EXPECT_EQ(got.Kept, want.Kept) << where;
      EXPECT_EQ(got.Commas, want.Commas) << where;
      EXPECT_EQ(got.Specials, want.Specials) << where;
      EXPECT_EQ(got_specials.Semicolons, want_specials.Semicolons) << where;
      EXPECT_EQ(got_specials.Brackets, want_specials.Brackets) << where;
      EXPECT_EQ(got_specials.Openers, want_specials.Openers) << where;
    }
  }
}

}  // namespace
