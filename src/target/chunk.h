// A prefix line is converted a chunk of bytes at a time. Each processor
// level has one chunk kernel, a struct of static routines that the one
// conversion loop (target/prefix_lines.h) is compiled with:
//
//   kSize                   bytes per chunk, 16 or 32
//   Bytes Load(const char*) the chunk at that address, all kSize bytes
//   ChunkMasks Classify(Bytes)
//   char* Write(Bytes, std::uint64_t written, char* out)
//       writes the bytes whose bits are set, in order, each ";" as ",",
//       and gives the end; up to kMaxChunkScratch bytes behind that end
//       may be overwritten
//   unsigned Count(std::uint64_t mask)   its set bits
//   std::uint64_t PrefixXor(std::uint64_t mask)
//       bit i set where an odd number of bits up to i is set in `mask`,
//       for the 2 * kSize bits of a pair of chunks
//   std::uint64_t Colons(const char*)   (optional)
//       bit i set where byte i of the kSize bytes there is ":"
//   void NormalizeField(const char* field, std::size_t size, char* chars)
//       (optional) NormalizeInto (target/header_line.h) for the `size`
//       bytes at `field`, reading 8 from there and writing 8 at `chars`
//   Half (optional)        a kernel of fewer bytes for a line's last ones,
//                          which may have a Half of its own
//
// The portable kernel is complete on every processor and is the one the
// others are tested against; the x86 kernels exist only in x86-64 builds.
#ifndef CTYCONV_TARGET_CHUNK_H_
#define CTYCONV_TARGET_CHUNK_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

constexpr std::size_t kMaxChunkSize = 32;
constexpr std::size_t kMaxChunkScratch = 32;

// The kinds of byte a chunk is sorted into, bit i for byte i; the rest
// (blanks, the "=" of exact calls, lower case, ...) is only dropped.
struct ChunkMasks {
  std::uint64_t Kept;  // digits, capitals, "/" and ","
  std::uint64_t Commas;
  std::uint64_t Semicolons;
  std::uint64_t Openers;  // "(" and "["
  std::uint64_t Closers;  // ")" and "]"
};

enum class ChunkLevel { kPortable, kSse2, kSsse3, kAvx2 };

const char* ChunkLevelName(ChunkLevel level);

// The levels this build has and this processor runs, the portable one
// first and the best last.
std::vector<ChunkLevel> UsableChunkLevels();

// EmitPrefixChars (target/conversion.h) with the kernel of one usable
// level; ConvertJobAt is in target/conversion_jobs.h.
char* EmitPrefixCharsAt(ChunkLevel level, std::string_view line, char* out);

#endif  // CTYCONV_TARGET_CHUNK_H_
