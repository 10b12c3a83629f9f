// Every x86 chunk kernel that this processor runs must sort and write
// exactly as the portable kernel does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "target/chunk.h"
#include "target/chunk_avx2.h"
#include "target/chunk_portable.h"
#include "target/chunk_sse2.h"
#include "target/chunk_ssse3.h"
#include "target/conversion.h"

namespace {

// Room for a chunk of the widest kernel and the slack its writer uses.
constexpr std::size_t kRoom = kMaxChunkSize + kMaxChunkScratch;

// Wrappers like this one give the kernels' routines, whose Bytes types differ, one plain
// signature, so that a table can hold pointers to them.
ChunkMasks ClassifySse2(const char* in) { return Sse2Chunk::Classify(Sse2Chunk::Load(in)); }
std::string WriteSse2(const char* in, std::uint64_t written) {
  char out[kRoom];
  // The string runs from `out` to the end that Write gives, so scratch bytes behind that end are
  // never compared.
  return {out, Sse2Chunk::Write(Sse2Chunk::Load(in), written, out)};
}

// The target attribute sits on the wrapper alone: the rest of the test stays plain x86-64 code and
// can run, and skip kernels, on a processor without SSSE3.
[[gnu::target("ssse3,popcnt")]] ChunkMasks ClassifySsse3(const char* in) {
  return Ssse3Chunk::Classify(Ssse3Chunk::Load(in));
}
[[gnu::target("ssse3,popcnt")]] std::string WriteSsse3(const char* in, std::uint64_t written) {
  char out[kRoom];
  return {out, Ssse3Chunk::Write(Ssse3Chunk::Load(in), written, out)};
}

// The half and quarter kernels are handed the address itself, with no Load before it.
[[gnu::target("avx2,bmi,bmi2,popcnt,pclmul")]] ChunkMasks ClassifyAvx2Half(const char* in) {
  return Avx2HalfChunk::Classify(in);
}
[[gnu::target("avx2,bmi,bmi2,popcnt,pclmul")]] std::string WriteAvx2Half(const char* in,
                                                                         std::uint64_t written) {
  char out[kRoom];
  return {out, Avx2HalfChunk::Write(in, written, out)};
}
[[gnu::target("avx2,bmi,bmi2,popcnt,pclmul")]] ChunkMasks ClassifyAvx2Quarter(const char* in) {
  return Avx2QuarterChunk::Classify(in);
}
[[gnu::target("avx2,bmi,bmi2,popcnt,pclmul")]] std::string WriteAvx2Quarter(const char* in,
                                                                            std::uint64_t written) {
  char out[kRoom];
  return {out, Avx2QuarterChunk::Write(in, written, out)};
}
// The prefix XOR wrappers need the attribute as well, and their results count only for the low 2 *
// kSize bits; the test masks off the rest.
[[gnu::target("avx2,bmi,bmi2,popcnt,pclmul")]] std::uint64_t PrefixXorAvx2Quarter(
    std::uint64_t mask) {
  return Avx2QuarterChunk::PrefixXor(mask);
}
[[gnu::target("avx2,bmi,bmi2,popcnt,pclmul")]] std::uint64_t PrefixXorAvx2Half(std::uint64_t mask) {
  return Avx2HalfChunk::PrefixXor(mask);
}
[[gnu::target("avx2,bmi,bmi2,popcnt,pclmul")]] std::uint64_t PrefixXorAvx2(std::uint64_t mask) {
  return Avx2Chunk::PrefixXor(mask);
}
[[gnu::target("avx2,bmi,bmi2,popcnt,pclmul")]] ChunkMasks ClassifyAvx2(const char* in) {
  return Avx2Chunk::Classify(Avx2Chunk::Load(in));
}
[[gnu::target("avx2,bmi,bmi2,popcnt,pclmul")]] std::string WriteAvx2(const char* in,
                                                                     std::uint64_t written) {
  char out[kRoom];
  return {out, Avx2Chunk::Write(Avx2Chunk::Load(in), written, out)};
}

// One row of the comparison: `size` is the chunk's bytes, so `classify` and `write` deal in masks
// of `size` bits and `prefix_xor` in masks of twice as many. The level decides whether the
// pointers may be called at all.
struct Kernel {
  ChunkLevel level;
  std::size_t size;
  ChunkMasks (*classify)(const char*);
  std::string (*write)(const char*, std::uint64_t);
  std::uint64_t (*prefix_xor)(std::uint64_t);
};

// Ssse3Chunk::PrefixXor only forwards to this routine, so the SSSE3 row uses it too.
std::uint64_t PrefixXorSse2(std::uint64_t mask) { return Sse2Chunk::PrefixXor(mask); }

// The x86 kernels this processor runs; AVX2 has three, for whole chunks
// and for a line's last 16 or 8 bytes or fewer.
std::vector<Kernel> UsableKernels() {
  // Listing every kernel is harmless on any x86-64 processor, since taking a function's address
  // runs none of its instructions.
  const Kernel all[] = {
      {ChunkLevel::kSse2, Sse2Chunk::kSize, ClassifySse2, WriteSse2, PrefixXorSse2},
      {ChunkLevel::kSsse3, Ssse3Chunk::kSize, ClassifySsse3, WriteSsse3, PrefixXorSse2},
      {ChunkLevel::kAvx2, Avx2Chunk::kSize, ClassifyAvx2, WriteAvx2, PrefixXorAvx2},
      {ChunkLevel::kAvx2, Avx2HalfChunk::kSize, ClassifyAvx2Half, WriteAvx2Half, PrefixXorAvx2Half},
      {ChunkLevel::kAvx2, Avx2QuarterChunk::kSize, ClassifyAvx2Quarter, WriteAvx2Quarter,
       PrefixXorAvx2Quarter},
  };
  const std::vector<ChunkLevel> usable = UsableChunkLevels();
  std::vector<Kernel> kernels;
  for (const Kernel& kernel : all) {
    // All three AVX2 rows share one level, so they are kept or left out together.
    if (std::find(usable.begin(), usable.end(), kernel.level) != usable.end()) {
      kernels.push_back(kernel);
    }
  }
  return kernels;
}

// The portable kernel over `size` bytes, 16 at a time, and its bits
// past them cleared.
ChunkMasks ClassifyPortable(const char* in, std::size_t size) {
  ChunkMasks masks{};
  for (std::size_t base = 0; base < size; base += PortableChunk::kSize) {
    // Each step reads a whole portable chunk even when `size` is 8, so `in` must have 16 readable
    // bytes there.
    const ChunkMasks part = PortableChunk::Classify(in + base);
    // Moves the part's bits to their place in the whole: bit 2 of the second chunk becomes bit 18.
    masks.Kept |= part.Kept << base;
    masks.Commas |= part.Commas << base;
    masks.Semicolons |= part.Semicolons << base;
    masks.Openers |= part.Openers << base;
    masks.Closers |= part.Closers << base;
  }
  // For a size of 8 this is 0xFF, which drops what the portable kernel saw in bytes 8 to 15. The
  // shift needs a size below 64.
  const std::uint64_t all = (std::uint64_t{1} << size) - 1;
  return {masks.Kept & all, masks.Commas & all, masks.Semicolons & all, masks.Openers & all,
          masks.Closers & all};
}

// The portable shifts over `size` bits.
std::uint64_t PortableXor(std::uint64_t mask, std::size_t size) {
  // After each step a bit holds the parity of twice as many bits below and including it. With 0x24
  // and size 8 the low byte goes 0x24, 0x6C, 0xDC, 0x1C: set from bit 2 up to bit 4, clear again
  // from bit 5. Bits shifted past `size` stay in the result, so callers mask them off.
  for (std::size_t shift = 1; shift < size; shift *= 2) mask ^= mask << shift;
  return mask;
}

// Also called with masks of 32 bits to check the widest kernel, so the expected text comes from
// one call and not from two joined halves.
std::string WritePortable(const char* in, std::uint64_t written) {
  char out[kRoom];
  return {out, PortableChunk::Write(in, written, out)};
}

// 0x80 + i in byte i, so every byte can be told apart, with semicolons
// at a few places to be turned.
void DistinctBytes(char (&in)[kRoom]) {
  // With kRoom at 64 the values run from 0x80 to 0xBF: no two are alike, and none is a ";" by
  // chance.
  for (std::size_t i = 0; i < kRoom; ++i) in[i] = static_cast<char>(0x80 + i);
  // A step of 7 puts the semicolons at 3, 10, 17, 24 and so on, a different place in each group of
  // 8 bytes.
  for (std::size_t i = 3; i < kRoom; i += 7) in[i] = ';';
}

TEST(ChunkKernels, SortEveryByteValueInEveryPositionAsThePortableOne) {
  for (const Kernel& kernel : UsableKernels()) {
    for (int value = 0; value < 256; ++value) {
      for (std::size_t at = 0; at < kernel.size; ++at) {
        char in[kRoom];
        // The same 16 characters twice, with members of every kind of mask and some that belong to
        // none. Bytes past kMaxChunkSize stay unset, as no kernel here classifies more.
        std::memcpy(in, "DA,(1)[2];=x Y9/DA,(1)[2];=x Y9/", kMaxChunkSize);
        // The text is copied afresh each round, so just this byte differs from it and a mismatch
        // points to one value and place.
        in[at] = static_cast<char>(value);
        const ChunkMasks got = kernel.classify(in);
        const ChunkMasks want = ClassifyPortable(in, kernel.size);
        const std::string where = std::string(ChunkLevelName(kernel.level)) + ": byte " +
                                  std::to_string(value) + " at " + std::to_string(at);
        ASSERT_EQ(got.Kept, want.Kept) << where;
        ASSERT_EQ(got.Commas, want.Commas) << where;
        ASSERT_EQ(got.Semicolons, want.Semicolons) << where;
        ASSERT_EQ(got.Openers, want.Openers) << where;
        ASSERT_EQ(got.Closers, want.Closers) << where;
      }
    }
  }
}

// Every mask of up to 16 bits; for the 32-byte kernel every mask of
// either half with a few of the other.
TEST(ChunkKernels, WriteEveryMaskAsThePortableOne) {
  char in[kRoom];
  DistinctBytes(in);
  for (const Kernel& kernel : UsableKernels()) {
    // Pairing all 65536 masks of both halves would be too many. Four fixed partners, each tried on
    // either side, make 4 * 2 * 65536 masks for the 32-byte kernel.
    const std::vector<std::uint64_t> others =
        kernel.size <= 16 ? std::vector<std::uint64_t>{0}
                          : std::vector<std::uint64_t>{0, 0xFFFF, 0x5A5A, 0x8001};
    for (std::uint64_t other : others) {
      for (std::uint64_t half = 0; half <= 0xFFFF; ++half) {
        for (const std::uint64_t written : {half | other << 16, other | half << 16}) {
          // Skips masks with bits beyond a small chunk: for 16 bytes, 1 << 16 is left out, and for
          // 8 bytes everything above 0xFF. The size is tested first because the 32-byte kernel
          // takes every mask made here.
          if (kernel.size <= 16 && written >> kernel.size != 0) continue;
          ASSERT_EQ(kernel.write(in, written), WritePortable(in, written))
              << ChunkLevelName(kernel.level) << ": mask " << written;
        }
      }
    }
  }
}

TEST(ChunkKernels, WriteEveryByteValueInEveryPositionAsThePortableOne) {
  for (const Kernel& kernel : UsableKernels()) {
    // Every byte written; the shift stays defined because a chunk has at most 32 bytes.
    const std::uint64_t all = (std::uint64_t{1} << kernel.size) - 1;
    for (int value = 0; value < 256; ++value) {
      for (std::size_t at = 0; at < kernel.size; ++at) {
        char in[kRoom];
        DistinctBytes(in);
        in[at] = static_cast<char>(value);
        // The byte is written among all others, alone at the very start of the output, and among
        // the odd places, where packing has to move it. Only ";" may come out changed, as ",".
        for (const std::uint64_t written :
             {all, std::uint64_t{1} << at, (0xAAAAAAAAU & all) | std::uint64_t{1} << at}) {
          ASSERT_EQ(kernel.write(in, written), WritePortable(in, written))
              << ChunkLevelName(kernel.level) << ": byte " << value << " at " << at << ", mask "
              << written;
        }
      }
    }
  }
}

// Within a pair of chunks' bits the prefix XOR must be what the portable
// shifts give: every 16-bit mask, and wider ones of it repeated.
TEST(ChunkKernels, PrefixXorAsThePortableOne) {
  for (const Kernel& kernel : UsableKernels()) {
    const std::size_t width = 2 * kernel.size;
    // Shifting down from all ones also works for the 32-byte kernel, whose width is 64; 1 << 64
    // would be undefined.
    const std::uint64_t all = ~std::uint64_t{0} >> (64 - width);
    for (std::uint64_t half = 0; half <= 0xFFFF; ++half) {
      // The multiplications repeat the 16 bits two and four times, so that parity must carry
      // across halves: 0x10001 has bits 0 and 16 set and gives 0xFFFF. Masks that `all` cuts down
      // for small kernels merely repeat earlier ones.
      for (const std::uint64_t mask : {half, half << 16 | 0x8001, half * 0x10001,
                                       half << 48 | 0x8001, half * 0x1000100010001}) {
        // Masked going in because a kernel answers only for a pair of chunks' bits, and coming out
        // because left shifts leave bits above them.
        ASSERT_EQ(kernel.prefix_xor(mask & all) & all, PortableXor(mask & all, width) & all)
            << ChunkLevelName(kernel.level) << ": mask " << mask;
      }
    }
  }
}

// Must be called only once the AVX2 level is known to be usable, as the test below makes sure.
[[gnu::target("avx2,bmi,bmi2,popcnt,pclmul")]] std::uint64_t ColonsAvx2(const char* in) {
  return Avx2Chunk::Colons(in);
}

TEST(ChunkKernels, FindColonsOfEveryByteValueInEveryPosition) {
  const std::vector<ChunkLevel> usable = UsableChunkLevels();
  if (std::find(usable.begin(), usable.end(), ChunkLevel::kAvx2) == usable.end()) {
    GTEST_SKIP() << "no AVX2";
  }
  for (int value = 0; value < 256; ++value) {
    for (std::size_t at = 0; at < Avx2Chunk::kSize; ++at) {
      char in[kRoom];
      // Colons stand alone, side by side and next to blanks; one half of the text unchanged gives
      // 0x6A04, bits 2, 9, 11, 13 and 14.
      std::memcpy(in, "Ka:ne Ohe: :x::/Ka:ne Ohe: :x::/", kMaxChunkSize);
      in[at] = static_cast<char>(value);
      std::uint64_t want = 0;
      // Widened to 64 bits before the shift, so that byte 31 does not land in an int's sign bit.
      for (std::size_t i = 0; i < Avx2Chunk::kSize; ++i) want |= std::uint64_t{in[i] == ':'} << i;
      ASSERT_EQ(ColonsAvx2(in), want) << "byte " << value << " at " << at;
    }
  }
}

[[gnu::target("avx2,bmi,bmi2,popcnt,pclmul")]] std::string NormalizeFieldAvx2(const char* field,
                                                                              std::size_t size) {
  // All 8 bytes are needed, as NormalizeField stores that many, though only the first
  // kPrefixLength are compared.
  char chars[8];
  Avx2Chunk::NormalizeField(field, size, chars);
  return {chars, kPrefixLength};
}

// Every byte value at every place of the 8 bytes read, for every size of
// field: the bytes past it must change nothing.
TEST(ChunkKernels, NormalizeFieldsAsNormalizePrefix) {
  const std::vector<ChunkLevel> usable = UsableChunkLevels();
  if (std::find(usable.begin(), usable.end(), ChunkLevel::kAvx2) == usable.end()) {
    GTEST_SKIP() << "no AVX2";
  }
  // Blanks in front, gaps between characters, nothing but dropped bytes, and nothing dropped: of "
  // DL:xyz" at size 5 only "DL" is kept.
  for (const char* base : {"  DL:xyz", "D L:: :A", "::::::::", "        ", "ABCDEFGH"}) {
    for (int value = 0; value < 256; ++value) {
      for (std::size_t at = 0; at < 8; ++at) {
        char field[8];
        std::memcpy(field, base, sizeof field);
        field[at] = static_cast<char>(value);
        // NormalizePrefix is given just `size` bytes, so whenever `at` is not below `size` the
        // expected text cannot depend on `value`, and a kernel that lets the extra bytes through
        // fails.
        for (std::size_t size = 0; size <= 5; ++size) {
          ASSERT_EQ(NormalizeFieldAvx2(field, size), NormalizePrefix({field, size}).View())
              << "'" << base << "', byte " << value << " at " << at << ", size " << size;
        }
      }
    }
  }
}

}  // namespace
