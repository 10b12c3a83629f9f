// The routines of a header line, inline: ConvertEntries takes every
// header through them, and as calls they would cost a good part of their
// work; the prefix routines of conversion.h share them.
#ifndef CTYCONV_TARGET_HEADER_LINE_H_
#define CTYCONV_TARGET_HEADER_LINE_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "countryfile/reader.h"
#include "target/conversion.h"

namespace header_line {

constexpr std::size_t kPrefixField = 70;  // its first column
constexpr std::size_t kPrefixFieldLength = 5;

// Eight bytes from `at`, the first one lowest, on any processor.
inline std::uint64_t LoadLittleEndian(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The comment's name runs to the first ":", looked for eight bytes at a
// time; each word starts inside the header, so it ends in the slack.
inline std::size_t NameLength(std::string_view header) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kColons = kOnes * ':';
  constexpr std::uint64_t kHighBits = kOnes * 0x80;
  for (std::size_t at = 0; at < header.size(); at += sizeof kOnes) {
    const std::uint64_t word = LoadLittleEndian(header.data() + at) ^ kColons;
    // The lowest byte that was a colon is exact; bytes above it may not be.
    const std::uint64_t colons = (word - kOnes) & ~word & kHighBits;
    if (colons != 0) {
      const auto colon = at + static_cast<std::size_t>(std::countr_zero(colons)) / 8;
      return std::min(colon + 1, header.size());
    }
  }
  return header.size();
}

// A name fits in one fixed-size move, which may read into the slack
// behind the line and write up to this many bytes after "#".
constexpr std::size_t kUsualName = kLineSlack;

// Writes the comment line at `out` and gives its end; `name_length` as
// NameLength gives it. The room needed is the name's length or
// kUsualName, whichever is more, and 3.
inline char* WriteCommentLine(std::string_view header, std::size_t name_length, char* out) {
  const std::string_view name = header.substr(0, name_length);
  *out++ = '#';
  if (name.size() <= kUsualName) {
    std::memcpy(out, name.data(), kUsualName);
  } else {
    std::memcpy(out, name.data(), name.size());
  }
  out += name.size();
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

// Blanks and ":" dropped in one pass, which is the same as dropping the
// blanks first and the ":" afterwards, and blanks after the rest up to
// six characters. Every character is stored: a dropped one leaves a blank
// where the next kept one goes, and the field's five never fill all six.
[[gnu::always_inline]] inline void NormalizeInto(std::string_view field, char* chars) {
  std::memset(chars, ' ', kPrefixLength);
  std::size_t kept = 0;
  for (const char c : field.substr(0, kPrefixFieldLength)) {
    const bool keep = c != ' ' && c != ':';
    chars[kept] = keep ? c : ' ';
    kept += keep;
  }
}

// Each of the nine has one or two characters, so the characters that are
// not blanks are packed into one number and compared at once.
inline bool IsFixedPair(std::uint32_t packed) {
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

// The prefix as NormalizePrefix gives it: its characters first, then
// blanks.
inline bool IsFixedNormalized(const char* chars) {
  std::uint32_t rest;
  std::memcpy(&rest, chars + 2, sizeof rest);
  if (rest != 0x20202020) return false;
  if (chars[1] == ' ') return chars[0] == 'K';
  return IsFixedPair(static_cast<unsigned char>(chars[0]) << 8 |
                     static_cast<unsigned char>(chars[1]));
}

// The entry's prefix is already in its line start: "1 ", six
// characters, ",".
inline void TakeLineStart(EntryState& entry) {
  char* start = entry.LineStart;
  start[0] = '1';
  start[1] = ' ';
  start[2 + kPrefixLength] = ',';
  entry.LineStartSize = 3 + kPrefixLength;
  entry.Skipped = IsFixedNormalized(start + 2);
}

}  // namespace header_line

#endif  // CTYCONV_TARGET_HEADER_LINE_H_
