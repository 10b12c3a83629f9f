// Reads the country file as lines: CR LF, a bare CR or a bare LF ends a
// line, a Ctrl-Z ends the data, and only a line's first 255 characters
// count. The file is streamed in large blocks, so memory stays flat
// for any input.
#ifndef CTYCONV_COUNTRYFILE_READER_H_
#define CTYCONV_COUNTRYFILE_READER_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "kernels/line_slack.h"
#include "platform/platform.h"

constexpr std::size_t kMaxLineLength = 255;

// The input is read in blocks of this size, each filled before it is
// swept, so that blocks fall at the same offsets in both passes whatever
// the reads return.
constexpr std::size_t kReadBlockSize = std::size_t{256} << 10;

// One line as read, without its line end, followed by kLineSlack
// readable bytes. The text stays valid until the next call of AtEnd or
// ReadCountryLine.
using CountryLine = std::string_view;

// The name the input is opened under ("CTY.DAT" or a case variant).
extern std::string CountryFileName;

// What CountryFileReader's inline routines need from the reader's unit;
// no one else calls them.
namespace country_file {

constexpr std::size_t kWordBits = 64;

// Where a pass stands in the block: the next unread byte and the end of
// the data.
struct BlockBounds {
  std::size_t Position;
  std::size_t Limit;
};

// Loads the next block after one whose data ended at `limit`; a Limit of
// 0 when the data has ended.
BlockBounds NextBlock(std::size_t limit);

struct LineAcrossBlocks {
  CountryLine Line;
  BlockBounds Bounds;
};

// The line from `start` in a block whose data ends at `limit` runs on
// into the next blocks.
LineAcrossBlocks ReadLineAcrossBlocks(std::size_t start, std::size_t limit);

// The first CR or LF at or after `from` in the block whose bit map is
// `line_ends`, or the end of its data when it has none: the bit at the
// data's end stops every search inside the block. Nearly every line ends
// in the word it starts in or in the next, so the next is loaded with
// the first, before the first is tested, and is at hand when the line
// runs on into it; the map has a word to spare for that read, whose word
// counts only when the data reaches it. Picking between the two by a
// mask instead of the branch was slower: the branch is foreseen, and the
// mask makes the next line wait for the load.
inline std::size_t FindLineEnd(const std::uint64_t* line_ends, std::size_t from) {
  std::size_t word = from / kWordBits;
  const std::uint64_t bits = line_ends[word] >> (from % kWordBits);
  const std::uint64_t next = line_ends[word + 1];
  const std::size_t here = from + static_cast<std::size_t>(std::countr_zero(bits));
  const std::size_t there =
      (word + 1) * kWordBits + static_cast<std::size_t>(std::countr_zero(next));
  if ((bits | next) != 0) [[likely]] {
    return bits != 0 ? here : there;
  }
  ++word;
  while (line_ends[++word] == 0) {
  }
  return word * kWordBits + static_cast<std::size_t>(std::countr_zero(line_ends[word]));
}

// Where the line after the line end at `end` of `data` starts: behind an
// LF, or a CR and an LF right behind it. The byte after the data is
// never an LF; an LF that follows a CR at the block's end is skipped when
// the next block comes in.
inline std::size_t LineAfter(const char* data, std::size_t end) {
  // CR and LF tested as one two-byte word, in the byte order of the
  // processor.
  constexpr std::uint16_t kCrLf = std::endian::native == std::endian::little ? 0x0A0D : 0x0D0A;
  std::uint16_t pair;
  std::memcpy(&pair, data + end, sizeof pair);
  // A branch, not the test's flag added in: nearly all line ends of a
  // file are of one kind, so the branch is foreseen, and the search for
  // the next line end need not wait for this read of the data.
  if (pair == kCrLf) [[likely]]
    return end + 2;
  return end + 1;
}

}  // namespace country_file

// The open country file's lines, handed out as views into its block.
// A pass holds the reader in a local: its position then stays in a
// register, where as a module variable it would be stored and loaded
// again for every line. The block, its bit map of line ends and the
// digest stay inside the reader's unit; one reader at a time.
class CountryFileReader {
 public:
  // True when no further line can be read.
  bool AtEnd() {
    while (bounds_.Position == bounds_.Limit) {
      bounds_ = country_file::NextBlock(bounds_.Limit);
      if (bounds_.Limit == 0) return true;
    }
    return false;
  }

  // The next line; only when AtEnd() is false. A line of more than
  // kMaxLineLength characters comes with more than that many, whole when
  // it lies in one block; no pass needs more of it than KeptText, and the
  // check refuses it by its length alone.
  CountryLine ReadCountryLine() {
    const std::size_t start = bounds_.Position;
    const std::size_t end = country_file::FindLineEnd(line_ends_, start);
    if (end == bounds_.Limit) [[unlikely]] {
      const country_file::LineAcrossBlocks across =
          country_file::ReadLineAcrossBlocks(start, bounds_.Limit);
      bounds_ = across.Bounds;
      return across.Line;
    }
    bounds_.Position = country_file::LineAfter(block_, end);
    return {block_ + start, end - start};
  }

 private:
  friend CountryFileReader OpenCountryFile();
  CountryFileReader(const char* block, const std::uint64_t* line_ends)
      : block_(block), line_ends_(line_ends) {}

  const char* block_;
  const std::uint64_t* line_ends_;
  country_file::BlockBounds bounds_{0, 0};
};

// Opens CountryFileName, standing before line 1.
CountryFileReader OpenCountryFile();

// Whether the reader keeps only part of `line`.
inline bool IsCutLine(CountryLine line) { return line.size() > kMaxLineLength; }

// The part of `line` that counts: its first kMaxLineLength characters.
inline CountryLine KeptText(CountryLine line) { return line.substr(0, kMaxLineLength); }

// What the last pass has read: its bytes up to the data's end and a
// digest of them that does not depend on how the reads fell. Two passes
// over the same data give the same figures.
struct ReadDigest {
  std::uint64_t Bytes;
  std::uint64_t Digest;
  bool operator==(const ReadDigest&) const = default;
};

ReadDigest CountryFileDigest();

CalendarDate CountryFileDate();

void CloseCountryFile();

#endif  // CTYCONV_COUNTRYFILE_READER_H_
