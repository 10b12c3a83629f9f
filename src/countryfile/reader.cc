#include "countryfile/reader.h"

#include <bit>
#include <cstring>
#include <utility>

#include "countryfile/block_sweep.h"

std::string CountryFileName = "CTY.DAT";

namespace {

alignas(64) char Blocks[2][kReadBlockSize + country_file::kWordBits];

}  // namespace

namespace country_file {

char* Block = Blocks[0];
std::uint64_t LineEnds[kReadBlockSize / kWordBits + 1];
std::size_t Position;
std::size_t Limit;

}  // namespace country_file

using namespace country_file;

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr std::size_t kBlockSize = kReadBlockSize;
constexpr const char* kReadLocation = "read CTY.DAT";

FileHandle Input;
char* Incoming = Blocks[1];               // the block being read into
bool NoMoreBlocks;                        // end of file or a Ctrl-Z seen
char Spill[kMaxLineLength + kLineSlack];  // a line that runs across a block boundary

// The running digest of the pass: whole 4-byte words of the data in the
// order they come, whatever the size of each read, dealt in turn to the
// lanes; the bytes of a word not yet complete wait for the next read.
constexpr std::size_t kWordBytes = kDigestWordBytes;
constexpr std::size_t kLanes = kDigestLanes;
std::uint64_t Bytes;
std::uint64_t Words;
DigestWord Lanes[kLanes];
char PendingWord[kWordBytes];
std::size_t Pending;

void MixWord(DigestWord word) {
  DigestWord& lane = Lanes[Words++ % kLanes];
  lane = DigestMix(lane, word);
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
  DigestWord lanes[kLanes];
  std::copy(std::begin(Lanes), std::end(Lanes), lanes);
  const std::size_t start = at;
  for (; at + kLanes * kWordBytes <= size; at += kLanes * kWordBytes) {
    for (std::size_t i = 0; i < kLanes; ++i)
      lanes[i] = DigestMix(lanes[i], LoadWord(data + at + i * kWordBytes));
  }
  std::copy(std::begin(lanes), std::end(lanes), Lanes);
  Words += (at - start) / kWordBytes;
  for (; at + kWordBytes <= size; at += kWordBytes) MixWord(LoadWord(data + at));
  Pending = size - at;
  std::memcpy(PendingWord, data + at, Pending);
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
  Limit = FinishRead(Input);
  std::swap(Block, Incoming);
  if (Limit == 0) {
    NoMoreBlocks = true;
  } else {
    StartRead(Input, Incoming, kBlockSize, kReadLocation);
  }
  // Nothing behind a Ctrl-Z is data, so the block is cut there once
  // instead of testing every line for it. The sweep mixes whole groups
  // into the digest only while its words fall to the lanes in turn from
  // lane 0; what it leaves goes the general way.
  const bool in_step = Pending == 0 && Words % kLanes == 0;
  const SweptBlock swept = SweepBlock(Block, Limit, LineEnds, in_step ? Lanes : nullptr);
  if (swept.Cut < Limit) {
    Limit = swept.Cut;
    NoMoreBlocks = true;
  }
  Bytes += swept.Digested;
  Words += swept.Digested / kWordBytes;
  AddToDigest(Block + swept.Digested, Limit - swept.Digested);
  Block[Limit] = 0;
  // Bytes behind the data are left over from an earlier block.
  const std::size_t last = Limit / kWordBits;
  const std::uint64_t stop = std::uint64_t{1} << (Limit % kWordBits);
  LineEnds[last] = (LineEnds[last] & (stop - 1)) | stop;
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
  StartRead(Input, Incoming, kBlockSize, kReadLocation);
  Position = 0;
  Limit = 0;
  NoMoreBlocks = false;
  Bytes = 0;
  Words = 0;
  std::fill(std::begin(Lanes), std::end(Lanes), 0);
  Pending = 0;
}

ReadDigest CountryFileDigest() {
  DigestWord lanes[kLanes];
  std::copy(std::begin(Lanes), std::end(Lanes), lanes);
  if (Pending > 0) {
    // The byte count tells a short last word from one padded with zeros.
    char last[kWordBytes] = {};
    std::memcpy(last, PendingWord, Pending);
    lanes[Words % kLanes] = DigestMix(lanes[Words % kLanes], LoadWord(last));
  }
  return {Bytes, FoldDigestLanes(lanes)};
}

CalendarDate CountryFileDate() { return FileDate(Input); }

void CloseCountryFile() { CloseFile(Input, "close CTY.DAT"); }
