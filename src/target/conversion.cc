#include "target/conversion.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "countryfile/layout_rules.h"
#include "countryfile/reader.h"
#include "kernels/kernels.h"
#include "target/target_file.h"

EntryState Entry;
std::uint64_t PrefixCount = 0;

namespace {

static_assert(kKernelOverread <= kLineSlack, "the kernels load past a line's end");

constexpr std::string_view kFixedCountries[] = {"JA", "VE", "PY", "LU", "VK",
                                                "CE", "ZL", "ZS", "K"};

// Each as its characters packed into one number, the first highest, and
// their count above them, so that "K" and a NUL before it differ.
constexpr auto kPackedFixedCountries = [] {
  std::array<std::uint32_t, std::size(kFixedCountries)> packed{};
  for (std::size_t i = 0; i < packed.size(); ++i) {
    for (const char c : kFixedCountries[i]) {
      packed[i] = packed[i] << 8 | static_cast<unsigned char>(c);
    }
    packed[i] |= static_cast<std::uint32_t>(kFixedCountries[i].size()) << 16;
  }
  return packed;
}();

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
  const std::size_t name = layout_rules::NameLength(header);
  if (name <= kUsualName) {
    std::memcpy(out, header.data(), kUsualName);
  } else {
    std::memcpy(out, header.data(), name);
  }
  out += name;
  *out++ = '\r';
  *out++ = '\n';
  Commit(out);

  const PrefixText prefix = NormalizePrefix(layout_rules::PrefixField(header));
  Entry.LineStart[0] = '1';
  Entry.LineStart[1] = ' ';
  std::memcpy(Entry.LineStart + 2, prefix.Chars, kPrefixLength);
  Entry.LineStart[2 + kPrefixLength] = ',';
  Entry.LineStartSize = 3 + kPrefixLength;
  Entry.Dropped = false;
  Entry.Fixed = IsFixedCountry(prefix.View());
}

void WritePrefixLine(const KernelLevel& kernels, CountryLine line) {
  char* out = Reserve(kMaxLineOutput);
  std::memcpy(out, Entry.LineStart, sizeof Entry.LineStart);
  out += Entry.LineStartSize;
  out = kernels.ConvertPrefixChars(line, PrefixCount, out);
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
  while (!AtEnd()) TakeLine<kFold>(kernels, ReadCountryLine());
}

}  // namespace

PrefixText NormalizePrefix(std::string_view field) {
  PrefixText prefix;
  std::memset(prefix.Chars, ' ', kPrefixLength);
  // Every character is stored and a dropped one is overwritten by the
  // next: no branch that goes either way. The field's five never fill
  // all six.
  std::size_t kept = 0;
  for (const char c : field.substr(0, kPrefixLength - 1)) {
    const bool keep = c != ' ' && c != ':';
    prefix.Chars[kept] = keep ? c : ' ';
    kept += keep;
  }
  return prefix;
}

bool IsFixedCountry(std::string_view prefix) {
  // None of the nine has more than two characters, so the characters
  // other than blanks are packed into one number and compared at once.
  std::uint32_t packed = 0;
  std::size_t kept = 0;
  for (const char c : prefix) {
    if (c == ' ') continue;
    if (++kept > 2) return false;
    packed = packed << 8 | static_cast<unsigned char>(c);
  }
  packed |= static_cast<std::uint32_t>(kept) << 16;
  return std::find(std::begin(kPackedFixedCountries), std::end(kPackedFixedCountries), packed) !=
         std::end(kPackedFixedCountries);
}

void ConvertEntries(bool fold) {
  if (fold) {
    ConvertLines<true>();
  } else {
    ConvertLines<false>();
  }
}
