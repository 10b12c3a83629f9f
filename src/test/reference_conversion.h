// Test support: a prefix line's characters converted one at a time, as
// the rules read, with nothing clever: the reference every kernel level
// is held to; and a header's prefix field the same way.
#ifndef CTYCONV_TEST_REFERENCE_CONVERSION_H_
#define CTYCONV_TEST_REFERENCE_CONVERSION_H_

#include <cstdint>
#include <string>
#include <string_view>

struct ConvertedChars {
  std::string Text;
  std::uint64_t Count;
  bool operator==(const ConvertedChars&) const = default;
};

inline ConvertedChars ConvertByteByByte(std::string_view line) {
  ConvertedChars converted{"", 0};
  bool in_bracket = false;
  for (const char c : line) {
    if (c == '(' || c == '[' || c == '<' || c == '{') {
      in_bracket = true;
    } else if (c == ')' || c == ']' || c == '>' || c == '}') {
      in_bracket = false;
    } else if (c == '~') {
      in_bracket = !in_bracket;
    } else if (c == ';') {
      converted.Text += ',';
      ++converted.Count;
    } else if (!in_bracket &&
               (c == ',' || c == '/' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) {
      converted.Text += c;
      if (c == ',') ++converted.Count;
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
