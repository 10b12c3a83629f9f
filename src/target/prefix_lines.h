// The conversion of prefix lines and the loop over the country file's
// lines, as templates over a chunk kernel (target/chunk.h). Each kernel's
// unit compiles them once with its processor level, so every routine
// here is inlined into that unit's entry points.
#ifndef CTYCONV_TARGET_PREFIX_LINES_H_
#define CTYCONV_TARGET_PREFIX_LINES_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "countryfile/reader.h"
#include "target/chunk.h"
#include "target/conversion.h"
#include "target/conversion_jobs.h"
#include "target/header_line.h"

namespace prefix_lines {

static_assert(kMaxChunkSize <= kLineSlack, "a pair's second chunk may reach past a line's end");

constexpr std::size_t kStarColumn = 70;

[[gnu::always_inline]] inline bool IsStarred(CountryLine line) {
  return line.size() >= kStarColumn && line[kStarColumn - 1] == '*';
}

// The bytes of a chunk inside overrides, from opening to closing bracket,
// and whether the last one runs on into the next chunk. An override
// carried in from the chunk before runs to the first closing bracket.
struct ChunkOverrides {
  std::uint64_t Inside;
  bool LeftOpen;
};

// The usual case: brackets that take turns opening and closing, so each
// bracket flips the state and a prefix XOR of the bracket mask marks the
// inside in a fixed number of steps. False when a bracket does not take
// its turn, such as "((" or a stray ")".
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
// closing bracket outside one is stray and only dropped.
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
  const std::uint64_t written =
      WrittenBytes<Chunk, Chunk::kSize>(Chunk::Classify(bytes), inside_line, open, count);
  return Chunk::Write(bytes, written, out);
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
  out = Chunk::Write(first, written & kAll, out);
  return Chunk::Write(second, written >> kSize, out);
}

// EmitPrefixChar for every byte of `line`, a pair of chunks at a time,
// with `open` as Entry.InBracket and the prefixes added to `count`; the
// last chunk reaches past the line's end, and its bits there are cleared.
template <class Chunk>
[[gnu::always_inline]] inline char* ConvertLine(CountryLine line, bool& open, std::uint64_t& count,
                                                char* out) {
  constexpr std::size_t kPair = 2 * Chunk::kSize;
  static_assert(kPair <= 64, "a pair's masks fit one word");
  constexpr std::uint64_t kAll = ~std::uint64_t{0} >> (64 - kPair);
  // The blanks that begin a prefix line change nothing; without them a
  // line of up to 68 characters fits one pair of 32-byte chunks.
  constexpr std::string_view kIndent = "    ";
  if (line.starts_with(kIndent)) line.remove_prefix(kIndent.size());
  std::size_t at = 0;
  for (; at + kPair <= line.size(); at += kPair) {
    out = ConvertPair<Chunk>(line.data() + at, kAll, open, count, out);
  }
  const std::size_t left = line.size() - at;
  const std::uint64_t inside_line = (std::uint64_t{1} << left) - 1;
  if (left > Chunk::kSize) {
    out = ConvertPair<Chunk>(line.data() + at, inside_line, open, count, out);
  } else if (left > 0) {
    out = ConvertTail<Chunk>(line.data() + at, left, inside_line, open, count, out);
  }
  return out;
}

template <class Chunk>
[[gnu::always_inline]] inline char* EmitPrefixCharsWith(CountryLine line, char* out) {
  bool open = Entry.InBracket;
  std::uint64_t count = 0;
  out = ConvertLine<Chunk>(line, open, count, out);
  Entry.InBracket = open;
  PrefixCount += count;
  return out;
}

// Writes the converted `line` of `entry` at `out`, which has
// kMaxLineOutput bytes of room, and gives its end.
template <class Chunk>
[[gnu::always_inline]] inline char* WritePrefixLine(const EntryState& entry, CountryLine line,
                                                    std::uint64_t& count, char* out) {
  out = BeginPrefixLine(entry, out);
  // Whether an override is left open matters to no later line: each
  // begins outside one.
  bool open = false;
  out = ConvertLine<Chunk>(line, open, count, out);
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

// NameLength, with one chunk's colons where the kernel finds them: the
// chunk reaches into the slack, and a name longer than one is rare.
template <class Chunk>
[[gnu::always_inline]] inline std::size_t HeaderNameLength(CountryLine header) {
  if constexpr (requires { Chunk::Colons(header.data()); }) {
    const std::uint64_t colons = Chunk::Colons(header.data());
    if (colons != 0) {
      return std::min(static_cast<std::size_t>(std::countr_zero(colons)) + 1, header.size());
    }
    if (header.size() <= Chunk::kSize) return header.size();
  }
  return header_line::NameLength(header);
}

// NormalizeInto for the prefix field of `header`, with the kernel's
// routine where it has one; the 8 bytes at `chars` may be overwritten.
template <class Chunk>
[[gnu::always_inline]] inline void NormalizeHeaderField(CountryLine header, char* chars) {
  using namespace header_line;
  const std::size_t field = std::min(header.size(), kPrefixField - 1);
  const std::size_t size = std::min(header.size() - field, kPrefixFieldLength);
  if constexpr (requires { Chunk::NormalizeField(header.data(), size, chars); }) {
    Chunk::NormalizeField(header.data() + field, size, chars);
  } else {
    NormalizeInto(header.substr(field, size), chars);
  }
}

// Writes the comment line of `header` at `out`, which has kMaxLineOutput
// bytes of room, starts its entry and gives the end; reads up to
// kLineSlack bytes past the header's end, as a line of the reader has
// them.
template <class Chunk>
[[gnu::always_inline]] inline char* TakeHeaderLine(EntryState& entry, CountryLine header,
                                                   char* out) {
  static_assert(kMaxLineLength + header_line::kUsualName + 3 <= kMaxLineOutput);
  out = header_line::WriteCommentLine(header, HeaderNameLength<Chunk>(header), out);
  NormalizeHeaderField<Chunk>(header, entry.LineStart + 2);
  header_line::TakeLineStart(entry);
  return out;
}

// What a job's walk over its lines keeps as it goes: inlined, it lives
// in registers.
struct JobWalk {
  EntryState Entry;
  char* Out;
  std::uint64_t Count;
  bool InHead;  // no header yet, and the entry is not known
  std::size_t HeadWritten;
  std::uint64_t HeadPrefixes;
  bool SawHeader;
  bool SawEntryStart;
};

template <class Chunk>
[[gnu::always_inline]] inline void TakeLine(JobWalk& walk, const char* output, CountryLine line) {
  if (!line.empty() && line.front() != ' ') {
    if (walk.InHead) {
      walk.InHead = false;
      walk.HeadWritten = static_cast<std::size_t>(walk.Out - output);
      walk.HeadPrefixes = walk.Count;
    }
    walk.SawHeader = true;
    if (IsStarred(line)) {
      walk.Entry.Skipped = true;
    } else {
      walk.Out = TakeHeaderLine<Chunk>(walk.Entry, line, walk.Out);
      walk.SawEntryStart = true;
    }
  } else if (!walk.Entry.Skipped && !IsStarred(line)) {
    walk.Out = WritePrefixLine<Chunk>(walk.Entry, line, walk.Count, walk.Out);
  }
}

// The lines of the job's segment from where it stands, until the segment
// or the room in its output ends.
template <class Chunk>
[[gnu::always_inline]] inline void ConvertJobWith(ConversionJob& job) {
  const CountrySegment& segment = *job.Segment;
  char* const output = job.Output;
  JobWalk walk = {job.Start, output, 0, !job.EntryKnown, 0, 0, false, false};
  if (!job.EntryKnown) {
    walk.Entry = EntryState{};
    std::memcpy(walk.Entry.LineStart, "1       ,", kStandInStartSize);
    walk.Entry.LineStartSize = kStandInStartSize;
  }
  if (!job.LeadingDone) {
    job.LeadingDone = true;
    if (segment.Leading.data() != nullptr) TakeLine<Chunk>(walk, output, segment.Leading);
  }
  char* const last_room = output + kJobOutputSize - kMaxLineOutput;
  const char* const data = segment.Data;
  const std::uint64_t* const line_ends = segment.LineEnds;
  const std::size_t stop = segment.End;
  std::size_t start = job.Next;
  while (start < stop && walk.Out <= last_room) {
    const std::size_t end = country_file::FindLineEndIn(line_ends, start);
    TakeLine<Chunk>(walk, output, {data + start, std::min(end - start, kMaxLineLength)});
    start = country_file::LineAfterIn(data, end);
  }
  job.Next = start;
  job.Whole = start >= stop;
  job.Written = static_cast<std::size_t>(walk.Out - output);
  if (walk.InHead) {
    walk.HeadWritten = job.Written;
    walk.HeadPrefixes = walk.Count;
  }
  job.HeadWritten = walk.HeadWritten;
  job.HeadPrefixes = walk.HeadPrefixes;
  job.Prefixes = walk.Count;
  job.SawHeader = walk.SawHeader;
  job.SawEntryStart = walk.SawEntryStart;
  job.End = walk.Entry;
}

}  // namespace prefix_lines

#endif  // CTYCONV_TARGET_PREFIX_LINES_H_
