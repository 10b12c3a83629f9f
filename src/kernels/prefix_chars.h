// The conversion of a prefix line's characters, written once over a
// level's chunk primitives and compiled for each level:
//
//   kSize                     64 bytes a chunk
//   ChunkMasks Classify(const char* in)
//       the kinds of the kSize bytes at `in` (target/prefix_char_table.h),
//       bit i for byte i
//   char* Write(const char* in, std::uint64_t written, char* out)
//       the bytes at `in` whose bits are set, in order, at `out`; gives
//       the end, and up to 16 bytes behind it may be overwritten
//   unsigned Count(std::uint64_t mask)          its set bits
//   Half (optional)           the same for a line's last bytes, fewer of
//                             them, which may have a Half of its own
//
// A level's entry point has its processor's target and gnu::flatten, so
// that everything here is inlined into it and compiled for that
// processor.
#ifndef CTYCONV_KERNELS_PREFIX_CHARS_H_
#define CTYCONV_KERNELS_PREFIX_CHARS_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The kinds of the bytes of a chunk, bit i for byte i.
struct ChunkMasks {
  std::uint64_t Written;  // written unless inside an override
  std::uint64_t Ends;     // end a prefix
  // Opens and Closes together; the two are looked at only where there
  // are brackets, so a level may leave their work to that branch.
  std::uint64_t Brackets;
  std::uint64_t Opens;  // a toggle is in both
  std::uint64_t Closes;
};

namespace prefix_chars {

// The bytes of a chunk inside overrides, from opening to closing bracket,
// and whether the last one runs on into the next chunk. An override
// carried in from the chunk before runs to the first closing bracket.
struct ChunkOverrides {
  std::uint64_t Inside;
  bool LeftOpen;
};

// The usual case: brackets that take turns opening and closing. Then
// each override is its closer's bit less its opener's, so one
// subtraction, closers less openers less an override carried in, marks
// every inside at once: its borrow is the state, set by an opener and
// cleared by a closer. A bracket out of turn, such as "((" or a stray
// ")", leaves an opener out of the difference or a closer in it and
// fails the test below; so does a toggle that closes, taken here as an
// opener. These go to FindOverrides, which the lines of the old layout
// never do.
template <class Chunk>
inline bool FindAlternatingOverrides(std::uint64_t opens, std::uint64_t brackets, bool carried,
                                     ChunkOverrides& overrides) {
  constexpr std::size_t kWidth = Chunk::kSize;
  constexpr std::uint64_t kAll = ~std::uint64_t{0} >> (64 - kWidth);
  const std::uint64_t closes = brackets - opens;
  const std::uint64_t inside = (closes - opens - std::uint64_t{carried}) & kAll;
  overrides = {inside, (inside >> (kWidth - 1)) != 0};
  return (inside & brackets) == opens;
}

// Any brackets, one override at a time: an opening bracket inside an
// override changes nothing, and the first closing bracket ends it; a
// closing bracket outside one is stray and only dropped. A toggle is in
// both masks, and the close is looked for only after the opener, so a
// toggle that opens does not close itself. Out of line: it is rare, and
// inlined it would keep values of the common path on the stack.
template <std::size_t kWidth>
[[gnu::noinline]] ChunkOverrides FindOverrides(std::uint64_t opens, std::uint64_t closes,
                                               bool carried) {
  constexpr std::uint64_t kAll = ~std::uint64_t{0} >> (64 - kWidth);
  std::uint64_t inside = 0;
  if (carried) {
    if (closes == 0) return {kAll, true};
    const std::uint64_t through_close = closes ^ (closes - 1);
    inside = through_close;
    opens &= ~through_close;
  }
  while (opens != 0) {
    const auto open = static_cast<unsigned>(std::countr_zero(opens));
    const std::uint64_t before_open = (std::uint64_t{1} << open) - 1;
    const std::uint64_t later = closes & ~((std::uint64_t{2} << open) - 1);
    if (later == 0) return {inside | (kAll & ~before_open), true};
    const std::uint64_t through_close = later ^ (later - 1);
    inside |= through_close & ~before_open;
    opens &= ~through_close;
  }
  return {inside, false};
}

// Converts the chunk at `in`, with `inside_line` holding the bits of the
// line's own bytes and `open` telling whether an override runs on into
// them and then whether one runs on out of them. A prefix end that is
// not a written character (";") is written as "," even inside an
// override, and counts there; it goes out with its run and is then made
// "," where it landed: it is rare, and nearly always alone.
template <class Chunk>
inline char* ConvertChunk(const char* in, std::uint64_t inside_line, bool& open,
                          std::uint64_t& count, char* out) {
  const ChunkMasks masks = Chunk::Classify(in);
  const std::uint64_t brackets = masks.Brackets & inside_line;
  const std::uint64_t always = masks.Ends & ~masks.Written & inside_line;
  // Without brackets and outside an override nothing is left out. Where
  // there are brackets they nearly always take turns; testing the bytes
  // for that first would be a branch that goes either way.
  ChunkOverrides overrides = {0, false};
  if ((brackets != 0 || open) &&
      !FindAlternatingOverrides<Chunk>(masks.Opens & inside_line, brackets, open, overrides)) {
    overrides =
        FindOverrides<Chunk::kSize>(masks.Opens & inside_line, masks.Closes & inside_line, open);
  }
  open = overrides.LeftOpen;
  const std::uint64_t written = (masks.Written & inside_line & ~overrides.Inside) | always;
  count += Chunk::Count(written & masks.Ends);
  char* const first = out;
  out = Chunk::Write(in, written, out);
  for (std::uint64_t left = always; left != 0; left &= left - 1) {
    first[Chunk::Count(written & ((left & (0 - left)) - 1))] = ',';
  }
  return out;
}

// The last `left` bytes of a line, no more than Chunk::kSize, with the
// smallest chunk they fit.
template <class Chunk>
inline char* ConvertTail(const char* in, std::size_t left, std::uint64_t inside_line, bool& open,
                         std::uint64_t& count, char* out) {
  if constexpr (requires { typename Chunk::Half; }) {
    if (left <= Chunk::Half::kSize) {
      return ConvertTail<typename Chunk::Half>(in, left, inside_line, open, count, out);
    }
  }
  return ConvertChunk<Chunk>(in, inside_line, open, count, out);
}

// The characters of a prefix line as the target takes them (see
// target/prefix_char_table.h), at `out`, with the prefixes written added
// to `count`; gives the end. The last chunk reaches past the line's end,
// and its bits there are cleared.
template <class Chunk>
inline char* ConvertLine(std::string_view line, std::uint64_t& count, char* out) {
  static_assert(Chunk::kSize == 64, "a chunk's masks fill one word");
  // The blanks that begin a prefix line change nothing; without them a
  // line of up to 68 characters fits one chunk.
  constexpr std::string_view kIndent = "    ";
  if (line.starts_with(kIndent)) line.remove_prefix(kIndent.size());
  // Each line begins outside an override, and whether one is left open
  // matters to no later line.
  bool open = false;
  // Counted here, `count` is stored once a line, not once a chunk.
  std::uint64_t prefixes = 0;
  std::size_t at = 0;
  for (; at + 64 <= line.size(); at += 64) {
    out = ConvertChunk<Chunk>(line.data() + at, ~std::uint64_t{0}, open, prefixes, out);
  }
  const std::size_t left = line.size() - at;
  if (left > 0) {
    out = ConvertTail<Chunk>(line.data() + at, left, (std::uint64_t{1} << left) - 1, open, prefixes,
                             out);
  }
  count += prefixes;
  return out;
}

}  // namespace prefix_chars

#endif  // CTYCONV_KERNELS_PREFIX_CHARS_H_
