#include "target/conversion.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "countryfile/layout_rules.h"
#include "countryfile/reader.h"
#include "kernels/kernels.h"
#include "kernels/line_slack.h"
#include "kernels/swar.h"
#include "target/target_file.h"
#include "text/word_set.h"

std::uint64_t PrefixCount = 0;

namespace {

// Set by each ConvertEntries; see LongTargetLines.
std::uint64_t LongLines = 0;

constexpr std::string_view kFixedCountries[] = {"JA", "VE", "PY", "LU", "VK",
                                                "CE", "ZL", "ZS", "K"};

// A primary prefix as one word: its characters from the lowest byte up
// (swar::Load), blanks after them. A header's field becomes one by a few
// word operations instead of a loop over its characters, and is looked
// up among the fixed countries by one compare (text/word_set.h).
using PrefixWord = std::uint64_t;

constexpr PrefixWord kBlanks = swar::Splat(' ');
constexpr PrefixWord kPrefixBytes = (std::uint64_t{1} << 8 * kPrefixLength) - 1;

constexpr auto kFixedSet = [] {
  std::array<PrefixWord, std::size(kFixedCountries)> words{};
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::uint64_t chars = (std::uint64_t{1} << 8 * kFixedCountries[i].size()) - 1;
    words[i] = PackedText(kFixedCountries[i]) | (kBlanks & kPrefixBytes & ~chars);
  }
  return MakeWordSet<4>(words);
}();

bool IsFixedWord(PrefixWord prefix) { return kFixedSet.Contains(prefix & kPrefixBytes); }

// The country's name runs to the first ":" of its header, inclusive; to
// its end when it has none. Names are short, so the ":" is looked for a
// word at a time in the kLineSlack bytes that any line may be read past.
std::size_t NameLength(CountryLine header) {
  static_assert(sizeof(std::uint64_t) <= kLineSlack);
  for (std::size_t at = 0; at < kLineSlack && at < header.size(); at += 8) {
    const std::uint64_t colons = swar::EqualBytes(swar::Load(header.data() + at), ':');
    if (colons != 0) {
      return std::min(at + static_cast<std::size_t>(std::countr_zero(colons)) / 8 + 1,
                      header.size());
    }
  }
  const std::size_t colon = header.find(':', kLineSlack);
  return colon == CountryLine::npos ? header.size() : colon + 1;
}

// The first `size` (at most kPrefixLength - 1) characters of `field`
// without blanks and ":". Nearly every field has its characters first,
// as "DL:  " does; those need no moving.
inline PrefixWord NormalizePrefixWord(std::uint64_t field, std::size_t size) {
  const std::uint64_t present = (std::uint64_t{1} << 8 * size) - 1;
  const std::uint64_t dropped =
      ((swar::EqualBytes(field, ' ') | swar::EqualBytes(field, ':')) >> 7) * 0xFF;
  const std::uint64_t kept = present & ~dropped;
  if ((kept & (kept + 1)) == 0) return (field & kept) | (kBlanks & ~kept);
  PrefixWord prefix = kBlanks;
  std::size_t at = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint64_t c = field >> 8 * i & 0xFF;
    if ((kept >> 8 * i & 1) == 0) continue;
    prefix ^= (c ^ ' ') << 8 * at++;
  }
  return prefix;
}

// The field of a header as NormalizePrefixWord takes it: a header's
// text is followed by kLineSlack readable bytes, so one load takes it
// whole.
PrefixWord HeaderPrefix(CountryLine header) {
  using namespace layout_rules;
  static_assert(kPrefixFieldColumn - 1 + sizeof(PrefixWord) <= kPrefixFieldColumn + kLineSlack);
  if (header.size() < kPrefixFieldColumn) return kBlanks;
  const std::size_t size = std::min(header.size() - (kPrefixFieldColumn - 1), kPrefixFieldLength);
  return NormalizePrefixWord(swar::Load(header.data() + kPrefixFieldColumn - 1), size);
}

// The bytes of `prefix` in memory's order.
void StorePrefix(PrefixWord prefix, char* out) {
  if constexpr (std::endian::native == std::endian::big) prefix = __builtin_bswap64(prefix);
  std::memcpy(out, &prefix, sizeof prefix);
}

// The longest line the conversion writes: a prefix line's start and all
// 255 characters kept, its line end, and the kernels' scratch behind it.
constexpr std::size_t kMaxLineOutput =
    sizeof EntryState::LineStart + kMaxLineLength + 2 + kLineSlack;
static_assert(kMaxLineOutput <= kMaxPiece);

// A name fits one fixed-size move, which reads into the slack behind the
// line, unless it is longer.
constexpr std::size_t kUsualName = kLineSlack;

// The helpers below run in the pass's loop on its locals, passed by
// reference and inlined: none of them may hand an address on to a call.
[[gnu::always_inline]] inline void TakeHeaderLine(TargetWriter& out, EntryState& entry,
                                                  CountryLine header) {
  char* line = out.Reserve(kMaxLineOutput);
  *line++ = '#';
  const std::size_t name = NameLength(header);
  if (name <= kUsualName) {
    std::memcpy(line, header.data(), kUsualName);
  } else {
    std::memcpy(line, header.data(), name);
  }
  line += name;
  *line++ = '\r';
  *line++ = '\n';
  out.Commit(line);

  const PrefixWord prefix = HeaderPrefix(header);
  entry.LineStart[0] = '1';
  entry.LineStart[1] = ' ';
  static_assert(2 + sizeof prefix <= sizeof entry.LineStart);
  StorePrefix(prefix, entry.LineStart + 2);
  entry.LineStart[2 + kPrefixLength] = ',';
  entry.LineStartSize = 3 + kPrefixLength;
  entry.Dropped = false;
  entry.Fixed = IsFixedWord(prefix);
}

void WriteTargetLine(TargetWriter& out, const EntryState& entry, std::string_view text) {
  char* line = out.Reserve(kMaxLineOutput);
  std::memcpy(line, entry.LineStart, entry.LineStartSize);
  line += entry.LineStartSize;
  std::memcpy(line, text.data(), text.size());
  line += text.size();
  *line++ = '\r';
  *line++ = '\n';
  out.Commit(line);
}

// The converted prefixes of a line that is too long, as lines that each
// begin with the entry's line start. A line ends behind the last "," that
// still fits; a prefix too long for any line goes whole into one, up to
// its ",", since no prefix is ever split. Out of line, and on copies of
// the pass's writer and entry, so that the pass's own stay in registers.
[[gnu::noinline]] TargetWriter WriteFoldedText(TargetWriter out, const EntryState entry,
                                               const char* converted, std::size_t size) {
  // Out of the buffer first: the lines written from it may flush it.
  char kept[kMaxLineLength];
  std::memcpy(kept, converted, size);
  std::string_view text(kept, size);
  const std::size_t room = kMaxTargetLineLength - entry.LineStartSize;
  while (text.size() > room) {
    std::size_t comma = text.find_last_of(',', room - 1);
    if (comma == std::string_view::npos) comma = text.find(',');
    if (comma == std::string_view::npos) break;
    WriteTargetLine(out, entry, text.substr(0, comma + 1));
    text.remove_prefix(comma + 1);
  }
  if (!text.empty()) WriteTargetLine(out, entry, text);
  return out;
}

// Both layouts in one loop, each compiled on its own, so that the old one
// runs as it always has; and each level's, so that a line calls its
// routine directly, or has it inlined where the level runs the loop
// compiled for its processor. The reader, the writer, the entry and the
// counts are the loop's locals.
template <class Level, bool kFold>
void ConvertLines(CountryFileReader& reader) {
  using namespace layout_rules;
  CountryFileReader input = reader;
  TargetWriter out = StartTargetLines();
  EntryState entry;
  // Apart from the rest: the kernel adds to it through a reference.
  std::uint64_t prefix_count = 0;
  std::uint64_t long_lines = 0;
  while (!input.AtEnd()) {
    // A line longer than the check lets through comes only from a file
    // changed since; the run then ends in an error, and until then
    // nothing longer than the kept text may reach the buffer.
    const CountryLine line = KeptText(input.ReadCountryLine());
    if constexpr (kFold) {
      if (IsCommentLine(line)) continue;
    }
    const bool header = IsHeaderLine(line);
    if (IsStarred(line)) {
      if (header) entry.Dropped = true;
    } else if (header) {
      TakeHeaderLine(out, entry, line);
    } else if (!entry.Dropped && !entry.Fixed) {
      char* const start = out.Reserve(kMaxLineOutput);
      std::memcpy(start, entry.LineStart, sizeof entry.LineStart);
      char* const text = start + entry.LineStartSize;
      char* end = Level::ConvertPrefixChars(line, prefix_count, text);
      const bool too_long = static_cast<std::size_t>(end - start) > kMaxTargetLineLength;
      if constexpr (kFold) {
        if (too_long) [[unlikely]] {
          out = WriteFoldedText(out, entry, text, static_cast<std::size_t>(end - text));
          continue;
        }
      } else {
        long_lines += too_long;
      }
      *end++ = '\r';
      *end++ = '\n';
      out.Commit(end);
    }
  }
  reader = input;
  EndTargetLines(out);
  PrefixCount += prefix_count;
  LongLines = long_lines;
}

// The loop as a pass that a level runs compiled for its processor.
template <bool kFold>
struct LinesConversion {
  template <class Level>
  static void Run(CountryFileReader& input) {
    ConvertLines<Level, kFold>(input);
  }
};

// The loop of the level at `best` in the build's list.
template <bool kFold, class... Levels>
void ConvertLinesWith(KernelLevelList<Levels...> /*levels*/, std::size_t best,
                      CountryFileReader& input) {
  std::size_t at = 0;
  ((at++ == best ? RunLevelPass<Levels, LinesConversion<kFold>>(input) : void()), ...);
}

}  // namespace

std::uint64_t LongTargetLines() { return LongLines; }

void ConvertEntries(CountryFileReader& input, bool fold) {
  const std::size_t best = UsableKernelLevels().size() - 1;
  if (fold) {
    ConvertLinesWith<true>(KernelLevels{}, best, input);
  } else {
    ConvertLinesWith<false>(KernelLevels{}, best, input);
  }
}
