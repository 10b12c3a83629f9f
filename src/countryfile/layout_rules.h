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

// The continent codes as 16-bit words read from memory, each in the
// slot of a small table that its word hashes to, so that a line's code
// is tested by one multiply and one compare.
struct ContinentTable {
  std::uint32_t Factor;
  std::uint16_t Codes[8];
};

constexpr std::uint16_t CodeWord(const char* code) {
  const auto byte = [](char c) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(c));
  };
  return std::endian::native == std::endian::little
             ? static_cast<std::uint16_t>(byte(code[0]) | byte(code[1]) << 8)
             : static_cast<std::uint16_t>(byte(code[0]) << 8 | byte(code[1]));
}

constexpr unsigned ContinentSlot(std::uint16_t word, std::uint32_t factor) {
  return static_cast<std::uint32_t>(word * factor) >> 29;
}

// The first odd factor that gives each code a slot of its own; an empty
// slot holds a code of another slot, which no word hashing there equals.
constexpr ContinentTable MakeContinentTable() {
  constexpr const char* kCodes[] = {"NA", "SA", "AF", "EU", "OC", "AS"};
  for (std::uint32_t factor = 0x9E3779B1;; factor += 0x2F2F2F2E) {
    ContinentTable table{factor, {}};
    bool taken[8] = {};
    bool distinct = true;
    for (const char* code : kCodes) {
      const unsigned slot = ContinentSlot(CodeWord(code), factor);
      distinct = distinct && !taken[slot];
      taken[slot] = true;
      table.Codes[slot] = CodeWord(code);
    }
    if (!distinct) continue;
    for (unsigned slot = 0; slot < 8; ++slot) {
      if (!taken[slot]) table.Codes[slot] = CodeWord(kCodes[0]);
    }
    return table;
  }
}

inline constexpr ContinentTable kContinents = MakeContinentTable();

// Columns 37 to 39, of a line that has them: one of the codes, then a
// colon.
[[gnu::always_inline]] inline bool IsContinentField(CountryLine line) {
  std::uint16_t word;
  std::memcpy(&word, line.data() + 36, sizeof word);
  return line[38] == ':' && kContinents.Codes[ContinentSlot(word, kContinents.Factor)] == word;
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
