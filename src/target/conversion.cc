#include "target/conversion.h"

#include <algorithm>
#include <cstring>

#include "countryfile/reader.h"
#include "target/chunk.h"
#include "target/chunk_portable.h"
#include "target/target_file.h"

EntryState Entry;
std::uint64_t PrefixCount = 0;

namespace {

constexpr std::size_t kPrefixField = 70;  // its first column
constexpr std::size_t kPrefixFieldLength = 5;

void WriteCommentLine(std::string_view header) {
  const std::size_t colon = header.find(':');
  const std::string_view name =
      header.substr(0, colon == std::string_view::npos ? header.size() : colon + 1);
  // A name fits in one fixed-size move, which may read into the slack
  // behind the line and write into the room reserved.
  constexpr std::size_t kUsualName = kLineSlack;
  char* out = Reserve(std::max(name.size(), kUsualName) + 3);
  *out++ = '#';
  if (name.size() <= kUsualName) {
    std::memcpy(out, name.data(), kUsualName);
  } else {
    std::memcpy(out, name.data(), name.size());
  }
  out += name.size();
  *out++ = '\r';
  *out++ = '\n';
  Commit(out);
}

// Asked once: the processor does not change during a run.
ChunkLevel BestChunkLevel() {
  static const ChunkLevel best = UsableChunkLevels().back();
  return best;
}

}  // namespace

// Blanks and ":" dropped in one pass, which is the same as dropping the
// blanks first and the ":" afterwards.
PrefixText NormalizePrefix(std::string_view field) {
  PrefixText prefix;
  std::memset(prefix.Chars, ' ', kPrefixLength);
  prefix.Size = kPrefixLength;
  std::size_t kept = 0;
  for (char c : field.substr(0, kPrefixFieldLength)) {
    if (c != ' ' && c != ':') prefix.Chars[kept++] = c;
  }
  return prefix;
}

namespace {

// Each of the nine has one or two characters, so the characters that are
// not blanks are packed into one number and compared at once.
bool IsFixedPair(std::uint32_t packed) {
  constexpr auto kPair = [](char first, char second) {
    return static_cast<std::uint32_t>(first) << 8 | static_cast<std::uint32_t>(second);
  };
  switch (packed) {
    case kPair('J', 'A'):
    case kPair('V', 'E'):
    case kPair('P', 'Y'):
    case kPair('L', 'U'):
    case kPair('V', 'K'):
    case kPair('C', 'E'):
    case kPair('Z', 'L'):
    case kPair('Z', 'S'):
      return true;
    default:
      return false;
  }
}

}  // namespace

bool IsFixedCountry(std::string_view prefix) {
  // The usual prefix as NormalizePrefix gives it: its characters first,
  // then blanks.
  if (prefix.size() == kPrefixLength && prefix[0] != ' ') {
    std::uint32_t rest;
    std::memcpy(&rest, prefix.data() + 2, sizeof rest);
    if (rest == 0x20202020) {
      if (prefix[1] == ' ') return prefix[0] == 'K';
      return IsFixedPair(static_cast<unsigned char>(prefix[0]) << 8 |
                         static_cast<unsigned char>(prefix[1]));
    }
    if (prefix[1] != ' ' && prefix[2] != ' ') return false;
  }
  std::uint32_t packed = 0;
  int kept = 0;
  for (const char c : prefix) {
    if (c == ' ') continue;
    if (++kept > 2) return false;
    packed = packed << 8 | static_cast<unsigned char>(c);
  }
  return kept == 1 ? packed == 'K' : kept == 2 && IsFixedPair(packed);
}

void TakeHeaderLine(std::string_view header) {
  Entry.Dropped = false;
  WriteCommentLine(header);
  Entry.Points = "1";
  const std::size_t field = std::min(header.size(), kPrefixField - 1);
  Entry.Prefix = NormalizePrefix(header.substr(field, kPrefixFieldLength));
}

char* EmitPrefixChar(char c, char* out) {
  using namespace chunk_portable;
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

char* EmitPrefixChars(std::string_view line, char* out) {
  return EmitPrefixCharsAt(BestChunkLevel(), line, out);
}

void ConvertEntries() { ConvertEntriesAt(BestChunkLevel()); }
