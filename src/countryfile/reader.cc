#include "countryfile/reader.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

std::string CountryFileName = "CTY.DAT";

namespace country_file {

char Block[kReadBlockSize + kWordBits];
std::uint64_t LineEnds[kReadBlockSize / kWordBits + 1];
std::size_t Position;
std::size_t Limit;

}  // namespace country_file

using namespace country_file;

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kCtrlZ = '\x1a';
constexpr std::size_t kBlockSize = kReadBlockSize;
constexpr const char* kReadLocation = "read CTY.DAT";

FileHandle Input;
bool NoMoreBlocks;           // end of file or a Ctrl-Z seen
char Spill[kMaxLineLength];  // a line that runs across a block boundary

// The running digest of the pass: whole 8-byte words of the data in the
// order they come, whatever the size of each read, dealt in turn to four
// lanes so that the multiplies overlap; the bytes of a word not yet
// complete wait for the next read.
constexpr std::size_t kWordBytes = 8;
constexpr std::size_t kLanes = 4;
std::uint64_t Bytes;
std::uint64_t Words;
std::uint64_t Lanes[kLanes];
char PendingWord[kWordBytes];
std::size_t Pending;

std::uint64_t LoadWord(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Multiply-xor with a rotation, so that every bit of a word reaches every
// bit of the lane. For either argument fixed, a bijection of the other:
// one changed word always changes the digest.
std::uint64_t Mix(std::uint64_t lane, std::uint64_t word) {
  return std::rotl((lane ^ word) * 0x9E3779B97F4A7C15, 29);
}

void MixWord(std::uint64_t word) {
  std::uint64_t& lane = Lanes[Words++ % kLanes];
  lane = Mix(lane, word);
}

void AddToDigest(const char* data, std::size_t size) {
  Bytes += size;
  std::size_t at = 0;
  if (Pending > 0) {
    at = std::min(kWordBytes - Pending, size);
    std::memcpy(PendingWord + Pending, data, at);
    Pending += at;
    if (Pending < kWordBytes) return;
    MixWord(LoadWord(PendingWord));
    Pending = 0;
  }
  while (Words % kLanes != 0 && at + kWordBytes <= size) {
    MixWord(LoadWord(data + at));
    at += kWordBytes;
  }
  std::uint64_t lanes[kLanes];
  std::copy(std::begin(Lanes), std::end(Lanes), lanes);
  const std::size_t start = at;
  for (; at + kLanes * kWordBytes <= size; at += kLanes * kWordBytes) {
    for (std::size_t i = 0; i < kLanes; ++i)
      lanes[i] = Mix(lanes[i], LoadWord(data + at + i * kWordBytes));
  }
  std::copy(std::begin(lanes), std::end(lanes), Lanes);
  Words += (at - start) / kWordBytes;
  for (; at + kWordBytes <= size; at += kWordBytes) MixWord(LoadWord(data + at));
  Pending = size - at;
  std::memcpy(PendingWord, data + at, Pending);
}

// The CR and LF bits of the 64 bytes at `group`.
std::uint64_t LineEndBits(const char* group) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(kCr);
  const __m128i lf = _mm_set1_epi8(kLf);
  std::uint64_t bits = 0;
  for (unsigned i = 0; i < kWordBits; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group + i));
    const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf));
    bits |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(ends))} << i;
  }
  return bits;
#else
  std::uint64_t bits = 0;
  for (unsigned i = 0; i < kWordBits; ++i) {
    bits |= std::uint64_t{group[i] == kCr || group[i] == kLf} << i;
  }
  return bits;
#endif
}

void MarkLineEnds() {
  const std::size_t words = Limit / kWordBits + 1;
  for (std::size_t w = 0; w < words; ++w) LineEnds[w] = LineEndBits(Block + w * kWordBits);
  // Bytes behind the data are left over from an earlier block.
  const std::size_t last = Limit / kWordBits;
  const std::uint64_t stop = std::uint64_t{1} << (Limit % kWordBits);
  LineEnds[last] = (LineEnds[last] & (stop - 1)) | stop;
}

}  // namespace

namespace country_file {

bool Refill() {
  // A CR that ended the last block has ended its line; an LF that starts
  // this block belongs to it.
  const bool after_cr = Limit > 0 && Block[Limit - 1] == kCr;
  Position = 0;
  Limit = 0;
  if (NoMoreBlocks) return false;
  Limit = ReadBlock(Input, Block, kBlockSize, kReadLocation);
  if (Limit == 0) NoMoreBlocks = true;
  // Nothing behind a Ctrl-Z is data, so the block is cut there once
  // instead of testing every line for it.
  if (const void* stop = std::memchr(Block, kCtrlZ, Limit)) {
    Limit = static_cast<std::size_t>(static_cast<const char*>(stop) - Block);
    NoMoreBlocks = true;
  }
  AddToDigest(Block, Limit);
  Block[Limit] = 0;
  MarkLineEnds();
  if (after_cr && Limit > 0 && Block[0] == kLf) Position = 1;
  return Limit > 0;
}

// Keeps the line's head and drops the rest without ever holding more
// than one line's worth. Kept out of line so that the common case stays
// short.
[[gnu::cold, gnu::noinline]] CountryLine ReadLineAcrossBlocks(std::size_t start) {
  std::size_t kept = std::min(Limit - start, kMaxLineLength);
  std::memcpy(Spill, Block + start, kept);
  Position = Limit;
  while (Refill()) {
    const std::size_t piece = FindLineEnd(0);
    const std::size_t take = std::min(piece, kMaxLineLength - kept);
    std::memcpy(Spill + kept, Block, take);
    kept += take;
    if (piece < Limit) {
      PassLineEnd(piece);
      break;
    }
    Position = Limit;
  }
  return {Spill, kept};
}

}  // namespace country_file

void OpenCountryFile() {
  Input = OpenForReading(CountryFileName.c_str(), "open CTY.DAT");
  Position = 0;
  Limit = 0;
  NoMoreBlocks = false;
  Bytes = 0;
  Words = 0;
  std::fill(std::begin(Lanes), std::end(Lanes), 0);
  Pending = 0;
}

ReadDigest CountryFileDigest() {
  std::uint64_t lanes[kLanes];
  std::copy(std::begin(Lanes), std::end(Lanes), lanes);
  if (Pending > 0) {
    // The byte count tells a short last word from one padded with zeros.
    char last[kWordBytes] = {};
    std::memcpy(last, PendingWord, Pending);
    lanes[Words % kLanes] = Mix(lanes[Words % kLanes], LoadWord(last));
  }
  std::uint64_t folded = 0;
  for (const std::uint64_t word : lanes) folded = Mix(folded, word);
  return {Bytes, folded};
}

CalendarDate CountryFileDate() { return FileDate(Input); }

void CloseCountryFile() { CloseFile(Input, "close CTY.DAT"); }
