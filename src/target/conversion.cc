#include "target/conversion.h"

#include <array>
#include <bit>
#include <cstring>

#include "countryfile/reader.h"
#include "target/prefix_chunk.h"
#include "target/target_file.h"
#include "text/text.h"

EntryState Entry;
std::uint64_t PrefixCount = 0;

namespace {

constexpr std::size_t kStarColumn = 70;
constexpr std::size_t kPrefixFieldLength = 5;
constexpr std::size_t kPrefixLength = 6;

bool IsStarred(CountryLine line) {
  return line.size() >= kStarColumn && line[kStarColumn - 1] == '*';
}

void WriteCommentLine(CountryLine header) {
  const std::size_t colon = header.find(':');
  PutText("#");
  PutText(header.substr(0, colon == CountryLine::npos ? header.size() : colon + 1));
  EndLine();
}

void TakeHeaderLine(CountryLine header) {
  Entry.Dropped = false;
  WriteCommentLine(header);
  Entry.Points.assign(1, '1');
  const std::size_t field = std::min(header.size(), kStarColumn - 1);
  Entry.Prefix = NormalizePrefix(header.substr(field, kPrefixFieldLength));
}

using BitCounts = std::array<std::uint8_t, std::size_t{1} << kChunkSize>;

constexpr BitCounts MakeBitCounts() {
  BitCounts counts{};
  for (std::size_t i = 1; i < counts.size(); ++i) counts[i] = counts[i / 2] + (i & 1);
  return counts;
}

// The processor's popcount instruction is not in the x86-64 baseline; a
// table for every chunk mask is one load.
constexpr BitCounts kBitCounts = MakeBitCounts();

// The bytes of the chunk from `from` on that lie inside brackets, where
// the latest bracket before them opened; `in_bracket` carries the state
// from chunk to chunk.
std::uint32_t InsideBrackets(const SpecialClasses& classes, unsigned from, bool& in_bracket) {
  std::uint32_t inside = 0;
  unsigned start = from;
  for (std::uint32_t brackets = classes.Brackets >> from << from; brackets != 0;
       brackets &= brackets - 1) {
    const auto at = static_cast<unsigned>(std::countr_zero(brackets));
    if (in_bracket) inside |= (std::uint32_t{1} << at) - (std::uint32_t{1} << start);
    in_bracket = (classes.Openers >> at) & 1;
    start = at;
  }
  if (in_bracket) inside |= (std::uint32_t{1} << kChunkSize) - (std::uint32_t{1} << start);
  return inside;
}

// Copies the runs of written bytes of a chunk to `out`. Each run is moved
// as a whole chunk and `out` only advances by its length, so up to 16
// bytes past the end are scratch.
char* WriteRuns(const char* chunk, std::uint32_t written, char* out) {
  while (written != 0) {
    const auto start = static_cast<unsigned>(std::countr_zero(written));
    const std::uint32_t after_run = written + (written & (0 - written));
    const auto end = static_cast<unsigned>(std::countr_zero(after_run));
    std::memcpy(out, chunk + start, kChunkSize);
    out += end - start;
    written &= after_run;
  }
  return out;
}

// Converts the bytes of the chunk at `in` from `from` on. Most chunks hold
// neither a bracket nor a ";" and take the short way.
inline char* ConvertChunk(const char* in, unsigned from, bool& in_bracket, std::uint64_t& count,
                          char* out) {
  // Runs are copied from a copy, as they may reach past the line's end.
  char chunk[2 * kChunkSize];
  std::memcpy(chunk, in, kChunkSize);
  const ChunkClasses classes = ClassifyChunk(in);
  std::uint32_t written = classes.Kept >> from << from;
  std::uint32_t commas = classes.Commas >> from << from;
  if (in_bracket || classes.Specials >> from != 0) {
    const SpecialClasses specials = ClassifySpecials(in);
    const std::uint32_t inside = InsideBrackets(specials, from, in_bracket);
    const std::uint32_t semicolons = specials.Semicolons >> from << from;
    for (std::uint32_t rest = semicolons; rest != 0; rest &= rest - 1) {
      chunk[std::countr_zero(rest)] = ',';
    }
    commas = (commas & ~inside) | semicolons;
    written = (written & ~inside) | semicolons;
  }
  count += kBitCounts[commas];
  return WriteRuns(chunk, written, out);
}

void WritePrefixLine(CountryLine line) {
  // A line can only shrink, apart from the prefix field, the line end and
  // the scratch bytes that WriteRuns may write past its end.
  char* out = Reserve(kMaxLineLength + 16 + kChunkSize);
  out = BeginPrefixLine(out);
  out = EmitPrefixChars(line, out);
  *out++ = '\r';
  *out++ = '\n';
  Commit(out);
}

}  // namespace

// RemoveChar twice, done in place: it runs once for every header line.
std::string NormalizePrefix(std::string_view field) {
  std::string prefix(kPrefixLength, ' ');
  std::size_t length = 0;
  for (char c : field) {
    if (c != ' ' && c != ':' && length < kPrefixLength) prefix[length++] = c;
  }
  return prefix;
}

bool IsFixedCountry(std::string_view prefix) {
  static constexpr std::string_view kFixedCountries[] = {"JA", "VE", "PY", "LU", "VK",
                                                         "CE", "ZL", "ZS", "K"};
  const std::string bare = RemoveChar(prefix, ' ');
  for (std::string_view fixed : kFixedCountries) {
    if (bare == fixed) return true;
  }
  return false;
}

// The sizes are almost always 1 and 6; copies of a size known here are
// single moves instead of library calls.
char* CopyText(const std::string& text, std::size_t usual_size, char* out) {
  if (text.size() == usual_size) {
    std::memcpy(out, text.data(), usual_size);
  } else {
    std::memcpy(out, text.data(), text.size());
  }
  return out + text.size();
}

char* BeginPrefixLine(char* out) {
  out = CopyText(Entry.Points, 1, out);
  *out++ = ' ';
  out = CopyText(Entry.Prefix, kPrefixLength, out);
  *out++ = ',';
  Entry.InBracket = false;
  return out;
}

char* EmitPrefixChar(char c, char* out) {
  using namespace prefix_chunk;
  const std::uint8_t kinds = kClassTable[static_cast<unsigned char>(c)];
  if (kinds & kBracket) {
    Entry.InBracket = (kinds & kOpener) != 0;
    return out;
  }
  if (kinds & kSemicolon) {
    ++PrefixCount;
    *out = ',';
    return out + 1;
  }
  if (!(kinds & kKept) || Entry.InBracket) return out;
  if (kinds & kComma) ++PrefixCount;
  *out = c;
  return out + 1;
}

// Whole chunks first; the last chunk overlaps the one before it and skips
// the bytes already done, so a line is never padded. Lines shorter than
// one chunk go byte by byte.
char* EmitPrefixChars(CountryLine line, char* out) {
  if (line.size() < kChunkSize) {
    for (char c : line) out = EmitPrefixChar(c, out);
    return out;
  }
  bool in_bracket = Entry.InBracket;
  std::uint64_t count = 0;
  std::size_t at = 0;
  for (; at + kChunkSize <= line.size(); at += kChunkSize) {
    out = ConvertChunk(line.data() + at, 0, in_bracket, count, out);
  }
  if (at < line.size()) {
    const std::size_t last = line.size() - kChunkSize;
    out =
        ConvertChunk(line.data() + last, static_cast<unsigned>(at - last), in_bracket, count, out);
  }
  Entry.InBracket = in_bracket;
  PrefixCount += count;
  return out;
}

void ConvertEntries() {
  // Whether the entry is a fixed country only changes at a header line.
  bool fixed_country = IsFixedCountry(Entry.Prefix);
  while (!AtEnd()) {
    const CountryLine line = ReadCountryLine();
    const bool is_header = !line.empty() && line.front() != ' ';
    if (IsStarred(line)) {
      if (is_header) Entry.Dropped = true;
    } else if (is_header) {
      TakeHeaderLine(line);
      fixed_country = IsFixedCountry(Entry.Prefix);
    } else if (!Entry.Dropped && !fixed_country) {
      WritePrefixLine(line);
    }
  }
}
