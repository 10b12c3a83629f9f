// The AVX2 kernel's constants, in a unit of their own so that the
// kernel's code cannot see their values (kernels/chunk_avx2.h).
#include <cstddef>
#include <string_view>

#include "kernels/chunk_avx2.h"

namespace chunk_avx2 {
namespace {

constexpr Vector Splat(unsigned value) {
  Vector vector{};
  for (std::uint8_t& byte : vector.Bytes) byte = static_cast<std::uint8_t>(value);
  return vector;
}

// The dwords 0, 256, 0, 256, ...
constexpr Vector OddEighths() {
  Vector vector{};
  for (std::size_t i = 4; i < 32; i += 8) vector.Bytes[i + 1] = 1;
  return vector;
}

// A bit of a lookup pair: set for each byte whose high four bits are
// among `highs` and whose low four bits are among `lows` (hex digits).
struct Rectangle {
  unsigned Bit;
  std::string_view Highs;
  std::string_view Lows;
};

constexpr unsigned HexDigit(char digit) {
  return digit <= '9' ? static_cast<unsigned>(digit - '0')
                      : static_cast<unsigned>(digit - 'A' + 10);
}

// The two tables of a lookup pair, in both lanes: by the low four bits,
// and by the high four bits.
struct LookupPair {
  Vector ByLow;
  Vector ByHigh;
};

template <std::size_t kCount>
constexpr LookupPair Pair(const Rectangle (&rectangles)[kCount]) {
  LookupPair pair{};
  for (const Rectangle& rectangle : rectangles) {
    for (std::size_t lane = 0; lane < 32; lane += 16) {
      for (const char low : rectangle.Lows) pair.ByLow.Bytes[lane + HexDigit(low)] |= rectangle.Bit;
      for (const char high : rectangle.Highs) {
        pair.ByHigh.Bytes[lane + HexDigit(high)] |= rectangle.Bit;
      }
    }
  }
  return pair;
}

constexpr unsigned Lookup(const LookupPair& pair, unsigned byte) {
  // pshufb gives 0 for a byte from 0x80 up.
  return byte >= 0x80 ? 0 : pair.ByLow.Bytes[byte & 0x0F] & pair.ByHigh.Bytes[byte >> 4];
}

// Digits, capitals, "/", "," and ";".
constexpr LookupPair kWritten = Pair({
    {0x01, "2", "CF"},
    {0x02, "3", "0123456789B"},
    {0x04, "4", "123456789ABCDEF"},
    {0x08, "5", "0123456789A"},
});

// The top bit for ";" and "<", the next three for the other openers,
// the low ones for "," and the closers.
constexpr LookupPair kMarks = Pair({
    {0x80, "3", "BC"},
    {0x40, "57", "B"},
    {0x20, "2", "8"},
    {0x10, "7", "E"},
    {0x08, "2", "9C"},
    {0x04, "3", "E"},
    {0x02, "57", "D"},
});

constexpr bool In(std::string_view bytes, unsigned byte) {
  return bytes.find(static_cast<char>(byte)) != std::string_view::npos;
}

// The tables against the kinds they stand for, for every byte; a wrong
// one fails the build, by constinit below.
constexpr LookupPair Checked(const LookupPair& pair, bool marks) {
  for (unsigned byte = 0; byte < 256; ++byte) {
    const unsigned value = Lookup(pair, byte);
    const bool may_write =
        (byte >= '/' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || byte == ',' || byte == ';';
    if (!marks && (value != 0) != may_write) throw "a byte that may be written is sorted wrong";
    if (marks && (value != 0) != In(",;([<{~)]>}", byte)) throw "a mark is sorted wrong";
    if (marks && (value >= 0x10) != In(";([<{~", byte)) throw "an opener is sorted wrong";
    if (marks && may_write && (value >= 0x80) != (byte == ';')) throw "only ';' is made ','";
  }
  return pair;
}

constexpr LookupPair kCheckedWritten = Checked(kWritten, false);
constexpr LookupPair kCheckedMarks = Checked(kMarks, true);

}  // namespace

constinit const Vector kVectors[kConstantCount] = {
    kCheckedWritten.ByLow, kCheckedWritten.ByHigh,
    kCheckedMarks.ByLow,   kCheckedMarks.ByHigh,
    Splat(0x0F),           Splat(0x7F),
    Splat(0x70),           Splat(','),
    OddEighths(),
};

}  // namespace chunk_avx2
