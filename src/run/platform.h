// The operating system as the converter sees it: the console, files in
// the current folder, and the process. One implementation per platform
// (platform-posix.cc, platform-win32.cc); CMake links the right one.
//
// Every file routine that can fail ends the run through RunTimeError
// (failure.h) itself, so callers never see an error value.
#ifndef CTYCONV_RUN_PLATFORM_H_
#define CTYCONV_RUN_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// An open file: a descriptor on POSIX, a HANDLE on Windows.
using FileHandle = std::intptr_t;

struct CalendarDate {
  // Wider than the system's own year field, which counts from 1900.
  std::int64_t Year;
  int Month;
  int Day;
};

// Runs before anything else. Where descriptors can be closed at start,
// opens the closed standard ones on a null device, so that no file takes
// a console stream's place; and makes a write past a size limit or into a
// pipe without reader fail with its error instead of ending the process.
void SetUpProcess();

// The name under which `name` exists in the current folder as a regular
// file (or a link to one), or "" when there is none: a folder, FIFO,
// device or socket of that name counts as absent. Where the file system
// tells cases apart, a name differing only in letter case is accepted when
// the exact one is absent (the first such name in byte order).
std::string FindFile(const char* name);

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

// Transfers that run while the caller goes on with its work: at most one
// is in flight per file, and its buffer belongs to the system until it is
// finished. `location` names the transfer for the run-time error line. A
// failure is reported when the transfer is finished, never earlier, so a
// read that the run never finishes (its data no longer wanted) reports
// nothing; a platform without helpers may make a write, and report it,
// as it starts.
void StartRead(FileHandle file, char* buffer, std::size_t size, const char* location);

// The bytes the started read gave; 0 only at the end of the file.
std::size_t FinishRead(FileHandle file);

// All `size` bytes in one call; a call that moves fewer is the failure 101.
void StartWrite(FileHandle file, const char* data, std::size_t size, const char* location);

// Waits for the write in flight on `file`, if there is one.
void FinishWrite(FileHandle file);

// Finishes a write in flight and drops a read in flight first.
void CloseFile(FileHandle file, const char* location);

// Runs before a run-time error is shown: finishes every write in flight,
// so that a target holds all it was handed, and lets every read end.
void FinishTransfers();

// Jobs that run while the caller goes on with its work, each in a slot of
// its own: the platform runs ConvertJob(slot) (target/conversion_jobs.h)
// on a helper of its own, or in the caller as the job starts where it has
// none. JobHelpers() tells how many jobs are worth running at once: 0
// without helpers.
std::size_t JobHelpers();
void StartJob(std::size_t slot);

// Waits for the job in `slot`, if it runs.
void FinishJob(std::size_t slot);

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

[[noreturn]] void EndProcess(unsigned long status);

// The error code of the system call that failed last.
unsigned long LastErrorCode();

#endif  // CTYCONV_RUN_PLATFORM_H_
