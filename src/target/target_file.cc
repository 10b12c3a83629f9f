#include "target/target_file.h"

#include <algorithm>
#include <cstring>

#include "run/platform.h"

namespace {

constexpr const char* kWriteLocation = "write VEXA.NEW";

FileHandle Target;
char Buffers[2][target_file::kBufferSize];

}  // namespace

namespace target_file {

char* Buffer = Buffers[0];
std::size_t Used;

void Flush() {
  if (Used == 0) return;
  // One write in flight at a time, and the other buffer is needed next.
  FinishWrite(Target);
  StartWrite(Target, Buffer, Used, kWriteLocation);
  Buffer = Buffer == Buffers[0] ? Buffers[1] : Buffers[0];
  Used = 0;
}

}  // namespace target_file

using namespace target_file;

void CreateTargetFile() {
  Target = CreateForWriting("VEXA.NEW", "create VEXA.NEW");
  Used = 0;
}

void PutText(std::string_view text) {
  char* out = Reserve(text.size());
  std::memcpy(out, text.data(), text.size());
  Commit(out + text.size());
}

void PutBytes(const char* data, std::size_t size) {
  while (size > 0) {
    if (Used == kBufferSize) Flush();
    const std::size_t piece = std::min(size, kBufferSize - Used);
    std::memcpy(Buffer + Used, data, piece);
    Used += piece;
    data += piece;
    size -= piece;
  }
}

void WriteThrough(const char* data, std::size_t size) {
  Flush();
  if (size == 0) return;
  FinishWrite(Target);
  StartWrite(Target, data, size, kWriteLocation);
}

void EndLine() { PutText("\r\n"); }

void CloseTargetFile() {
  Flush();
  CloseFile(Target, "close VEXA.NEW");
}
