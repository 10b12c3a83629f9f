/*
 * Builds made-up country file text from a small random generator and a fixed table of countries.
 * An entry is a header line, whose name, prefix and continent come from the table and whose
 * numbers are drawn, followed by lines of drawn prefixes and calls. The one changing state besides
 * the text is the caller's `random`, which each draw advances, so a draw added, dropped or moved
 * changes what comes after it. AppendCountryFile loops over one of the two entry builders, which
 * can also be called one entry at a time.
 */
#include "country_file_generator.h"

#include <cstdio>
#include <iterator>

namespace {

struct Country {
  const char* name;
  const char* prefix;  // as in the header, "*" first when starred
  const char* continent;
};

// The nine fixed countries are among them, so their entries are skipped
// as in real files; a few starred entries sit between the others.
constexpr Country kCountries[] = {
    {"Germany", "DL", "EU"},
    {"Japan", "JA", "AS"},
    {"Canada", "VE", "NA"},
    {"Brazil", "PY", "SA"},
    {"Argentina", "LU", "SA"},
    {"Australia", "VK", "OC"},
    {"Chile", "CE", "SA"},
    {"New Zealand", "ZL", "OC"},
    {"South Africa", "ZS", "AF"},
    {"United States", "K", "NA"},
    {"Sicily", "*IT9", "EU"},
    {"Asiatic Russia", "UA9", "AS"},
    {"European Russia", "UA", "EU"},
    {"England", "G", "EU"},
    {"Hawaii", "KH6", "OC"},
    {"Alaska", "KL", "NA"},
    {"Falkland Islands", "VP8", "SA"},
    {"Vienna Intl Ctr", "*4U1V", "EU"},
    {"Fiji", "3D2", "OC"},
    {"Italy", "I", "EU"},
    {"Spain", "EA", "EU"},
    {"Morocco", "CN", "AF"},
    {"China", "BY", "AS"},
    {"India", "VU", "AS"},
    {"Indonesia", "YB", "OC"},
    {"Mexico", "XE", "NA"},
    {"Shetland Islands", "*GM/s", "EU"},
    {"Kenya", "5Z", "AF"},
    {"Ukraine", "UR", "EU"},
    {"Poland", "SP", "EU"},
    {"Asiatic Turkey", "TA", "AS"},
    {"European Turkey", "*TA1", "EU"},
    {"Austria", "OE", "EU"},
    {"Belgium", "ON", "EU"},
    {"Netherlands", "PA", "EU"},
    {"Sweden", "SM", "EU"},
    {"Norway", "LA", "EU"},
    {"Finland", "OH", "EU"},
    {"Denmark", "OZ", "EU"},
    {"Switzerland", "HB", "EU"},
    {"France", "F", "EU"},
    {"Portugal", "CT", "EU"},
    {"Greece", "SV", "EU"},
    {"Hungary", "HA", "EU"},
    {"Czech Republic", "OK", "EU"},
    {"Slovenia", "S5", "EU"},
    {"Croatia", "9A", "EU"},
    {"Romania", "YO", "EU"},
    {"Bulgaria", "LZ", "EU"},
    {"Philippines", "DU", "OC"},
    {"Thailand", "HS", "AS"},
    {"South Korea", "HL", "AS"},
    {"Egypt", "SU", "AF"},
    {"Nigeria", "5N", "AF"},
    {"Venezuela", "YV", "SA"},
    {"Colombia", "HK", "SA"},
    {"Peru", "OA", "SA"},
    {"Cuba", "CO", "NA"},
    {"Puerto Rico", "KP4", "NA"},
    {"Greenland", "OX", "NA"},
};

// Both arrays also hold a terminating zero, so the draws take the remainder by 26 and 10, not by
// the array size.
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr char kDigits[] = "0123456789";

// Xorshift on 32 bits: the new state is also the number returned, so a state of 1 gives 270369. A
// state of 0 would stay 0 for ever, so callers must start from another value.
std::uint32_t Next(std::uint32_t& random) {
  random ^= random << 13;
  random ^= random >> 17;
  random ^= random << 5;
  return random;
}

char Letter(std::uint32_t& random) { return kLetters[Next(random) % 26]; }
char Digit(std::uint32_t& random) { return kDigits[Next(random) % 10]; }

// One to three characters: a letter, a second letter three times in four, then a digit once in
// three.
std::string Prefix(std::uint32_t& random) {
  std::string prefix{Letter(random)};
  if (Next(random) % 4 != 0) prefix += Letter(random);
  if (Next(random) % 3 == 0) prefix += Digit(random);
  return prefix;
}

// An exact call such as =DL1ABC or =VE3XYZ/VY0.
std::string ExactCall(std::uint32_t& random) {
  // Built with += throughout: GCC 12 misreads "=" + string under -Wrestrict.
  std::string call = "=";
  call += Prefix(random);
  // This digit is added even when the prefix drew one of its own, so =DL21A can come out as well
  // as =DL1A.
  call += Digit(random);
  const std::uint32_t suffix = 1 + Next(random) % 3;
  for (std::uint32_t i = 0; i < suffix; ++i) call += Letter(random);
  if (Next(random) % 8 == 0) {
    call += '/';
    call += Prefix(random);
  }
  return call;
}

// A zone override such as (17), [30] or both.
std::string Overrides(std::uint32_t& random) {
  std::string text;
  // Kind 0 gives only the round brackets, 1 only the square ones and 2 both, so the text is never
  // empty.
  const std::uint32_t kind = Next(random) % 3;
  if (kind != 1) {
    text += '(';
    text += std::to_string(1 + Next(random) % 40);
    text += ')';
  }
  if (kind != 0) {
    text += '[';
    text += std::to_string(1 + Next(random) % 90);
    text += ']';
  }
  return text;
}

std::string Item(std::uint32_t& random) {
  // Out of twenty: eight bare prefixes, two with overrides, eight bare calls, two with overrides.
  const std::uint32_t kind = Next(random) % 20;
  if (kind < 8) return Prefix(random);
  if (kind < 10) return Prefix(random) + Overrides(random);
  if (kind < 18) return ExactCall(random);
  return ExactCall(random) + Overrides(random);
}

}  // namespace

namespace {

void AppendHeader(std::string& text, const Country& country, std::uint32_t& random) {
  // With the table's names and prefixes the longest header is 77 bytes, CR LF included. A name of
  // more than 25 characters would push the later columns to the right.
  char header[128];
  const int cq = 1 + static_cast<int>(Next(random) % 40);
  const int itu = 1 + static_cast<int>(Next(random) % 90);
  // Drawn as whole hundredths of a degree: 0 to 17999 becomes -90.00 to 89.99.
  const double latitude = static_cast<int>(Next(random) % 18000) / 100.0 - 90.0;
  const double longitude = static_cast<int>(Next(random) % 36000) / 100.0 - 180.0;
  const double offset = static_cast<int>(Next(random) % 25) - 12.0;
  std::snprintf(header, sizeof header, "%-26s%02d:  %02d:  %s:%8.2f:%9.2f:%8.1f:  %s:\r\n",
                (std::string(country.name) + ":").c_str(), cq, itu, country.continent, latitude,
                longitude, offset, country.prefix);
  text += header;
}

// Mostly prefixes, some with zone overrides, and a share of exact calls.
std::string RealShapedItem(std::uint32_t& random) {
  const std::uint32_t kind = Next(random) % 20;
  if (kind < 12) return Prefix(random);
  if (kind < 15) return Prefix(random) + Overrides(random);
  if (kind < 19) return ExactCall(random);
  return ExactCall(random) + Overrides(random);
}

}  // namespace

void AppendEntry(std::string& text, std::uint64_t entry, std::uint32_t& random) {
  AppendHeader(text, kCountries[entry % std::size(kCountries)], random);

  // Big files are big because of their exact-call lists.
  const std::uint32_t items = 3 + Next(random) % 120;
  std::string line = "    ";
  for (std::uint32_t i = 0; i < items; ++i) {
    const std::string item = Item(random);
    const bool last = i + 1 == items;
    // The 1 is for the comma or semicolon after the item: on a line of 76 characters a
    // two-character item still fits (79), a five-character one starts a new line (82). The first
    // test keeps a line of nothing but its indent from being written.
    if (line.size() > 4 && line.size() + item.size() + 1 > 80) {
      text += line + "\r\n";
      line = "    ";
    }
    line += item + (last ? ";" : ",");
  }
  text += line + "\r\n";
}

void AppendRealShapedEntry(std::string& text, std::uint64_t entry, std::uint32_t& random) {
  AppendHeader(text, kCountries[entry % std::size(kCountries)], random);

  // Full lines of about 76 characters, then a shorter last one.
  constexpr std::size_t kWidth = 76;
  const std::uint32_t lines = 1 + Next(random) % 6;
  // From 8 to 75. Even at 8 the line gets one item, however long, because a line with only its
  // indent takes whatever comes.
  const std::size_t last_width = 8 + Next(random) % (kWidth - 8);
  std::string line = "    ";
  // Only an item that does not fit ends a line, so `done` counts the lines written and nothing is
  // left in `line` when the loop stops.
  for (std::uint32_t done = 0; done < lines;) {
    const std::string item = RealShapedItem(random);
    const std::size_t width = done + 1 == lines ? last_width : kWidth;
    // Past its indent the line ends in a comma, which on the last line becomes the entry's
    // semicolon.
    if (line.size() > 4 && line.size() + item.size() + 1 > width) {
      // The item that does not fit is left out.
      if (++done == lines) line.back() = ';';
      text += line + "\r\n";
      line = "    ";
    } else {
      line += item + ",";
    }
  }
}

void AppendCountryFile(std::string& text, std::uint64_t bytes, std::uint32_t seed,
                       EntryShape shape) {
  // Seeds 0 and 1 therefore give the same file.
  std::uint32_t random = seed == 0 ? 1 : seed;
  // The size includes what `text` held before the call, and the last entry stays whole, so the
  // text may end past `bytes`.
  for (std::uint64_t entry = 0; text.size() < bytes; ++entry) {
    if (shape == EntryShape::kRealShaped) {
      AppendRealShapedEntry(text, entry, random);
    } else {
      AppendEntry(text, entry, random);
    }
  }
}
