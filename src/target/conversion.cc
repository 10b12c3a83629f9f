#include "target/conversion.h"

#include <array>
#include <bit>
#include <cstring>

#include "countryfile/reader.h"
#include "target/prefix_chunk.h"
#include "target/target_file.h"
#include "text/text.h"

EntryState Entry;
std::uint64_t PrefixCount = 0;

namespace {

constexpr std::size_t kStarColumn = 70;
constexpr std::size_t kPrefixFieldLength = 5;
constexpr std::size_t kPrefixLength = 6;

bool IsStarred(CountryLine line) {
  return line.size() >= kStarColumn && line[kStarColumn - 1] == '*';
}

void WriteCommentLine(CountryLine header) {
  const std::size_t colon = header.find(':');
  const CountryLine name = header.substr(0, colon == CountryLine::npos ? header.size() : colon + 1);
  char* out = Reserve(name.size() + 3);
  *out++ = '#';
  std::memcpy(out, name.data(), name.size());
  out += name.size();
  *out++ = '\r';
  *out++ = '\n';
  Commit(out);
}

void TakeHeaderLine(CountryLine header) {
  Entry.Dropped = false;
  WriteCommentLine(header);
  Entry.Points.assign(1, '1');
  const std::size_t field = std::min(header.size(), kStarColumn - 1);
  Entry.Prefix = NormalizePrefix(header.substr(field, kPrefixFieldLength));
}

// The bytes of a chunk inside overrides, from opening to closing bracket.
// A chunk always starts outside one, so a closing bracket before the
// first opening one is stray and only dropped.
struct ChunkOverrides {
  std::uint32_t Inside;
  bool LeftOpen;  // the last one runs on past the chunk
};

// The usual case: brackets that take turns opening and closing, so each
// bracket flips the state and a prefix XOR of the bracket mask marks the
// inside in a fixed number of steps. False when a bracket does not take
// its turn, such as "((" or a stray ")".
bool FindAlternatingOverrides(std::uint32_t openers, std::uint32_t closers,
                              ChunkOverrides& overrides) {
  const std::uint32_t brackets = openers | closers;
  std::uint32_t inside = brackets;
  inside ^= inside << 1;
  inside ^= inside << 2;
  inside ^= inside << 4;
  inside ^= inside << 8;
  inside &= 0xFFFF;
  overrides = {inside, (inside >> (kChunkSize - 1)) != 0};
  return (inside & brackets) == openers;
}

// Any brackets, one override at a time: an opening bracket inside an
// override changes nothing, and the first closing bracket ends it.
ChunkOverrides FindOverrides(std::uint32_t openers, std::uint32_t closers) {
  std::uint32_t inside = 0;
  while (openers != 0) {
    const auto open = static_cast<unsigned>(std::countr_zero(openers));
    const std::uint32_t before_open = (std::uint32_t{1} << open) - 1;
    const std::uint32_t later = closers & ~((std::uint32_t{2} << open) - 1);
    if (later == 0) return {inside | (0xFFFF & ~before_open), true};
    const std::uint32_t through_close = (later ^ (later - 1));
    inside |= through_close & ~before_open;
    openers &= ~through_close;
  }
  return {inside, false};
}

// Where the conversion goes on after an override that `SkipOverride`
// jumped: behind its closing bracket, or one past the line's end when it
// runs on past the line.
struct Skipped {
  std::size_t Next;
  char* Out;
};

// Skips the rest of an override from `from` on. Jumping over it costs
// less than carrying bracket state through the chunks. A ";" inside still
// writes ",", and each such "," counts.
Skipped SkipOverride(CountryLine line, std::size_t from, char* out) {
  for (std::size_t at = from; at < line.size(); at += kChunkSize) {
    const std::size_t base = std::min(at, line.size() - kChunkSize);
    char chunk[kChunkSize];
    LoadChunk(line.data() + base, static_cast<unsigned>(at - base), chunk);
    const ChunkClasses classes = ClassifyChunk(chunk);
    std::uint32_t semicolons = classes.Semicolons;
    if (classes.Closers != 0) semicolons &= (classes.Closers & (0 - classes.Closers)) - 1;
    for (; semicolons != 0; semicolons &= semicolons - 1) *out++ = ',';
    if (classes.Closers != 0) {
      return {base + static_cast<std::size_t>(std::countr_zero(classes.Closers)) + 1, out};
    }
  }
  return {line.size() + 1, out};
}

// Converts the chunk at `base` from its byte `from` on and gives where
// the next chunk starts: its end, or behind an override that it leaves
// open. `kShuffle` picks the SSSE3 writer.
template <bool kShuffle>
[[gnu::always_inline]] inline std::size_t ConvertChunk(CountryLine line, std::size_t base,
                                                       unsigned from, char*& out,
                                                       std::uint64_t& count) {
  // The run writer may read 32 bytes, past the line's end.
  char chunk[2 * kChunkSize];
  LoadChunk(line.data() + base, from, chunk);
  const ChunkClasses classes = ClassifyChunk(chunk);
  const std::uint32_t semicolons = classes.Semicolons;
  // About half the chunks hold no bracket at all.
  ChunkOverrides overrides{0, false};
  if ((classes.Openers | classes.Closers) != 0 &&
      !FindAlternatingOverrides(classes.Openers, classes.Closers, overrides)) {
    overrides = FindOverrides(classes.Openers, classes.Closers);
  }
  for (std::uint32_t rest = semicolons; rest != 0; rest &= rest - 1) {
    chunk[std::countr_zero(rest)] = ',';
  }
  const std::uint32_t written = (classes.Kept & ~overrides.Inside) | semicolons;
  const std::uint32_t commas = (classes.Commas & ~overrides.Inside) | semicolons;
  // The shuffle writer exists only where SSE2 does.
#if defined(__SSE2__)
  if constexpr (kShuffle) {
    out = WriteShuffled(chunk, written, out);
    count += BitCountByPopcnt(commas);
  } else
#endif
  {
    out = WriteRuns(chunk, written, out);
    count += BitCountByTable(commas);
  }
  if (!overrides.LeftOpen) return base + kChunkSize;
  const Skipped skipped = SkipOverride(line, base + kChunkSize, out);
  count += static_cast<std::size_t>(skipped.Out - out);
  out = skipped.Out;
  return skipped.Next;
}

// A line of at least one chunk, a chunk at a time. The last chunk
// overlaps the one before it and skips the bytes already done, so a line
// is never padded.
template <bool kShuffle>
[[gnu::always_inline]] inline char* ConvertByChunks(CountryLine line, char* out) {
  std::uint64_t count = 0;
  std::size_t at = 0;
  if (Entry.InBracket) {
    const Skipped skipped = SkipOverride(line, 0, out);
    count += static_cast<std::size_t>(skipped.Out - out);
    out = skipped.Out;
    at = skipped.Next;
  }
  while (at + kChunkSize <= line.size()) at = ConvertChunk<kShuffle>(line, at, 0, out, count);
  if (at < line.size()) {
    const std::size_t last = line.size() - kChunkSize;
    at = ConvertChunk<kShuffle>(line, last, static_cast<unsigned>(at - last), out, count);
  }
  Entry.InBracket = at > line.size();
  PrefixCount += count;
  return out;
}

// Lines shorter than one chunk.
char* EmitPrefixCharsOneByOne(CountryLine line, char* out) {
  for (char c : line) out = EmitPrefixChar(c, out);
  return out;
}

template <bool kShuffle>
[[gnu::always_inline]] inline char* EmitPrefixCharsWith(CountryLine line, char* out) {
  if (line.size() < kChunkSize) return EmitPrefixCharsOneByOne(line, out);
  return ConvertByChunks<kShuffle>(line, out);
}

template <bool kShuffle>
[[gnu::always_inline]] inline void WritePrefixLine(CountryLine line) {
  // A line can only shrink, apart from the prefix field, the line end and
  // the scratch bytes that the chunk writers may write past its end.
  char* out = Reserve(kMaxLineLength + 16 + kChunkSize);
  out = BeginPrefixLine(out);
  out = EmitPrefixCharsWith<kShuffle>(line, out);
  *out++ = '\r';
  *out++ = '\n';
  Commit(out);
}

// The loop over the lines, compiled once for each chunk writer so that a
// prefix line costs no calls of its own.
template <bool kShuffle>
[[gnu::always_inline]] inline void ConvertEntriesWith() {
  // Whether the entry is a fixed country only changes at a header line.
  bool fixed_country = IsFixedCountry(Entry.Prefix);
  while (!AtEnd()) {
    const CountryLine line = ReadCountryLine();
    const bool is_header = !line.empty() && line.front() != ' ';
    if (IsStarred(line)) {
      if (is_header) Entry.Dropped = true;
    } else if (is_header) {
      TakeHeaderLine(line);
      fixed_country = IsFixedCountry(Entry.Prefix);
    } else if (!Entry.Dropped && !fixed_country) {
      WritePrefixLine<kShuffle>(line);
    }
  }
}

#if defined(__SSE2__)
// The whole loop is inlined here, so the SSSE3 routines inline into it.
[[gnu::target("ssse3,popcnt")]] void ConvertEntriesByShuffles() { ConvertEntriesWith<true>(); }
#endif

}  // namespace

std::string NormalizePrefix(std::string_view field) {
  std::string prefix = RemoveChar(RemoveChar(field, ' '), ':');
  prefix.resize(kPrefixLength, ' ');
  return prefix;
}

bool IsFixedCountry(std::string_view prefix) {
  static constexpr std::string_view kFixedCountries[] = {"JA", "VE", "PY", "LU", "VK",
                                                         "CE", "ZL", "ZS", "K"};
  const std::string bare = RemoveChar(prefix, ' ');
  for (std::string_view fixed : kFixedCountries) {
    if (bare == fixed) return true;
  }
  return false;
}

// The sizes are almost always 1 and 6; copies of a size known here are
// single moves instead of library calls.
char* CopyText(const std::string& text, std::size_t usual_size, char* out) {
  if (text.size() == usual_size) {
    std::memcpy(out, text.data(), usual_size);
  } else {
    std::memcpy(out, text.data(), text.size());
  }
  return out + text.size();
}

char* BeginPrefixLine(char* out) {
  out = CopyText(Entry.Points, 1, out);
  *out++ = ' ';
  out = CopyText(Entry.Prefix, kPrefixLength, out);
  *out++ = ',';
  Entry.InBracket = false;
  return out;
}

char* EmitPrefixChar(char c, char* out) {
  using namespace prefix_chunk;
  const std::uint8_t kinds = kClassTable[static_cast<unsigned char>(c)];
  if (kinds & (kOpener | kCloser)) {
    Entry.InBracket = (kinds & kOpener) != 0;
    return out;
  }
  if (kinds & kSemicolon) {
    ++PrefixCount;
    *out = ',';
    return out + 1;
  }
  if (!(kinds & kKept) || Entry.InBracket) return out;
  if (kinds & kComma) ++PrefixCount;
  *out = c;
  return out + 1;
}

char* EmitPrefixCharsByRuns(CountryLine line, char* out) {
  return EmitPrefixCharsWith<false>(line, out);
}

#if defined(__SSE2__)
[[gnu::target("ssse3,popcnt")]] char* EmitPrefixCharsByShuffles(CountryLine line, char* out) {
  return EmitPrefixCharsWith<true>(line, out);
}

char* EmitPrefixChars(CountryLine line, char* out) {
  if (HasShuffles()) return EmitPrefixCharsByShuffles(line, out);
  return EmitPrefixCharsByRuns(line, out);
}

void ConvertEntries() {
  if (HasShuffles()) return ConvertEntriesByShuffles();
  ConvertEntriesWith<false>();
}
#else
char* EmitPrefixChars(CountryLine line, char* out) { return EmitPrefixCharsByRuns(line, out); }

void ConvertEntries() { ConvertEntriesWith<false>(); }
#endif
