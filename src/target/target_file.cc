/*
 * Gathers the target's text in one buffer and passes it on in blocks: Reserve flushes when a piece
 * would not fit, and Commit moves the fill mark.
 */
#include "target/target_file.h"

#include <cstring>

#include "platform/platform.h"

namespace {

FileHandle Target;

}  // namespace

namespace target_file {

char Buffer[kBufferSize];
std::size_t Used;

void Flush() {
  WriteBlock(Target, Buffer, Used, "write VEXA.NEW");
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

void EndLine() { PutText("\r\n"); }

void CloseTargetFile() {
  // Without this the last, partly filled buffer would never reach the file.
  Flush();
  CloseFile(Target, "close VEXA.NEW");
}
