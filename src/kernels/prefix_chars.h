// The conversion of a prefix line's characters, as templates over a chunk
// kernel (kernels/chunk.h). The portable and SSE2 units compile them
// once with their processor level, so every routine here is inlined into
// that unit's entry point; the AVX2 unit uses FindOverrides alone.
#ifndef CTYCONV_KERNELS_PREFIX_CHARS_H_
#define CTYCONV_KERNELS_PREFIX_CHARS_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "kernels/chunk.h"

namespace prefix_chars {

// The bytes of a chunk inside overrides, from opening to closing bracket,
// and whether the last one runs on into the next chunk. An override
// carried in from the chunk before runs to the first closing bracket.
struct ChunkOverrides {
  std::uint64_t Inside;
  bool LeftOpen;
};

// The usual case: brackets that take turns opening and closing, so each
// bracket flips the state and a prefix XOR of the bracket mask marks the
// inside in a fixed number of steps. A "~" is in both masks, so one that
// closes fails the test below and goes to FindOverrides, which the lines
// of the old layout never do. False when a bracket does not take its
// turn, such as "((" or a stray ")".
template <class Chunk, std::size_t kWidth>
[[gnu::always_inline]] inline bool FindAlternatingOverrides(std::uint64_t openers,
                                                            std::uint64_t closers, bool carried,
                                                            ChunkOverrides& overrides) {
  constexpr std::uint64_t kAll = ~std::uint64_t{0} >> (64 - kWidth);
  const std::uint64_t brackets = openers | closers;
  const std::uint64_t inside = (Chunk::PrefixXor(brackets) ^ (0 - std::uint64_t{carried})) & kAll;
  overrides = {inside, (inside >> (kWidth - 1)) != 0};
  return (inside & brackets) == openers;
}

// Any brackets, one override at a time: an opening bracket inside an
// override changes nothing, and the first closing bracket ends it; a
// closing bracket outside one is stray and only dropped. A "~" is in both
// masks, and the close is looked for only after the opener, so a "~" that
// opens does not close itself.
template <std::size_t kWidth>
[[gnu::always_inline]] inline ChunkOverrides FindOverrides(std::uint64_t openers,
                                                           std::uint64_t closers, bool carried) {
  constexpr std::uint64_t kAll = ~std::uint64_t{0} >> (64 - kWidth);
  std::uint64_t inside = 0;
  if (carried) {
    if (closers == 0) return {kAll, true};
    const std::uint64_t through_close = closers ^ (closers - 1);
    inside = through_close;
    openers &= ~through_close;
  }
  while (openers != 0) {
    const auto open = static_cast<unsigned>(std::countr_zero(openers));
    const std::uint64_t before_open = (std::uint64_t{1} << open) - 1;
    const std::uint64_t later = closers & ~((std::uint64_t{2} << open) - 1);
    if (later == 0) return {inside | (kAll & ~before_open), true};
    const std::uint64_t through_close = later ^ (later - 1);
    inside |= through_close & ~before_open;
    openers &= ~through_close;
  }
  return {inside, false};
}

// The bytes to write among `kWidth` bytes sorted into `masks`, where
// `inside_line` has its bits, with `open` telling whether an override
// runs on into them and then whether one runs on out of them. A ";"
// inside an override still writes ",", and each such "," counts.
template <class Chunk, std::size_t kWidth>
[[gnu::always_inline]] inline std::uint64_t WrittenBytes(const ChunkMasks& masks,
                                                         std::uint64_t inside_line, bool& open,
                                                         std::uint64_t& count) {
  const std::uint64_t openers = masks.Openers & inside_line;
  const std::uint64_t closers = masks.Closers & inside_line;
  const std::uint64_t semicolons = masks.Semicolons & inside_line;
  // Without brackets and outside an override nothing is left out. Where
  // there are brackets they nearly always take turns; testing the bytes
  // for that first would be a branch that goes either way.
  ChunkOverrides overrides = {0, false};
  if (((openers | closers) != 0 || open) &&
      !FindAlternatingOverrides<Chunk, kWidth>(openers, closers, open, overrides)) {
    overrides = FindOverrides<kWidth>(openers, closers, open);
  }
  open = overrides.LeftOpen;
  const std::uint64_t written = (masks.Kept & inside_line & ~overrides.Inside) | semicolons;
  count += Chunk::Count(written & (masks.Commas | semicolons));
  return written;
}

// Converts the chunk at `in`: WrittenBytes, then writes them.
template <class Chunk>
[[gnu::always_inline]] inline char* ConvertChunk(const char* in, std::uint64_t inside_line,
                                                 bool& open, std::uint64_t& count, char* out) {
  const typename Chunk::Bytes bytes = Chunk::Load(in);
  const ChunkMasks masks = Chunk::Classify(bytes);
  const std::uint64_t written = WrittenBytes<Chunk, Chunk::kSize>(masks, inside_line, open, count);
  return Chunk::Write(bytes, written, written & masks.Semicolons, out);
}

// The last `left` bytes of a line, no more than Chunk::kSize, with the
// smallest kernel they fit.
template <class Chunk>
[[gnu::always_inline]] inline char* ConvertTail(const char* in, std::size_t left,
                                                std::uint64_t inside_line, bool& open,
                                                std::uint64_t& count, char* out) {
  if constexpr (requires { typename Chunk::Half; }) {
    if (left <= Chunk::Half::kSize) {
      return ConvertTail<typename Chunk::Half>(in, left, inside_line, open, count, out);
    }
  }
  return ConvertChunk<Chunk>(in, inside_line, open, count, out);
}

// Two chunks from `in` as one: their masks side by side, so that the
// bracket and count work is done once for both.
template <class Chunk>
[[gnu::always_inline]] inline char* ConvertPair(const char* in, std::uint64_t inside_line,
                                                bool& open, std::uint64_t& count, char* out) {
  constexpr std::size_t kSize = Chunk::kSize;
  constexpr std::uint64_t kAll = (std::uint64_t{1} << kSize) - 1;
  const typename Chunk::Bytes first = Chunk::Load(in);
  const typename Chunk::Bytes second = Chunk::Load(in + kSize);
  const ChunkMasks low = Chunk::Classify(first);
  const ChunkMasks high = Chunk::Classify(second);
  const ChunkMasks masks = {low.Kept | high.Kept << kSize, low.Commas | high.Commas << kSize,
                            low.Semicolons | high.Semicolons << kSize,
                            low.Openers | high.Openers << kSize,
                            low.Closers | high.Closers << kSize};
  const std::uint64_t written = WrittenBytes<Chunk, 2 * kSize>(masks, inside_line, open, count);
  const std::uint64_t semicolons = written & masks.Semicolons;
  out = Chunk::Write(first, written & kAll, semicolons & kAll, out);
  return Chunk::Write(second, written >> kSize, semicolons >> kSize, out);
}

// A step of a line: a pair of chunks, or one chunk of 64 bytes.
template <class Chunk>
[[gnu::always_inline]] inline char* ConvertStep(const char* in, std::uint64_t inside_line,
                                                bool& open, std::uint64_t& count, char* out) {
  if constexpr (Chunk::kSize == 64) {
    return ConvertChunk<Chunk>(in, inside_line, open, count, out);
  } else {
    return ConvertPair<Chunk>(in, inside_line, open, count, out);
  }
}

// Every byte of `line` converted, 64 bytes a step, with `open` telling
// whether an override is open and the prefixes added to `count`; the
// last chunk reaches past the line's end, and its bits there are
// cleared.
template <class Chunk>
[[gnu::always_inline]] inline char* ConvertLine(std::string_view line, bool& open,
                                                std::uint64_t& count, char* out) {
  constexpr std::size_t kStep = Chunk::kSize == 64 ? 64 : 2 * Chunk::kSize;
  static_assert(kStep <= 64, "a step's masks fit one word");
  constexpr std::uint64_t kAll = ~std::uint64_t{0} >> (64 - kStep);
  // The blanks that begin a prefix line change nothing; without them a
  // line of up to 68 characters fits one pair of 32-byte chunks.
  constexpr std::string_view kIndent = "    ";
  if (line.starts_with(kIndent)) line.remove_prefix(kIndent.size());
  std::size_t at = 0;
  for (; at + kStep <= line.size(); at += kStep) {
    out = ConvertStep<Chunk>(line.data() + at, kAll, open, count, out);
  }
  const std::size_t left = line.size() - at;
  const std::uint64_t inside_line = (std::uint64_t{1} << left) - 1;
  if (left > kStep / 2) {
    out = ConvertStep<Chunk>(line.data() + at, inside_line, open, count, out);
  } else if (left > 0) {
    out = ConvertTail<Chunk>(line.data() + at, left, inside_line, open, count, out);
  }
  return out;
}

// One level's ConvertPrefixChars (kernels/kernels.h).
template <class Chunk>
[[gnu::always_inline]] inline char* ConvertPrefixCharsWith(std::string_view line,
                                                           std::uint64_t& count, char* out) {
  // Each line begins outside an override, and whether one is left open
  // matters to no later line.
  bool open = false;
  return ConvertLine<Chunk>(line, open, count, out);
}

}  // namespace prefix_chars

#endif  // CTYCONV_KERNELS_PREFIX_CHARS_H_
