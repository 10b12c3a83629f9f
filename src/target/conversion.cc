#include "target/conversion.h"

#include <array>
#include <cstring>

#include "countryfile/reader.h"
#include "target/target_file.h"
#include "text/text.h"

EntryState Entry;
std::uint64_t PrefixCount = 0;

namespace {

constexpr std::size_t kStarColumn = 70;
constexpr std::size_t kPrefixFieldLength = 5;
constexpr std::size_t kPrefixLength = 6;

enum CharKind : unsigned char { kDrop, kKeep, kComma, kSemicolon, kOpenBracket, kCloseBracket };

constexpr std::array<CharKind, 256> MakeCharKinds() {
  std::array<CharKind, 256> kinds{};
  for (int c = '0'; c <= '9'; ++c) kinds[c] = kKeep;
  for (int c = 'A'; c <= 'Z'; ++c) kinds[c] = kKeep;
  kinds['/'] = kKeep;
  kinds[','] = kComma;
  kinds[';'] = kSemicolon;
  kinds['('] = kOpenBracket;
  kinds['['] = kOpenBracket;
  kinds[')'] = kCloseBracket;
  kinds[']'] = kCloseBracket;
  return kinds;
}

constexpr std::array<CharKind, 256> kCharKinds = MakeCharKinds();

bool IsStarred(CountryLine line) {
  return line.size() >= kStarColumn && line[kStarColumn - 1] == '*';
}

void WriteCommentLine(CountryLine header) {
  const std::size_t colon = header.find(':');
  PutText("#");
  PutText(header.substr(0, colon == CountryLine::npos ? header.size() : colon + 1));
  EndLine();
}

void TakeHeaderLine(CountryLine header) {
  Entry.Dropped = false;
  WriteCommentLine(header);
  Entry.Points.assign(1, '1');
  const std::size_t field = std::min(header.size(), kStarColumn - 1);
  Entry.Prefix = NormalizePrefix(header.substr(field, kPrefixFieldLength));
}

void WritePrefixLine(CountryLine line) {
  // A line can only shrink, apart from the prefix field and the line end.
  char* out = Reserve(kMaxLineLength + 16);
  out = BeginPrefixLine(out);
  for (char c : line) out = EmitPrefixChar(c, out);
  *out++ = '\r';
  *out++ = '\n';
  Commit(out);
}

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

char* BeginPrefixLine(char* out) {
  std::memcpy(out, Entry.Points.data(), Entry.Points.size());
  out += Entry.Points.size();
  *out++ = ' ';
  std::memcpy(out, Entry.Prefix.data(), Entry.Prefix.size());
  out += Entry.Prefix.size();
  *out++ = ',';
  Entry.InBracket = false;
  return out;
}

char* EmitPrefixChar(char c, char* out) {
  switch (kCharKinds[static_cast<unsigned char>(c)]) {
    case kKeep:
      *out = c;
      return Entry.InBracket ? out : out + 1;
    case kComma:
      if (Entry.InBracket) return out;
      ++PrefixCount;
      *out = ',';
      return out + 1;
    case kSemicolon:
      ++PrefixCount;
      *out = ',';
      return out + 1;
    case kOpenBracket:
      Entry.InBracket = true;
      return out;
    case kCloseBracket:
      Entry.InBracket = false;
      return out;
    case kDrop:
      return out;
  }
  return out;
}

void ConvertEntries() {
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
      WritePrefixLine(line);
    }
  }
}
