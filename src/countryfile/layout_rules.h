// The layout rules of one line, inlined where the check runs them once
// per line.
#ifndef CTYCONV_COUNTRYFILE_LAYOUT_RULES_H_
#define CTYCONV_COUNTRYFILE_LAYOUT_RULES_H_

#include <bit>
#include <cstdint>
#include <cstring>

#include "countryfile/reader.h"

namespace layout_rules {

constexpr std::size_t kMaxGoodLength = 82;

// The four bytes `a` to `d` as one word read from memory, in the byte
// order of the processor.
constexpr std::uint32_t Word(char a, char b, char c, char d) {
  const auto byte = [](char x) { return std::uint32_t{static_cast<unsigned char>(x)}; };
  return std::endian::native == std::endian::little
             ? byte(a) | byte(b) << 8 | byte(c) << 16 | byte(d) << 24
             : byte(a) << 24 | byte(b) << 16 | byte(c) << 8 | byte(d);
}

// Columns 37 to 39 of a header, a continent code and a colon, as one
// word read from memory and cut to its first three bytes.
constexpr std::uint32_t kContinentFieldMask = Word('\xff', '\xff', '\xff', 0);

constexpr std::uint32_t ContinentField(const char* code) { return Word(code[0], code[1], ':', 0); }

constexpr unsigned ContinentSlot(std::uint32_t field, std::uint32_t factor) {
  return (field * factor) >> 29;
}

// The six fields, each in the slot of a small table that it hashes to,
// so that a line's field is tested by one multiply and one compare.
struct ContinentTable {
  std::uint32_t Factor;
  std::uint32_t Fields[8];
};

// A factor that gives each field a slot of its own; an empty slot holds
// a field of another slot, which nothing hashing there equals.
constexpr ContinentTable MakeContinentTable() {
  constexpr const char* kCodes[] = {"NA", "SA", "AF", "EU", "OC", "AS"};
  for (std::uint32_t factor = 0x9E3779B1;; factor += 0x2F2F2F2E) {
    ContinentTable table{factor, {}};
    bool taken[8] = {};
    bool distinct = true;
    for (const char* code : kCodes) {
      const unsigned slot = ContinentSlot(ContinentField(code), factor);
      distinct = distinct && !taken[slot];
      taken[slot] = true;
      table.Fields[slot] = ContinentField(code);
    }
    if (!distinct) continue;
    for (unsigned slot = 0; slot < 8; ++slot) {
      if (!taken[slot]) table.Fields[slot] = ContinentField(kCodes[0]);
    }
    return table;
  }
}

inline constexpr ContinentTable kContinents = MakeContinentTable();

// Columns 37 to 39, of a line that has them: one of the codes, then a
// colon.
[[gnu::always_inline]] inline bool IsContinentField(CountryLine line) {
  std::uint32_t field;
  std::memcpy(&field, line.data() + 36, sizeof field);
  field &= kContinentFieldMask;
  return kContinents.Fields[ContinentSlot(field, kContinents.Factor)] == field;
}

// The rules of a header, a line that does not start with a blank, for a
// line of at most kMaxGoodLength characters. A header needs column 48,
// so one length test covers all its columns (29, 34 and 48, counted
// from 1).
[[gnu::always_inline]] inline bool BreaksHeaderLayout(CountryLine line) {
  return line.size() < 48 || line[28] != ':' || line[33] != ':' || line[47] != ':' ||
         !IsContinentField(line);
}

[[gnu::always_inline]] inline bool BreaksLayout(CountryLine line) {
  if (line.empty() || line.size() > kMaxGoodLength) return true;
  if (line.front() == ' ') return line.back() != ',' && line.back() != ';';
  return BreaksHeaderLayout(line);
}

}  // namespace layout_rules

#endif  // CTYCONV_COUNTRYFILE_LAYOUT_RULES_H_
