#include "countryfile/reader.h"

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

// The CR bits of the 64 bytes at `group`.
std::uint64_t CrBits(const char* group) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(kCr);
  std::uint64_t bits = 0;
  for (unsigned i = 0; i < kWordBits; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group + i));
    bits |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)))}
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

}  // namespace country_file

void OpenCountryFile() {
  Input = OpenForReading(CountryFileName.c_str(), "open CTY.DAT");
  Position = 0;
  Limit = 0;
  NoMoreBlocks = false;
}

CalendarDate CountryFileDate() { return FileDate(Input); }

void CloseCountryFile() { CloseFile(Input, "close CTY.DAT"); }
