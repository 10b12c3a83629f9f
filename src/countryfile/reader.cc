#include "countryfile/reader.h"

#include <algorithm>
#include <cstring>

std::string CountryFileName = "CTY.DAT";

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kCtrlZ = '\x1a';
constexpr std::size_t kBlockSize = kReadBlockSize;
constexpr const char* kReadLocation = "read CTY.DAT";

FileHandle Input;
char Block[kBlockSize];
std::size_t Position;        // next unread byte of Block
std::size_t Limit;           // end of the data in Block
bool NoMoreBlocks;           // end of file or a Ctrl-Z seen
bool LfMayFollow;            // the last line ended with a CR
char Spill[kMaxLineLength];  // a line that runs across a block boundary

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
  return Limit > 0;
}

bool HasData() { return Position < Limit || Refill(); }

// The LF of a CR LF pair may sit in the next block, so it is consumed
// lazily, before the next line is looked at.
void SkipPendingLf() {
  if (!LfMayFollow) return;
  LfMayFollow = false;
  if (HasData() && Block[Position] == kLf) ++Position;
}

const char* FindCr(std::size_t from) {
  return static_cast<const char*>(std::memchr(Block + from, kCr, Limit - from));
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
  SkipPendingLf();
  return !HasData();
}

CountryLine ReadCountryLine() {
  SkipPendingLf();
  HasData();
  const std::size_t start = Position;
  if (const char* cr = FindCr(start)) {
    const auto length = static_cast<std::size_t>(cr - (Block + start));
    Position = start + length + 1;
    LfMayFollow = true;
    return {Block + start, std::min(length, kMaxLineLength)};
  }
  // The line runs on into the next blocks: keep its head, drop the rest
  // without ever holding more than one line's worth.
  std::size_t kept = std::min(Limit - start, kMaxLineLength);
  std::memcpy(Spill, Block + start, kept);
  Position = Limit;
  while (Refill()) {
    const char* cr = FindCr(0);
    const std::size_t piece = cr != nullptr ? static_cast<std::size_t>(cr - Block) : Limit;
    const std::size_t take = std::min(piece, kMaxLineLength - kept);
    std::memcpy(Spill + kept, Block, take);
    kept += take;
    if (cr != nullptr) {
      Position = piece + 1;
      LfMayFollow = true;
      break;
    }
    Position = Limit;
  }
  return {Spill, kept};
}

CalendarDate CountryFileDate() { return FileDate(Input); }

void CloseCountryFile() { CloseFile(Input, "close CTY.DAT"); }
