#include "target/conversion.h"

#include <cstring>

#include "target/chunk.h"
#include "target/chunk_portable.h"
#include "target/conversion_jobs.h"
#include "target/header_line.h"

EntryState Entry;
std::uint64_t PrefixCount = 0;

namespace {

// Asked once: the processor does not change during a run.
ChunkLevel BestChunkLevel() {
  static const ChunkLevel best = UsableChunkLevels().back();
  return best;
}

}  // namespace

PrefixText NormalizePrefix(std::string_view field) {
  PrefixText prefix;
  header_line::NormalizeInto(field, prefix.Chars);
  prefix.Size = kPrefixLength;
  return prefix;
}

bool IsFixedCountry(std::string_view prefix) {
  using namespace header_line;
  if (prefix.size() == kPrefixLength && prefix[0] != ' ') {
    if (IsFixedNormalized(prefix.data())) return true;
    if (prefix[1] != ' ' && prefix[2] != ' ') return false;
  }
  std::uint32_t packed = 0;
  int kept = 0;
  for (const char c : prefix) {
    if (c == ' ') continue;
    if (++kept > 2) return false;
    packed = packed << 8 | static_cast<unsigned char>(c);
  }
  return kept == 1 ? packed == 'K' : kept == 2 && IsFixedPair(packed);
}

void StartEntry(const PrefixText& prefix) {
  std::memcpy(Entry.LineStart + 2, prefix.Chars, kPrefixLength);
  header_line::TakeLineStart(Entry);
}

char* EmitPrefixChar(char c, char* out) {
  using namespace chunk_portable;
  const std::uint8_t kinds = kClassTable[static_cast<unsigned char>(c)];
  if (kinds & (kOpener | kCloser)) {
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

char* EmitPrefixChars(std::string_view line, char* out) {
  return EmitPrefixCharsAt(BestChunkLevel(), line, out);
}

void ConvertJob(std::size_t slot) { ConvertJobAt(BestChunkLevel(), Jobs[slot]); }
