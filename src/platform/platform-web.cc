// The platform layer of the page: the run is a Web Worker, the country
// file is the File the user chose, VEXA.NEW is handed to the page block by
// block, and the console is the page's text box. The JavaScript half is
// platform-web.js; each run gets a fresh worker, as a process would.
#include <cstdint>

#include "platform/platform.h"

extern "C" {
// All of these are in platform-web.js.
int PageInputChosen();
void PageOpenInput();
// Bytes copied into `buffer`, or minus an error code.
int PageReadInput(double offset, char* buffer, std::size_t size);
// Year, month, day into `date`; false when the browser cannot tell.
bool PageInputDate(int* date);
void PageCreateTarget();
void PageWriteTarget(const char* data, std::size_t size);
void PageCloseTarget();
void PageClearConsole();
void PageShowLine(const char* text, std::size_t size, bool error);
[[noreturn]] void PageEndRun(unsigned long status);
}

namespace {

// The chosen file is the one input; every other name is the target.
constexpr FileHandle kInput = 1;
constexpr FileHandle kTarget = 2;

// ENOENT, as a POSIX system would say when there is no file to open.
constexpr unsigned long kNoSuchFile = 2;

std::uint64_t InputPosition;
unsigned long LastError;

}  // namespace

// A worker has no descriptors to open and no signals to ignore.
void SetUpProcess() {}

// The page's text box stays when the run ends, and the page asks nothing.
bool RunsInOwnConsoleWindow() { return false; }

std::optional<std::string> ReadConsoleAnswer() { return std::nullopt; }

// The page takes no arguments, so never shows the usage.
std::string_view ManualLine() { return "More in man ctyconv."; }

// The page has one file, whatever its name on the user's disk.
std::string FindFile(const char* name) { return PageInputChosen() ? name : ""; }

// Only the chosen file is there, and it is the input.
std::vector<std::string> RegularFileNames() { return {}; }

FileHandle OpenForReading(const char* /*name*/, const char* location) {
  if (!PageInputChosen()) {
    LastError = kNoSuchFile;
    RunTimeError(LastError, location);
  }
  PageOpenInput();
  InputPosition = 0;
  return kInput;
}

FileHandle CreateForWriting(const char* /*name*/, const char* /*location*/) {
  PageCreateTarget();
  return kTarget;
}

// The page's reads are synchronous (FileReaderSync in the worker) and
// give what is asked up to the file's end.
std::size_t ReadBlock(FileHandle /*file*/, char* buffer, std::size_t size, const char* location) {
  std::size_t got = 0;
  while (got < size) {
    const int moved = PageReadInput(static_cast<double>(InputPosition), buffer + got, size - got);
    if (moved < 0) {
      LastError = static_cast<unsigned long>(-moved);
      RunTimeError(LastError, location);
    }
    if (moved == 0) break;
    InputPosition += static_cast<std::uint64_t>(moved);
    got += static_cast<std::size_t>(moved);
  }
  return got;
}

void WriteBlock(FileHandle /*file*/, const char* data, std::size_t size, const char* /*location*/) {
  PageWriteTarget(data, size);
}

void CloseFile(FileHandle file, const char* /*location*/) {
  if (file == kTarget) PageCloseTarget();
}

CalendarDate FileDate(FileHandle /*file*/) {
  int date[3];
  if (!PageInputDate(date)) return {1980, 0, 0};
  return {date[0], date[1], date[2]};
}

void ClearConsole() { PageClearConsole(); }

void ShowLine(std::string_view text) { PageShowLine(text.data(), text.size(), false); }

void ShowErrorLine(std::string_view text) { PageShowLine(text.data(), text.size(), true); }

// Never called, as the page asks nothing.
void ShowPrompt(std::string_view text) { ShowLine(text); }

[[noreturn]] void EndProcess(unsigned long status) { PageEndRun(status); }

unsigned long LastErrorCode() { return LastError; }
