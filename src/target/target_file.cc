/*
 * Gathers text in one static buffer that goes out when a piece no longer fits, on flush or on
 * close. CreateTargetFile comes first. Used and a writer hand the fill position back and forth.
 */
#include "target/target_file.h"

#include <cstring>

#include "platform/platform.h"

namespace {

FileHandle Target;
char Buffer[kTargetBufferSize];
std::size_t Used;  // while no writer is out

}  // namespace

// Leaves Used stale; EndTargetLines or FlushTargetFile must set it afterwards.
char* target_file::WriteOut(char* end) {
  WriteBlock(Target, Buffer, static_cast<std::size_t>(end - Buffer), "write VEXA.NEW");
  return Buffer;
}

void CreateTargetFile() {
  Target = CreateForWriting("VEXA.NEW", "create VEXA.NEW");
  Used = 0;
}

TargetWriter StartTargetLines() { return {Buffer + Used, Buffer + kTargetBufferSize}; }

void EndTargetLines(TargetWriter writer) { Used = static_cast<std::size_t>(writer.next_ - Buffer); }

void PutText(std::string_view text) {
  TargetWriter writer = StartTargetLines();
  // With 262000 bytes used, 200 more exceed the 144 left, so Used ends at 200.
  char* out = writer.Reserve(text.size());
  std::memcpy(out, text.data(), text.size());
  writer.Commit(out + text.size());
  EndTargetLines(writer);
}

void EndLine() { PutText("\r\n"); }

void FlushTargetFile() {
  target_file::WriteOut(Buffer + Used);
  Used = 0;
}

void CloseTargetFile() {
  FlushTargetFile();
  CloseFile(Target, "close VEXA.NEW");
}
