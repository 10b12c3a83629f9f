#include "target/conversion.h"

#include <algorithm>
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

// The longest line the conversion writes: a prefix line's start and all
// 255 characters kept, its line end, and the kernels' scratch behind it.
constexpr std::size_t kMaxLineOutput =
    sizeof Entry.LineStart + kMaxLineLength + 2 + kKernelOverread;
static_assert(kMaxLineOutput <= kMaxPiece);

void TakeHeaderLine(CountryLine header) {
  char* out = Reserve(kMaxLineOutput);
  *out++ = '#';
  const std::size_t name = layout_rules::NameLength(header);
  std::memcpy(out, header.data(), name);
  out += name;
  *out++ = '\r';
  *out++ = '\n';
  Commit(out);

  const PrefixText prefix = NormalizePrefix(layout_rules::PrefixField(header));
  Entry.LineStart[0] = '1';
  Entry.LineStart[1] = ' ';
  std::memcpy(Entry.LineStart + 2, prefix.Chars, kPrefixLength);
  Entry.LineStart[2 + kPrefixLength] = ',';
  Entry.LineStartSize = sizeof Entry.LineStart;
  Entry.Dropped = false;
  Entry.Fixed = IsFixedCountry(prefix.View());
}

void WritePrefixLine(const KernelLevel& kernels, CountryLine line) {
  char* out = Reserve(kMaxLineOutput);
  std::memcpy(out, Entry.LineStart, Entry.LineStartSize);
  out += Entry.LineStartSize;
  out = kernels.ConvertPrefixChars(line, PrefixCount, out);
  *out++ = '\r';
  *out++ = '\n';
  Commit(out);
}

}  // namespace

PrefixText NormalizePrefix(std::string_view field) {
  PrefixText prefix;
  std::memset(prefix.Chars, ' ', kPrefixLength);
  std::size_t kept = 0;
  for (const char c : field.substr(0, kPrefixLength - 1)) {
    if (c != ' ' && c != ':') prefix.Chars[kept++] = c;
  }
  return prefix;
}

bool IsFixedCountry(std::string_view prefix) {
  char chars[kPrefixLength];
  std::size_t kept = 0;
  for (const char c : prefix) {
    if (c == ' ') continue;
    if (kept == kPrefixLength) return false;
    chars[kept++] = c;
  }
  const std::string_view bare(chars, kept);
  return std::find(std::begin(kFixedCountries), std::end(kFixedCountries), bare) !=
         std::end(kFixedCountries);
}

void ConvertEntries() {
  using namespace layout_rules;
  const KernelLevel& kernels = Kernels();
  while (!AtEnd()) {
    const CountryLine line = ReadCountryLine();
    const bool header = IsHeaderLine(line);
    if (IsStarred(line)) {
      if (header) Entry.Dropped = true;
    } else if (header) {
      TakeHeaderLine(line);
    } else if (!Entry.Dropped && !Entry.Fixed) {
      WritePrefixLine(kernels, line);
    }
  }
}
