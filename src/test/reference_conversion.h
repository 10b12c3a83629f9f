// Test support: a prefix line's characters converted one at a time, as
// the rules read, with nothing clever: the reference every kernel level
// is held to, for the product's table of prefix characters or another;
// and a header's prefix field the same way.
#ifndef CTYCONV_TEST_REFERENCE_CONVERSION_H_
#define CTYCONV_TEST_REFERENCE_CONVERSION_H_

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "target/prefix_char_table.h"

struct ConvertedChars {
  std::string Text;
  std::uint64_t Count;
  bool operator==(const ConvertedChars&) const = default;
};

inline void PrintTo(const ConvertedChars& converted, std::ostream* out) {
  *out << '"' << converted.Text << "\", " << converted.Count << " counted";
}

template <const PrefixCharTable& kChars = kPrefixChars>
ConvertedChars ConvertByteByByte(std::string_view line) {
  ConvertedChars converted{"", 0};
  bool in_override = false;
  for (const char c : line) {
    const unsigned kinds = kChars[static_cast<unsigned char>(c)];
    if (kinds == kTogglesOverride) {
      in_override = !in_override;
    } else if (kinds == kOpensOverride) {
      in_override = true;
    } else if (kinds == kClosesOverride) {
      in_override = false;
    } else if (kinds == kPrefixEnd) {
      converted.Text += ',';
      ++converted.Count;
    } else if (!in_override && (kinds & kWrittenChar) != 0) {
      converted.Text += c;
      if ((kinds & kPrefixEnd) != 0) ++converted.Count;
    }
  }
  return converted;
}

// A header's primary prefix field (columns 70 to 74, as many as it has)
// as its entry's line start holds it: blanks and ":" dropped, padded
// with blanks to six characters.
inline std::string PrefixByTheRule(std::string_view field) {
  std::string prefix;
  for (const char c : field.substr(0, 5)) {
    if (c != ' ' && c != ':') prefix += c;
  }
  prefix.resize(6, ' ');
  return prefix;
}

#endif  // CTYCONV_TEST_REFERENCE_CONVERSION_H_
