// Which characters of a prefix line are written, end a prefix, open or
// close an override: one entry per byte value. Every kernel level makes
// its classifier from this table at compile time and is checked against
// it there, so a new character or override pair is one row here.
#ifndef CTYCONV_TARGET_PREFIX_CHAR_TABLE_H_
#define CTYCONV_TARGET_PREFIX_CHAR_TABLE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The kinds of a byte, one bit each; a byte of none is dropped.
enum PrefixCharKind : std::uint8_t {
  kWrittenChar = 1,  // written unless inside an override
  // Ends a prefix, so a written one counts. One that is not a written
  // character is written as "," and counted even inside an override.
  kPrefixEnd = 2,
  kOpensOverride = 4,
  kClosesOverride = 8,
  // Opens an override outside one and closes it inside.
  kTogglesOverride = kOpensOverride | kClosesOverride,
};

using PrefixCharTable = std::array<std::uint8_t, 256>;

struct PrefixCharRow {
  std::string_view Chars;
  std::uint8_t Kinds;
};

// The kernels keep bytes from 0x80 up out of every kind, and a bracket
// is nothing else.
template <std::size_t kRows>
constexpr PrefixCharTable MakePrefixCharTable(const PrefixCharRow (&rows)[kRows]) {
  PrefixCharTable table{};
  for (const PrefixCharRow& row : rows) {
    const bool bracket = (row.Kinds & kTogglesOverride) != 0;
    if (bracket && row.Kinds != kOpensOverride && row.Kinds != kClosesOverride &&
        row.Kinds != kTogglesOverride) {
      throw "a bracket is only a bracket";
    }
    for (const char c : row.Chars) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte >= 0x80) throw "only bytes below 0x80 have a kind";
      if (table[byte] != 0) throw "a byte in two rows";
      table[byte] = row.Kinds;
    }
  }
  return table;
}

inline constexpr PrefixCharTable kPrefixChars = MakePrefixCharTable({
    {"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ/", kWrittenChar},
    {",", kWrittenChar | kPrefixEnd},
    {";", kPrefixEnd},
    {"([", kOpensOverride},
    {")]", kClosesOverride},
    // Overrides of the country files since 2023: "<" and "{" pairs, and
    // "~" on both sides.
    {"<{", kOpensOverride},
    {">}", kClosesOverride},
    {"~", kTogglesOverride},
});

#endif  // CTYCONV_TARGET_PREFIX_CHAR_TABLE_H_
