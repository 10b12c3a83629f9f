#include "countryfile/reader.h"

#include <algorithm>
#include <cstring>

#include "kernels/kernels.h"

std::string CountryFileName = "CTY.DAT";

namespace country_file {

// Slack behind the data for whole 64-byte sweeps and the loads of the
// kernels past a line's end.
alignas(64) char Storage[kReadBlockSize + kWordBits + kLineSlack];
char* Block = Storage;
std::uint64_t LineEnds[kReadBlockSize / kWordBits + 1];
std::size_t Position;
std::size_t Limit;

}  // namespace country_file

using namespace country_file;

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

FileHandle Input;
bool NoMoreBlocks;  // end of file or a Ctrl-Z seen
// A line that runs across a block boundary: its kept text, and one more
// character when it has more.
char Spill[kMaxLineLength + 1 + kLineSlack];

// The digest of the pass: every block but the last is whole groups,
// which the sweep mixes in; the last block's tail waits here.
std::uint64_t Bytes;
DigestWord Lanes[kDigestLanes];
char Tail[kSweepGroup];
std::size_t TailSize;

}  // namespace

namespace country_file {

bool Refill() {
  // A CR that ended the last block has ended its line; an LF that starts
  // this block belongs to it.
  const bool after_cr = Limit > 0 && Block[Limit - 1] == kCr;
  Position = 0;
  Limit = 0;
  if (NoMoreBlocks) return false;
  std::size_t size = ReadBlock(Input, Block, kReadBlockSize, "read CTY.DAT");
  if (size < kReadBlockSize) NoMoreBlocks = true;
  // Nothing behind a Ctrl-Z is data, so the block is cut there once
  // instead of testing every line for it.
  const SweptBlock swept = Kernels().SweepBlock(Block, size, LineEnds, Lanes);
  if (swept.Cut < size) {
    size = swept.Cut;
    NoMoreBlocks = true;
  }
  Bytes += size;
  TailSize = size - swept.Digested;
  std::memcpy(Tail, Block + swept.Digested, TailSize);
  Block[size] = 0;
  // Bytes behind the data are left over from an earlier block.
  const std::size_t last = size / kWordBits;
  const std::uint64_t stop = std::uint64_t{1} << (size % kWordBits);
  LineEnds[last] = (LineEnds[last] & (stop - 1)) | stop;
  Limit = size;
  if (after_cr && Limit > 0 && Block[0] == kLf) Position = 1;
  return Limit > 0;
}

// Keeps the line's head and drops the rest without ever holding more
// than one line's worth. Kept out of line so that the common case stays
// short.
[[gnu::cold, gnu::noinline]] CountryLine ReadLineAcrossBlocks(std::size_t start) {
  constexpr std::size_t kHeld = kMaxLineLength + 1;
  std::size_t kept = std::min(Limit - start, kHeld);
  std::memcpy(Spill, Block + start, kept);
  Position = Limit;
  while (Refill()) {
    const std::size_t piece = FindLineEnd(0);
    const std::size_t take = std::min(piece, kHeld - kept);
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
  std::fill(std::begin(Lanes), std::end(Lanes), 0);
  TailSize = 0;
}

ReadDigest CountryFileDigest() {
  // The tail starts a group, so its words go to the lanes from lane 0; a
  // short last word is padded with zeros, and the byte count tells it
  // from one that ends in zeros.
  DigestWord lanes[kDigestLanes];
  std::copy(std::begin(Lanes), std::end(Lanes), lanes);
  char group[kSweepGroup + kDigestWordBytes] = {};
  std::memcpy(group, Tail, TailSize);
  for (std::size_t i = 0; i * kDigestWordBytes < TailSize; ++i) {
    lanes[i] = DigestMix(lanes[i], LoadWord(group + i * kDigestWordBytes));
  }
  return {Bytes, FoldDigestLanes(lanes)};
}

CalendarDate CountryFileDate() { return FileDate(Input); }

void CloseCountryFile() { CloseFile(Input, "close CTY.DAT"); }
