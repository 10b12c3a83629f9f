#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/platform.h"

namespace {

bool OwnConsoleWindow;

HANDLE AsHandle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

// ReadFile and WriteFile take a DWORD count; the callers' blocks are far
// smaller, but a larger one must not wrap round.
DWORD ClampedCount(std::size_t size) {
  constexpr std::size_t kMost = std::numeric_limits<DWORD>::max();
  return static_cast<DWORD>(size < kMost ? size : kMost);
}

FileHandle Open(const char* name, DWORD access, DWORD disposition, const char* location) {
  const HANDLE file = CreateFileA(name, access, FILE_SHARE_READ, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) RunTimeError(LastErrorCode(), location);
  return reinterpret_cast<FileHandle>(file);
}

}  // namespace

// Standard handles are not reused for files, and a failed write returns
// its error without a signal. What is left is to tell a double-click from
// Explorer, which opens a console for this process alone, from a start in
// a Command Prompt, whose window holds cmd.exe as well.
void SetUpProcess() {
  DWORD processes[2];
  DWORD mode = 0;
  OwnConsoleWindow = GetConsoleProcessList(processes, 2) == 1 &&
                     GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) &&
                     GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode);
}

bool RunsInOwnConsoleWindow() { return OwnConsoleWindow; }

// A byte a call, so that nothing past the line is taken.
std::optional<std::string> ReadConsoleAnswer() {
  // What the user answers must be on the screen before the wait.
  std::fflush(stdout);
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  std::string line;
  char c = 0;
  DWORD moved = 0;
  while (ReadFile(in, &c, 1, &moved, nullptr) && moved == 1 && c != '\n') line += c;
  if (c != '\n' && line.empty()) return std::nullopt;
  if (line.ends_with('\r')) line.pop_back();
  return line;
}

std::string_view ManualLine() { return "More in README.txt, beside ctyconv.exe."; }

// Windows names ignore letter case already, so the exact name is the only
// one to try.
std::string FindFile(const char* name) {
  const DWORD attributes = GetFileAttributesA(name);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return "";
  }
  return name;
}

std::vector<std::string> RegularFileNames() {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA("*", &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0) {
      names.emplace_back(found.cFileName);
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

FileHandle OpenForReading(const char* name, const char* location) {
  return Open(name, GENERIC_READ, OPEN_EXISTING, location);
}

FileHandle CreateForWriting(const char* name, const char* location) {
  return Open(name, GENERIC_WRITE, CREATE_ALWAYS, location);
}

std::size_t ReadBlock(FileHandle file, char* buffer, std::size_t size, const char* location) {
  std::size_t got = 0;
  while (got < size) {
    DWORD moved = 0;
    if (!ReadFile(AsHandle(file), buffer + got, ClampedCount(size - got), &moved, nullptr)) {
      RunTimeError(LastErrorCode(), location);
    }
    if (moved == 0) break;
    got += moved;
  }
  return got;
}

void WriteBlock(FileHandle file, const char* data, std::size_t size, const char* location) {
  bool cut_short = false;
  while (size > 0) {
    DWORD moved = 0;
    if (!WriteFile(AsHandle(file), data, ClampedCount(size), &moved, nullptr)) {
      const DWORD error = GetLastError();
      // Only a disk without room for the rest makes a write cut short the
      // short write of a full disk.
      const bool no_room = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
      RunTimeError(cut_short && no_room ? kShortWrite : error, location);
    }
    if (moved == 0) RunTimeError(kShortWrite, location);
    cut_short = true;
    data += moved;
    size -= moved;
  }
}

void CloseFile(FileHandle file, const char* location) {
  if (!CloseHandle(AsHandle(file))) RunTimeError(LastErrorCode(), location);
}

CalendarDate FileDate(FileHandle file) {
  FILETIME written{};
  SYSTEMTIME utc{};
  TIME_ZONE_INFORMATION zone{};
  SYSTEMTIME local{};
  if (!GetFileTime(AsHandle(file), nullptr, nullptr, &written) ||
      !FileTimeToSystemTime(&written, &utc)) {
    return {1980, 0, 0};
  }
  // The zone's rules for the year of the file's date, as Windows keeps
  // them per year (its dynamic time-zone rules), so that a file from
  // before the zone's rules changed gets the local date of then.
  // FileTimeToLocalFileTime, and SystemTimeToTzSpecificLocalTime with no
  // zone given, would apply the rules in force today. Those are still
  // better than no date where the zone has no rules by year, as under
  // Wine with a TZ such as UTC-24:59.
  const bool zone_of_year = GetTimeZoneInformationForYear(utc.wYear, nullptr, &zone) != 0;
  if (!SystemTimeToTzSpecificLocalTime(zone_of_year ? &zone : nullptr, &utc, &local)) {
    return {1980, 0, 0};
  }
  return {local.wYear, local.wMonth, local.wDay};
}

void ClearConsole() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  // Fails when standard output is redirected, which leaves it plain text.
  if (!GetConsoleScreenBufferInfo(out, &screen)) return;
  const DWORD cells = static_cast<DWORD>(screen.dwSize.X) * static_cast<DWORD>(screen.dwSize.Y);
  const COORD home{0, 0};
  DWORD done = 0;
  FillConsoleOutputCharacterA(out, ' ', cells, home, &done);
  FillConsoleOutputAttribute(out, screen.wAttributes, cells, home, &done);
  SetConsoleCursorPosition(out, home);
}

unsigned long LastErrorCode() { return GetLastError(); }
