// The target file "VEXA.NEW", written through one large buffer.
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

// Ends a line with CR LF, as every line of the target does.
void EndLine();

// The buffer, here only for Reserve and Commit: they run for every line
// written, and as calls they cost as much as their work.
namespace target_file {

constexpr std::size_t kBufferSize = std::size_t{256} << 10;

extern char Buffer[kBufferSize];
extern std::size_t Used;

// Writes what is buffered.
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
