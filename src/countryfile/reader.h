// Reads the country file as lines: CR LF, a bare CR or a bare LF ends a
// line, a Ctrl-Z ends the data, and only a line's first 255 characters
// count. The file is streamed in large blocks, so memory stays flat
// for any input.
#ifndef CTYCONV_COUNTRYFILE_READER_H_
#define CTYCONV_COUNTRYFILE_READER_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/platform.h"

constexpr std::size_t kMaxLineLength = 255;

// Every line's text is followed by at least this many readable bytes, so
// that a reader of whole chunks may load past its end.
constexpr std::size_t kLineSlack = 32;

// The input is read in blocks of this size, each filled before it is
// swept, so that blocks fall at the same offsets in both passes whatever
// the reads return.
constexpr std::size_t kReadBlockSize = std::size_t{256} << 10;

// One line as read, without its line end. The text stays valid until the
// next call of AtEnd or ReadCountryLine.
using CountryLine = std::string_view;

// The name the input is opened under ("CTY.DAT" or a case variant).
extern std::string CountryFileName;

// Opens CountryFileName, standing before line 1.
void OpenCountryFile();

// The read state, here only for the two inline routines below: both run
// once per line in each pass, and as calls they cost as much as their
// work.
namespace country_file {

constexpr std::size_t kWordBits = 64;

// The block the lines come from, with slack for whole 64-byte scans and
// the byte after the data.
extern char* Block;
// One bit per byte of Block, set at every CR and LF and at Limit, so
// finding a line end is a bit search that always stops inside the data.
extern std::uint64_t LineEnds[kReadBlockSize / kWordBits + 1];
extern std::size_t Position;  // next unread byte of Block
extern std::size_t Limit;     // end of the data in Block
// Loads the next block; false when the data has ended.
bool Refill();

// The line from `start` runs on into the next blocks.
CountryLine ReadLineAcrossBlocks(std::size_t start);

// The lowest set bit of `bits`, which is not 0.
inline std::size_t BitIndex(std::uint64_t bits) {
  return static_cast<std::size_t>(std::countr_zero(bits));
}

// The first CR or LF at or after `from` in the block whose bit map is
// `line_ends`, or the end of its data when it has none.
inline std::size_t FindLineEndIn(const std::uint64_t* line_ends, std::size_t from) {
  std::size_t word = from / kWordBits;
  const std::uint64_t bits = line_ends[word] >> (from % kWordBits);
  if (bits != 0) return from + BitIndex(bits);
  while (line_ends[++word] == 0) {
  }
  return word * kWordBits + BitIndex(line_ends[word]);
}

// FindLineEndIn for Block, or Limit when it has none.
inline std::size_t FindLineEnd(std::size_t from) { return FindLineEndIn(LineEnds, from); }

// Where the line after the line end at `end` of `data` starts: behind an
// LF, or a CR and an LF right behind it. The byte after the data is
// never an LF; an LF that follows a CR at the block's end is skipped when
// the next block comes in.
inline std::size_t LineAfterIn(const char* data, std::size_t end) {
  // CR and LF tested as one two-byte word, in the byte order of the
  // processor.
  constexpr std::uint16_t kCrLf = std::endian::native == std::endian::little ? 0x0A0D : 0x0D0A;
  std::uint16_t pair;
  std::memcpy(&pair, data + end, sizeof pair);
  return end + 1 + (pair == kCrLf);
}

inline std::size_t LineAfter(std::size_t end) { return LineAfterIn(Block, end); }

// Moves past the line end at `end`.
inline void PassLineEnd(std::size_t end) { Position = LineAfter(end); }

}  // namespace country_file

// True when no further line can be read.
inline bool AtEnd() {
  using namespace country_file;
  while (Position == Limit) {
    if (!Refill()) return true;
  }
  return false;
}

// The next line; only when AtEnd() is false. A line of more than
// kMaxLineLength characters comes with more than that many, whole when it
// lies in one block; no pass needs more of it than KeptText, and the
// check refuses it by its length alone.
inline CountryLine ReadCountryLine() {
  using namespace country_file;
  const std::size_t start = Position;
  const std::size_t end = FindLineEnd(start);
  if (end == Limit) return ReadLineAcrossBlocks(start);
  PassLineEnd(end);
  return {Block + start, end - start};
}

// Whether the reader keeps only part of `line`.
inline bool IsCutLine(CountryLine line) { return line.size() > kMaxLineLength; }

// The part of `line` that counts: its first kMaxLineLength characters.
inline CountryLine KeptText(CountryLine line) { return line.substr(0, kMaxLineLength); }

// What the current pass has read so far: its bytes up to the data's end
// and a digest of them that does not depend on how the reads fell. Two
// passes over the same data give the same figures.
struct ReadDigest {
  std::uint64_t Bytes;
  std::uint64_t Digest;
  bool operator==(const ReadDigest&) const = default;
};

ReadDigest CountryFileDigest();

CalendarDate CountryFileDate();

void CloseCountryFile();

#endif  // CTYCONV_COUNTRYFILE_READER_H_
