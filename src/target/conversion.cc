#include "target/conversion.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "countryfile/layout_rules.h"
#include "countryfile/reader.h"
#include "kernels/kernels.h"
#include "kernels/swar.h"
#include "target/target_file.h"
#include "text/word_set.h"

EntryState Entry;
std::uint64_t PrefixCount = 0;
std::uint64_t LongTargetLines = 0;

namespace {

static_assert(kKernelOverread <= kLineSlack, "the kernels load past a line's end");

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
    sizeof Entry.LineStart + kMaxLineLength + 2 + kKernelOverread;

// A name fits one fixed-size move, which reads into the slack behind the
// line, unless it is longer.
constexpr std::size_t kUsualName = kLineSlack;
static_assert(kMaxLineOutput <= kMaxPiece);

void TakeHeaderLine(CountryLine header) {
  char* out = Reserve(kMaxLineOutput);
  *out++ = '#';
  const std::size_t name = NameLength(header);
  if (name <= kUsualName) {
    std::memcpy(out, header.data(), kUsualName);
  } else {
    std::memcpy(out, header.data(), name);
  }
  out += name;
  *out++ = '\r';
  *out++ = '\n';
  Commit(out);

  const PrefixWord prefix = HeaderPrefix(header);
  Entry.LineStart[0] = '1';
  Entry.LineStart[1] = ' ';
  static_assert(2 + sizeof prefix <= sizeof Entry.LineStart);
  StorePrefix(prefix, Entry.LineStart + 2);
  Entry.LineStart[2 + kPrefixLength] = ',';
  Entry.LineStartSize = 3 + kPrefixLength;
  Entry.Dropped = false;
  Entry.Fixed = IsFixedWord(prefix);
}

void WritePrefixLine(const KernelLevel& kernels, CountryLine line) {
  char* const start = Reserve(kMaxLineOutput);
  char* out = start;
  std::memcpy(out, Entry.LineStart, sizeof Entry.LineStart);
  out += Entry.LineStartSize;
  out = kernels.ConvertPrefixChars(line, PrefixCount, out);
  LongTargetLines += static_cast<std::size_t>(out - start) > kMaxTargetLineLength;
  *out++ = '\r';
  *out++ = '\n';
  Commit(out);
}

void WriteTargetLine(std::string_view text) {
  char* out = Reserve(kMaxLineOutput);
  std::memcpy(out, Entry.LineStart, Entry.LineStartSize);
  out += Entry.LineStartSize;
  std::memcpy(out, text.data(), text.size());
  out += text.size();
  *out++ = '\r';
  *out++ = '\n';
  Commit(out);
}

// The converted prefixes of a line that is too long, as lines that each
// begin with the entry's line start. A line ends behind the last "," that
// still fits; a prefix too long for any line goes whole into one, up to
// its ",", since no prefix is ever split.
void WriteFoldedText(std::string_view text) {
  const std::size_t room = kMaxTargetLineLength - Entry.LineStartSize;
  while (text.size() > room) {
    std::size_t comma = text.find_last_of(',', room - 1);
    if (comma == std::string_view::npos) comma = text.find(',');
    if (comma == std::string_view::npos) break;
    WriteTargetLine(text.substr(0, comma + 1));
    text.remove_prefix(comma + 1);
  }
  if (!text.empty()) WriteTargetLine(text);
}

void WriteFoldedPrefixLine(const KernelLevel& kernels, CountryLine line) {
  char* const start = Reserve(kMaxLineOutput);
  std::memcpy(start, Entry.LineStart, sizeof Entry.LineStart);
  char* const text = start + Entry.LineStartSize;
  char* out = kernels.ConvertPrefixChars(line, PrefixCount, text);
  if (static_cast<std::size_t>(out - start) <= kMaxTargetLineLength) {
    *out++ = '\r';
    *out++ = '\n';
    Commit(out);
    return;
  }
  // Out of the buffer first: the lines written from it may flush it.
  char converted[kMaxLineLength];
  const std::size_t size = static_cast<std::size_t>(out - text);
  std::memcpy(converted, text, size);
  WriteFoldedText({converted, size});
}

template <bool kFold>
[[gnu::always_inline]] inline void TakeLine(const KernelLevel& kernels, CountryLine line) {
  using namespace layout_rules;
  if constexpr (kFold) {
    if (IsCommentLine(line)) return;
  }
  const bool header = IsHeaderLine(line);
  if (IsStarred(line)) {
    if (header) Entry.Dropped = true;
  } else if (header) {
    TakeHeaderLine(line);
  } else if (!Entry.Dropped && !Entry.Fixed) {
    if constexpr (kFold) {
      WriteFoldedPrefixLine(kernels, line);
    } else {
      WritePrefixLine(kernels, line);
    }
  }
}

// Both layouts in one loop, each compiled on its own, so that the old one
// runs as it always has.
template <bool kFold>
void ConvertLines() {
  const KernelLevel& kernels = Kernels();
  // A line longer than the check lets through comes only from a file
  // changed since; the run then ends in an error, and until then
  // nothing longer than the kept text may reach the buffer.
  while (!AtEnd()) TakeLine<kFold>(kernels, KeptText(ReadCountryLine()));
}

}  // namespace

void ConvertEntries(bool fold) {
  LongTargetLines = 0;
  if (fold) {
    ConvertLines<true>();
  } else {
    ConvertLines<false>();
  }
}
