// The walk of VouchForLines, inlined into each level's unit, which
// compiles it for its processor.
#ifndef CTYCONV_COUNTRYFILE_LINE_VOUCHING_LOOP_H_
#define CTYCONV_COUNTRYFILE_LINE_VOUCHING_LOOP_H_

#include <bit>
#include <cstdint>
#include <cstring>

#include "countryfile/layout_rules.h"
#include "countryfile/line_vouching.h"
#include "countryfile/reader.h"

namespace line_vouching {

using layout_rules::Word;

// The four bytes from a line's last one on: for most lines of a country
// file its comma, CR LF and the blank that starts the next prefix line.
constexpr std::uint32_t kCommaThenPrefixLine = Word(',', '\r', '\n', ' ');
// The last prefix line of an entry, whatever follows it.
constexpr std::uint32_t kSemicolonCrLf = Word(';', '\r', '\n', 0);
constexpr std::uint32_t kThroughCrLf = Word('\xff', '\xff', '\xff', 0);
constexpr std::uint32_t kLastByte = Word('\xff', 0, 0, 0);
// A prefix line's end in a file of bare LFs or bare CRs, before
// another. The byte at a line end is CR or LF, or the 0 behind the data,
// so its low three bits, in which CR and LF differ, are left out.
constexpr std::uint32_t kCommaEndBlank = Word(',', '\x08', ' ', 0);
constexpr std::uint32_t kSemicolonEndBlank = Word(';', '\x08', ' ', 0);
constexpr std::uint32_t kThroughOneEnd = Word('\xff', '\xf8', '\xff', 0);
// A header, whatever its last byte, before a prefix line.
constexpr std::uint32_t kCrLfThenPrefixLine = Word(0, '\r', '\n', ' ');
constexpr std::uint32_t kPastLastByte = Word(0, '\xff', '\xff', '\xff');

// Walks the line ends' bit map in a register: a prefix line followed by
// another costs one bit search, one length test and one four-byte
// compare, and the bits of its CR LF are cleared from the word. A line
// end of any other kind goes the general way. The data's end is marked
// by a bit and a 0 behind it, which no CR LF matches.
[[gnu::always_inline]] inline VouchedLines VouchForLinesWith(std::size_t start) {
  using namespace country_file;
  using layout_rules::kMaxGoodLength;
  const char* const block = Block;
  // The byte offset of the word in hand: a position is then one scaled
  // addition.
  const char* const map = reinterpret_cast<const char*>(LineEnds);
  std::size_t offset = start / kWordBits * sizeof(std::uint64_t);
  std::uint64_t bits = LineEnds[start / kWordBits] & (~std::uint64_t{0} << (start % kWordBits));
  std::uint64_t lines = 0;
  const auto next_end = [&] {
    while (bits == 0) {
      offset += sizeof bits;
      std::memcpy(&bits, map + offset, sizeof bits);
    }
    return offset * 8 + static_cast<unsigned>(std::countr_zero(bits));
  };
  const auto around = [block](std::size_t end) {
    std::uint32_t bytes;
    std::memcpy(&bytes, block + end - 1, sizeof bytes);
    return bytes;
  };
  const auto pass_cr_lf = [&](std::size_t end) {
    ++lines;
    start = end + 2;
    bits &= bits - 1;
    bits &= bits - 1;
  };
  // The end of a good line followed by anything: false at the data's
  // end, which the caller takes.
  const auto pass_line_end = [&](std::size_t end) {
    if (end == Limit) return false;
    ++lines;
    start = LineAfter(end);
    bits &= bits - 1;
    if (start == end + 2) bits &= bits - 1;
    return true;
  };
  // When a CR ends a word, the LF behind it is the next word's first bit
  // and comes up as the end of a line that ends before it starts.
  const auto is_lf_passed = [&](std::size_t end) { return end + 1 == start; };
  for (;;) {
    if (block[start] == ' ') {
      // The prefix lines followed by another, and the entries that
      // follow them: a last prefix line, a header, a prefix line. Only
      // the furthest end the next line may have is kept.
      std::size_t reach = start + kMaxGoodLength;
      std::size_t end = next_end();
      std::uint32_t bytes = around(end);
      for (;;) {
        while (bytes == kCommaThenPrefixLine && end <= reach) {
          ++lines;
          reach = end + 2 + kMaxGoodLength;
          bits &= bits - 1;
          bits &= bits - 1;
          end = next_end();
          bytes = around(end);
        }
        if (end > reach || (bytes & kThroughCrLf) != kSemicolonCrLf || block[end + 2] == ' ') {
          // A file of bare LFs or CRs: the same walk, one bit a line end.
          if (end > reach || ((bytes & kThroughOneEnd) != kCommaEndBlank &&
                              (bytes & kThroughOneEnd) != kSemicolonEndBlank)) {
            break;
          }
          ++lines;
          reach = end + 1 + kMaxGoodLength;
          bits &= bits - 1;
          end = next_end();
          bytes = around(end);
          continue;
        }
        const std::size_t header = end + 2;
        bits &= bits - 1;
        bits &= bits - 1;
        const std::size_t header_end = next_end();
        if (header_end - header > kMaxGoodLength ||
            layout_rules::BreaksHeaderLayout({block + header, header_end - header}) ||
            (around(header_end) & kPastLastByte) != kCrLfThenPrefixLine) {
          // The header goes the general way.
          ++lines;
          reach = header + kMaxGoodLength;
          break;
        }
        lines += 2;
        reach = header_end + 2 + kMaxGoodLength;
        bits &= bits - 1;
        bits &= bits - 1;
        end = next_end();
        bytes = around(end);
      }
      start = reach - kMaxGoodLength;
      if (block[start] != ' ') {
        // A header that the loop above leaves to the general way.
      } else if (end <= reach && ((bytes & kLastByte) == Word(',', 0, 0, 0) ||
                                  (bytes & kLastByte) == Word(';', 0, 0, 0))) {
        if (!pass_line_end(end)) return {start, lines};
        if (block[start] == ' ') continue;
      } else {
        if (!is_lf_passed(end)) return {start, lines};
        bits &= bits - 1;
        continue;
      }
    }
    for (;;) {
      const std::size_t end = next_end();
      if (end - start > kMaxGoodLength ||
          layout_rules::BreaksHeaderLayout({block + start, end - start})) {
        if (!is_lf_passed(end)) return {start, lines};
        bits &= bits - 1;
        continue;
      }
      if ((around(end) & kPastLastByte) == kCrLfThenPrefixLine) [[likely]] {
        pass_cr_lf(end);
        break;
      }
      if (!pass_line_end(end)) return {start, lines};
      if (block[start] == ' ') break;
    }
  }
}

}  // namespace line_vouching

#endif  // CTYCONV_COUNTRYFILE_LINE_VOUCHING_LOOP_H_
