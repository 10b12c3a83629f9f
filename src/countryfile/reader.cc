#include "countryfile/reader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

std::string CountryFileName = "CTY.DAT";

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kCtrlZ = '\x1a';
constexpr std::size_t kBlockSize = kReadBlockSize;
constexpr std::size_t kWordBits = 64;
constexpr const char* kReadLocation = "read CTY.DAT";

FileHandle Input;
// The slack lets the CR scan read whole 64-byte groups at the end.
char Block[kBlockSize + kWordBits];
// One bit per byte of Block, set at every CR and at Limit, so finding a
// line end is a bit search that always stops inside the data.
std::uint64_t LineEnds[kBlockSize / kWordBits + 1];
std::size_t Position;        // next unread byte of Block
std::size_t Limit;           // end of the data in Block
bool NoMoreBlocks;           // end of file or a Ctrl-Z seen
bool LfMayFollow;            // the last line's CR was the block's last byte
char Spill[kMaxLineLength];  // a line that runs across a block boundary

// The CR bits of the 64 bytes at `group`.
std::uint64_t CrBits(const char* group) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(kCr);
  std::uint64_t bits = 0;
  for (unsigned i = 0; i < kWordBits; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group + i));
    bits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)))}
            << i;
  }
  return bits;
#else
  std::uint64_t bits = 0;
  for (unsigned i = 0; i < kWordBits; ++i) bits |= std::uint64_t{group[i] == kCr} << i;
  return bits;
#endif
}

void MarkLineEnds() {
  const std::size_t words = Limit / kWordBits + 1;
  for (std::size_t w = 0; w < words; ++w) LineEnds[w] = CrBits(Block + w * kWordBits);
  // Bytes behind the data are left over from an earlier block.
  const std::size_t last = Limit / kWordBits;
  const std::uint64_t stop = std::uint64_t{1} << (Limit % kWordBits);
  LineEnds[last] = (LineEnds[last] & (stop - 1)) | stop;
}

// Loads the next block; false when the data has ended.
bool Refill() {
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
  MarkLineEnds();
  return Limit > 0;
}

bool HasData() { return Position < Limit || Refill(); }

// The LF of a CR LF pair may sit in the next block; it is consumed
// before the next line is looked at.
void SkipPendingLf() {
  LfMayFollow = false;
  if (HasData() && Block[Position] == kLf) ++Position;
}

// The first CR at or after `from`, or Limit when the block has none.
std::size_t FindCr(std::size_t from) {
  std::size_t word = from / kWordBits;
  std::uint64_t bits = LineEnds[word] >> (from % kWordBits) << (from % kWordBits);
  while (bits == 0) bits = LineEnds[++word];
  return word * kWordBits + static_cast<std::size_t>(std::countr_zero(bits));
}

// Moves past the CR at `cr` and the LF behind it.
void PassLineEnd(std::size_t cr) {
  Position = cr + 1;
  if (Position == Limit) {
    LfMayFollow = true;
  } else if (Block[Position] == kLf) {
    ++Position;
  }
}

// The line from `start` runs on into the next blocks: keeps its head and
// drops the rest without ever holding more than one line's worth. Kept out
// of line so that the common case stays a short function.
[[gnu::cold, gnu::noinline]] CountryLine ReadLineAcrossBlocks(std::size_t start) {
  std::size_t kept = std::min(Limit - start, kMaxLineLength);
  std::memcpy(Spill, Block + start, kept);
  Position = Limit;
  while (Refill()) {
    const std::size_t piece = FindCr(0);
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

}  // namespace

void OpenCountryFile() {
  Input = OpenForReading(CountryFileName.c_str(), "open CTY.DAT");
  Position = 0;
  Limit = 0;
  NoMoreBlocks = false;
  LfMayFollow = false;
}

bool AtEnd() {
  if (LfMayFollow) SkipPendingLf();
  return !HasData();
}

CountryLine ReadCountryLine() {
  if (LfMayFollow) SkipPendingLf();
  HasData();
  const std::size_t start = Position;
  const std::size_t cr = FindCr(start);
  if (cr == Limit) return ReadLineAcrossBlocks(start);
  PassLineEnd(cr);
  return {Block + start, std::min(cr - start, kMaxLineLength)};
}

CalendarDate CountryFileDate() { return FileDate(Input); }

void CloseCountryFile() { CloseFile(Input, "close CTY.DAT"); }
