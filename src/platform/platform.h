// The operating system as the converter sees it: the console, files in
// the current folder, and the process. One implementation per platform
// (platform-posix.cc, platform-win32.cc, platform-web.cc); CMake links the
// right one. Nothing here calls the code above it.
//
// Every file routine that can fail ends the run through RunTimeError
// itself, so callers never see an error value.
#ifndef CTYCONV_PLATFORM_PLATFORM_H_
#define CTYCONV_PLATFORM_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An open file: a descriptor on POSIX, a HANDLE on Windows.
using FileHandle = std::intptr_t;

struct CalendarDate {
  // Wider than the system's own year field, which counts from 1900.
  std::int64_t Year;
  int Month;
  int Day;
};

// A write that moved fewer bytes than asked and then nothing more: a full
// disk, a quota or a file-size limit.
constexpr unsigned long kShortWrite = 101;

// The country file changed while the run read it: the bytes converted are
// not the bytes checked.
constexpr unsigned long kInputChanged = 100;

// Shows "Runtime error NNN at <location>." after all console output so
// far and ends the process with `code` as its status. Nothing is closed
// or removed first: a partial target stays as written.
//
// In a console window of the run's own it then waits as HoldOwnWindow
// does, so that the line can be read before the window closes.
[[noreturn]] void RunTimeError(unsigned long code, const char* location);

// Runs before anything else. Where descriptors can be closed at start,
// opens the closed standard ones on a null device, so that no file takes
// a console stream's place; and makes a write past a size limit or into a
// pipe without reader fail with its error instead of ending the process.
void SetUpProcess();

// Whether the console window was opened for this run alone, as when the
// program is double-clicked in Explorer, and standard input and output
// are that window: then the window closes as soon as the process ends.
// Never so on POSIX or on the page.
bool RunsInOwnConsoleWindow();

// In a console window of the run's own, shows "Press Enter to close this
// window." and waits for a line or the end of input; elsewhere does
// nothing.
void HoldOwnWindow();

// The name under which `name` exists in the current folder as a regular
// file (or a link to one), or "" when there is none: a folder, FIFO,
// device or socket of that name counts as absent. Where the file system
// tells cases apart, a name differing only in letter case is accepted when
// the exact one is absent (the first such name in byte order).
std::string FindFile(const char* name);

// The names of the regular files (or links to one) in the current
// folder, in no particular order; none when it cannot be read, since
// this only helps to say what is there.
std::vector<std::string> RegularFileNames();

// `location` names the operation for the run-time error line.
//
// Opens without waiting for a writer; a file that is no longer a regular
// one by then is the failure 100, since it changed since it was found.
FileHandle OpenForReading(const char* name, const char* location);

// Creates or empties `name` without ever waiting for a reader, and only
// once this run alone holds it: a second run writing the same file at the
// same time fails before emptying it, as does a name that is the file
// last opened for reading (the input reached through a link), which is
// never written.
FileHandle CreateForWriting(const char* name, const char* location);

// Reads until `size` bytes are in or the file has ended, however few
// bytes each system call gives; fewer than `size` only at the end.
std::size_t ReadBlock(FileHandle file, char* buffer, std::size_t size, const char* location);

// Writes all `size` bytes, going on after a call that moves fewer. A call
// that moves none, or fails for want of room, is the failure 101.
void WriteBlock(FileHandle file, const char* data, std::size_t size, const char* location);

void CloseFile(FileHandle file, const char* location);

// The local date of the file's last modification; 0.0.1980 when the
// system cannot tell.
CalendarDate FileDate(FileHandle file);

// Clears the screen and homes the cursor, but only on a real console:
// redirected output stays plain text.
void ClearConsole();

// One console line on standard output.
void ShowLine(std::string_view text);

// One line on standard error, after every console line shown so far.
void ShowErrorLine(std::string_view text);

// A question on standard output, with no line end, so that the answer is
// typed behind it.
void ShowPrompt(std::string_view text);

// One line typed on the console, without its line end; nothing at the end
// of input or when the console cannot be read.
std::optional<std::string> ReadConsoleAnswer();

// The usage's last line: where this system's build keeps its manual.
std::string_view ManualLine();

[[noreturn]] void EndProcess(unsigned long status);

// The error code of the system call that failed last.
unsigned long LastErrorCode();

#endif  // CTYCONV_PLATFORM_PLATFORM_H_
