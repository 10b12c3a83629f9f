#include "countryfile/reader.h"

#include <algorithm>
#include <cstring>

#include "kernels/kernels.h"

std::string CountryFileName = "CTY.DAT";

using namespace country_file;

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

// Slack behind the data for whole 64-byte sweeps and the loads of the
// kernels past a line's end.
alignas(64) char Block[kReadBlockSize + kWordBits + kLineSlack];
// One bit per byte of Block, set at every CR and LF and at the data's
// end, so that finding a line end is a bit search that always stops
// inside the data; and a word to spare for FindLineEnd's read ahead.
std::uint64_t LineEnds[kReadBlockSize / kWordBits + 2];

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

BlockBounds NextBlock(std::size_t limit) {
  // A CR that ended the last block has ended its line; an LF that starts
  // this block belongs to it.
  const bool after_cr = limit > 0 && Block[limit - 1] == kCr;
  if (NoMoreBlocks) return {0, 0};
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
  return {after_cr && size > 0 && Block[0] == kLf ? std::size_t{1} : std::size_t{0}, size};
}

// Keeps the line's head and drops the rest without ever holding more
// than one line's worth. Kept out of line so that the common case stays
// short.
[[gnu::cold, gnu::noinline]] LineAcrossBlocks ReadLineAcrossBlocks(std::size_t start,
                                                                   std::size_t limit) {
  constexpr std::size_t kHeld = kMaxLineLength + 1;
  std::size_t kept = std::min(limit - start, kHeld);
  std::memcpy(Spill, Block + start, kept);
  BlockBounds bounds{limit, limit};
  while ((bounds = NextBlock(bounds.Limit)).Limit > 0) {
    const std::size_t piece = FindLineEnd(LineEnds, 0);
    const std::size_t take = std::min(piece, kHeld - kept);
    std::memcpy(Spill + kept, Block, take);
    kept += take;
    if (piece < bounds.Limit) {
      bounds.Position = LineAfter(Block, piece);
      break;
    }
    bounds.Position = bounds.Limit;
  }
  return {{Spill, kept}, bounds};
}

}  // namespace country_file

CountryFileReader OpenCountryFile() {
  Input = OpenForReading(CountryFileName.c_str(), "open CTY.DAT");
  NoMoreBlocks = false;
  Bytes = 0;
  std::fill(std::begin(Lanes), std::end(Lanes), 0);
  TailSize = 0;
  return {Block, LineEnds};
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
