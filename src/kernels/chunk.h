// A prefix line is converted a chunk of bytes at a time. The portable and
// SSE2 levels each have one chunk kernel, a struct of static routines
// that the line conversion of kernels/prefix_chars.h is compiled with;
// the AVX2 level has a line routine of its own (kernels/chunk_avx2.h),
// which takes only the override search from there.
//
//   kSize                   bytes per chunk: 16 or 32, taken two at a
//                           time, or 64
//   Bytes Load(const char*) the chunk at that address, all kSize bytes
//   ChunkMasks Classify(Bytes)
//   char* Write(Bytes, std::uint64_t written, std::uint64_t semicolons,
//               char* out)
//       writes the bytes whose bits are set, in order, each ";" (whose
//       bits are in `semicolons`) as ",", and gives the end; up to
//       kMaxChunkScratch bytes behind that end may be overwritten
//   unsigned Count(std::uint64_t mask)   its set bits
//   std::uint64_t PrefixXor(std::uint64_t mask)
//       bit i set where an odd number of bits up to i is set in `mask`,
//       for the 2 * kSize bits of a pair of chunks, or the 64 of one
//   Half (optional)        a kernel of fewer bytes for a line's last ones,
//                          which may have a Half of its own
//
// The portable kernel is complete on every processor; the SSE2 one exists
// only in x86-64 builds.
#ifndef CTYCONV_KERNELS_CHUNK_H_
#define CTYCONV_KERNELS_CHUNK_H_

#include <cstddef>
#include <cstdint>

constexpr std::size_t kMaxChunkSize = 32;
constexpr std::size_t kMaxChunkScratch = 32;

// The kinds of byte a chunk is sorted into, bit i for byte i; the rest
// (blanks, the "=" of exact calls, lower case, ...) is only dropped.
struct ChunkMasks {
  std::uint64_t Kept;  // digits, capitals, "/" and ","
  std::uint64_t Commas;
  std::uint64_t Semicolons;
  // "~" opens an override outside one and closes it inside, so it is in
  // both.
  std::uint64_t Openers;  // "(", "[", "<", "{" and "~"
  std::uint64_t Closers;  // ")", "]", ">", "}" and "~"
};

#endif  // CTYCONV_KERNELS_CHUNK_H_
