#include "target/target_file.h"

#include <cstring>

#include "run/platform.h"

namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 20;
constexpr const char* kWriteLocation = "write VEXA.NEW";

FileHandle Target;
char Buffer[kBufferSize];
std::size_t Used;

void Flush() {
  if (Used > 0) WriteBlock(Target, Buffer, Used, kWriteLocation);
  Used = 0;
}

}  // namespace

void CreateTargetFile() {
  Target = CreateForWriting("VEXA.NEW", "create VEXA.NEW");
  Used = 0;
}

char* Reserve(std::size_t size) {
  if (kBufferSize - Used < size) Flush();
  return Buffer + Used;
}

void Commit(char* end) { Used = static_cast<std::size_t>(end - Buffer); }

void PutText(std::string_view text) {
  char* out = Reserve(text.size());
  std::memcpy(out, text.data(), text.size());
  Commit(out + text.size());
}

void EndLine() { PutText("\r\n"); }

void CloseTargetFile() {
  Flush();
  CloseFile(Target, "close VEXA.NEW");
}
