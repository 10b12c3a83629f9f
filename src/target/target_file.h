// The target file "VEXA.NEW", written through one large buffer and
// direct, checked write calls.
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

// Room for `size` (at most kMaxPiece) bytes; hand the end of what was
// written to Commit.
char* Reserve(std::size_t size);
void Commit(char* end);

// Writes what is buffered and closes the file.
void CloseTargetFile();

#endif  // CTYCONV_TARGET_TARGET_FILE_H_
