// The platform layer of the page: the run is a Web Worker, the country
// file is the File the user chose, VEXA.NEW is handed to the page block by
// block, and the console is the page's text box. The JavaScript half is
// platform-web.js; each run gets a fresh worker, as a process would.
#include <cstdint>

#include "run/failure.h"
#include "run/platform.h"

extern "C" {
// All of these are in platform-web.js.
int ctyconv_input_chosen();
void ctyconv_open_input();
// Bytes copied into `buffer`, or minus an error code.
int ctyconv_read_input(double offset, char* buffer, std::size_t size);
// Year, month, day into `date`; false when the browser cannot tell.
bool ctyconv_input_date(int* date);
void ctyconv_create_target();
void ctyconv_write_target(const char* data, std::size_t size);
void ctyconv_close_target();
void ctyconv_clear_console();
void ctyconv_show_line(const char* text, std::size_t size, bool error);
[[noreturn]] void ctyconv_end_run(unsigned long status);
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

// The page has one file, whatever its name on the user's disk.
std::string FindFile(const char* name) { return ctyconv_input_chosen() ? name : ""; }

FileHandle OpenForReading(const char* /*name*/, const char* location) {
  if (!ctyconv_input_chosen()) {
    LastError = kNoSuchFile;
    RunTimeError(LastError, location);
  }
  ctyconv_open_input();
  InputPosition = 0;
  return kInput;
}

FileHandle CreateForWriting(const char* /*name*/, const char* /*location*/) {
  ctyconv_create_target();
  return kTarget;
}

std::size_t ReadBlock(FileHandle /*file*/, char* buffer, std::size_t size, const char* location) {
  const int got = ctyconv_read_input(static_cast<double>(InputPosition), buffer, size);
  if (got < 0) {
    LastError = static_cast<unsigned long>(-got);
    RunTimeError(LastError, location);
  }
  InputPosition += static_cast<std::uint64_t>(got);
  return static_cast<std::size_t>(got);
}

void WriteBlock(FileHandle /*file*/, const char* data, std::size_t size, const char* /*location*/) {
  ctyconv_write_target(data, size);
}

void CloseFile(FileHandle file, const char* /*location*/) {
  if (file == kTarget) ctyconv_close_target();
}

CalendarDate FileDate(FileHandle /*file*/) {
  int date[3];
  if (!ctyconv_input_date(date)) return {1980, 0, 0};
  return {date[0], date[1], date[2]};
}

void ClearConsole() { ctyconv_clear_console(); }

void ShowLine(std::string_view text) { ctyconv_show_line(text.data(), text.size(), false); }

void ShowErrorLine(std::string_view text) { ctyconv_show_line(text.data(), text.size(), true); }

[[noreturn]] void EndProcess(unsigned long status) { ctyconv_end_run(status); }

unsigned long LastErrorCode() { return LastError; }
