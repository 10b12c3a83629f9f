// The target file "VEXA.NEW", written through two large buffers in turn:
// one is filled while the other is being written.
#ifndef CTYCONV_TARGET_TARGET_FILE_H_
#define CTYCONV_TARGET_TARGET_FILE_H_

#include <cstddef>
#include <string_view>

// The longest text a caller may put with one PutText or reserve with
// Reserve.
constexpr std::size_t kMaxPiece = 1024;

// Creates or empties "VEXA.NEW".
void CreateTargetFile();

void PutText(std::string_view text);

// PutText for any number of bytes.
void PutBytes(const char* data, std::size_t size);

// Writes what is buffered, then the `size` bytes at `data` as they stand,
// without a copy: they must stay untouched until the next write of the
// target has started, by WriteThrough, a flush of the buffer or
// CloseTargetFile.
void WriteThrough(const char* data, std::size_t size);

// Ends a line with CR LF, as every line of the target does.
void EndLine();

// The buffer, here only for Reserve and Commit: they run for every line
// written, and as calls they cost as much as their work.
namespace target_file {

constexpr std::size_t kBufferSize = std::size_t{512} << 10;

extern char* Buffer;  // the one being filled
extern std::size_t Used;

// Starts writing what is buffered and goes on in the other buffer, once
// that one's own write is done. What is still in flight is finished by
// CloseTargetFile, or by RunTimeError before it reports anything.
void Flush();

}  // namespace target_file

// Room for `size` (at most kMaxPiece) bytes; hand the end of what was
// written to Commit.
inline char* Reserve(std::size_t size) {
  using namespace target_file;
  if (kBufferSize - Used < size) Flush();
  return Buffer + Used;
}

inline void Commit(char* end) {
  target_file::Used = static_cast<std::size_t>(end - target_file::Buffer);
}

// Writes what is buffered and closes the file.
void CloseTargetFile();

#endif  // CTYCONV_TARGET_TARGET_FILE_H_
