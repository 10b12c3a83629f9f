#include "countryfile/reader.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "countryfile/block_sweep.h"

std::string CountryFileName = "CTY.DAT";

namespace {

// The check's two blocks; the conversion cuts the same bytes into
// segments, two more than it may hold: one for the segment being read and
// one for the next, asked for before the oldest held one is released.
constexpr std::size_t kBlockStride = kReadBlockSize + country_file::kWordBits;
constexpr std::size_t kSegmentBuffers = kSegmentsHeld + 2;
constexpr std::size_t kSegmentStride = kSegmentSize + country_file::kWordBits;
alignas(64) char Storage[std::max(2 * kBlockStride, kSegmentBuffers* kSegmentStride)];

}  // namespace

namespace country_file {

char* Block = Storage;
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
char* Incoming = Storage + kBlockStride;  // the block being read into
bool ReadAhead;                           // a read into Incoming is in flight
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

// The `size` bytes just read at `block`, cut at a Ctrl-Z, with their
// line ends marked and mixed into the digest; gives the size of the data.
std::size_t TakeBlock(char* block, std::size_t size, std::uint64_t* line_ends) {
  // Nothing behind a Ctrl-Z is data, so the block is cut there once
  // instead of testing every line for it. The sweep mixes whole groups
  // into the digest only while its words fall to the lanes in turn from
  // lane 0; what it leaves goes the general way.
  const bool in_step = Pending == 0 && Words % kLanes == 0;
  const SweptBlock swept = SweepBlock(block, size, line_ends, in_step ? Lanes : nullptr);
  if (swept.Cut < size) {
    size = swept.Cut;
    NoMoreBlocks = true;
  }
  Bytes += swept.Digested;
  Words += swept.Digested / kWordBytes;
  AddToDigest(block + swept.Digested, size - swept.Digested);
  block[size] = 0;
  // Bytes behind the data are left over from an earlier block.
  const std::size_t last = size / kWordBits;
  const std::uint64_t stop = std::uint64_t{1} << (size % kWordBits);
  line_ends[last] = (line_ends[last] & (stop - 1)) | stop;
  return size;
}

// The conversion's segments: each buffer is free, being read into, or
// held, and the held ones are released in the order they were handed out.
constexpr std::size_t kNoBuffer = kSegmentBuffers;
std::uint64_t SegmentLineEnds[kSegmentBuffers][kSegmentSize / kWordBits + 1];
char SegmentSpill[kSegmentBuffers][kMaxLineLength + kLineSlack];
CountrySegment Segments[kSegmentBuffers];
bool Busy[kSegmentBuffers];
std::size_t HeldOrder[kSegmentBuffers];
std::size_t HeldFirst;
std::size_t HeldCount;
std::size_t Reading = kNoBuffer;
// The head of a line that runs on past the segments cut so far.
char RunningLine[kMaxLineLength];
std::size_t RunningKept;
bool LineRunning;
bool LastByteCr;  // the last segment's data ended with a CR

char* SegmentData(std::size_t buffer) { return Storage + buffer * kSegmentStride; }

std::size_t FreeBuffer() {
  for (std::size_t buffer = 0; buffer < kSegmentBuffers; ++buffer) {
    if (!Busy[buffer]) {
      Busy[buffer] = true;
      return buffer;
    }
  }
  // Holding more than allowed is a fault of the caller.
  std::abort();
}

void StartSegmentRead() {
  Reading = FreeBuffer();
  StartRead(Input, SegmentData(Reading), kSegmentSize, kReadLocation);
}

const CountrySegment* Hold(std::size_t buffer) {
  HeldOrder[(HeldFirst + HeldCount++) % kSegmentBuffers] = buffer;
  return &Segments[buffer];
}

void KeepOfRunningLine(const char* from, std::size_t size) {
  const std::size_t take = std::min(size, kMaxLineLength - RunningKept);
  std::memcpy(RunningLine + RunningKept, from, take);
  RunningKept += take;
}

CountryLine EndRunningLine(std::size_t buffer) {
  LineRunning = false;
  std::memcpy(SegmentSpill[buffer], RunningLine, RunningKept);
  return {SegmentSpill[buffer], RunningKept};
}

// The segment of the `size` bytes of data in `buffer`, or nullptr when it
// has no line of its own: all of it belongs to a line that runs on.
const CountrySegment* CutSegment(std::size_t buffer, std::size_t size) {
  const char* data = SegmentData(buffer);
  const std::uint64_t* line_ends = SegmentLineEnds[buffer];
  CountrySegment& segment = Segments[buffer];
  segment = {data, line_ends, {}, 0, 0};
  // An LF right after a CR that ended the last segment belongs to it.
  std::size_t start = LastByteCr && size > 0 && data[0] == kLf ? 1 : 0;
  if (size > 0) LastByteCr = data[size - 1] == kCr;
  if (LineRunning) {
    const std::size_t end = FindLineEndIn(line_ends, 0);
    KeepOfRunningLine(data, end);
    if (end == size) return nullptr;
    segment.Leading = EndRunningLine(buffer);
    start = LineAfterIn(data, end);
  }
  // The last line end, looked for from the end of the data down.
  std::size_t word = size / kWordBits;
  std::uint64_t bits = line_ends[word] & ((std::uint64_t{1} << (size % kWordBits)) - 1);
  while (bits == 0 && word > start / kWordBits) bits = line_ends[--word];
  std::size_t end = start;
  if (bits != 0)
    end = std::max(start, word * kWordBits + (kWordBits - 1) - std::countl_zero(bits) + 1);
  segment.Start = start;
  segment.End = end;
  if (end < size) {
    LineRunning = true;
    RunningKept = 0;
    KeepOfRunningLine(data + end, size - end);
  }
  if (segment.Leading.data() == nullptr && start == end) return nullptr;
  return Hold(buffer);
}

}  // namespace

const CountrySegment* NextCountrySegment() {
  while (!NoMoreBlocks) {
    if (Reading == kNoBuffer) StartSegmentRead();
    const std::size_t buffer = Reading;
    const std::size_t size = FinishRead(Input);
    Reading = kNoBuffer;
    if (size == 0) {
      NoMoreBlocks = true;
      Busy[buffer] = false;
      break;
    }
    StartSegmentRead();
    const std::size_t data_size = TakeBlock(SegmentData(buffer), size, SegmentLineEnds[buffer]);
    if (const CountrySegment* segment = CutSegment(buffer, data_size)) return segment;
    Busy[buffer] = false;
  }
  // A line without a line end ends with the data.
  if (!LineRunning) return nullptr;
  const std::size_t buffer = FreeBuffer();
  Segments[buffer] = {SegmentData(buffer), SegmentLineEnds[buffer], EndRunningLine(buffer), 0, 0};
  return Hold(buffer);
}

void ReleaseCountrySegment() {
  Busy[HeldOrder[HeldFirst]] = false;
  HeldFirst = (HeldFirst + 1) % kSegmentBuffers;
  --HeldCount;
}

namespace country_file {

bool Refill() {
  // A CR that ended the last block has ended its line; an LF that starts
  // this block belongs to it.
  const bool after_cr = Limit > 0 && Block[Limit - 1] == kCr;
  Position = 0;
  Limit = 0;
  if (NoMoreBlocks) return false;
  if (!ReadAhead) StartRead(Input, Incoming, kBlockSize, kReadLocation);
  Limit = FinishRead(Input);
  std::swap(Block, Incoming);
  ReadAhead = Limit > 0;
  if (ReadAhead) {
    StartRead(Input, Incoming, kBlockSize, kReadLocation);
  } else {
    NoMoreBlocks = true;
  }
  Limit = TakeBlock(Block, Limit, LineEnds);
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
  // The first read starts with the first block or segment asked for.
  ReadAhead = false;
  Position = 0;
  Limit = 0;
  NoMoreBlocks = false;
  std::fill(std::begin(Busy), std::end(Busy), false);
  HeldFirst = 0;
  HeldCount = 0;
  Reading = kNoBuffer;
  LineRunning = false;
  LastByteCr = false;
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
