// The target file "VEXA.NEW", written through one large buffer.
#ifndef CTYCONV_TARGET_TARGET_FILE_H_
#define CTYCONV_TARGET_TARGET_FILE_H_

#include <cstddef>
#include <string_view>

// The longest text a caller may put with one PutText or reserve with
// Reserve.
constexpr std::size_t kMaxPiece = 1024;

// What the buffer holds before it goes out with one write.
constexpr std::size_t kTargetBufferSize = std::size_t{256} << 10;

// Creates or empties "VEXA.NEW".
void CreateTargetFile();

void PutText(std::string_view text);

// Ends a line with CR LF, as every line of the target does.
void EndLine();

// For TargetWriter's inline Reserve; no one else calls it.
namespace target_file {

// Writes the buffer up to `end` and gives its start, where the next
// byte goes.
char* WriteOut(char* end);

}  // namespace target_file

// Puts lines into the target's buffer from a loop that holds the writer
// in a local: the fill then stays in a register, where as a module
// variable it would be stored and loaded again for every line. While a
// writer is out, nothing else writes to the target.
class TargetWriter {
 public:
  // Room for `size` (at most kMaxPiece) bytes; hand the end of what was
  // written to Commit.
  char* Reserve(std::size_t size) {
    if (static_cast<std::size_t>(end_ - next_) < size) [[unlikely]] {
      next_ = target_file::WriteOut(next_);
    }
    return next_;
  }

  void Commit(char* end) { next_ = end; }

 private:
  friend TargetWriter StartTargetLines();
  friend void EndTargetLines(TargetWriter writer);
  TargetWriter(char* next, char* end) : next_(next), end_(end) {}

  char* next_;
  char* end_;
};

// The buffer, handed to a writer from where it stands.
TargetWriter StartTargetLines();

// The buffer back from `writer`, as far as it has written.
void EndTargetLines(TargetWriter writer);

// Writes what is buffered.
void FlushTargetFile();

// Writes what is buffered and closes the file.
void CloseTargetFile();

#endif  // CTYCONV_TARGET_TARGET_FILE_H_
