/*
 * Keeps a run's files in a map and its console in a string. RunInMemory() resets the per-run state
 * and starts the run, whose platform calls work through handles into OpenFiles: an entry holds a
 * name and a read position, while the bytes stay in MemoryFiles. A failure leaves by an exception
 * that becomes the exit status. MemoryFiles and unread answers carry over to the next run.
 */
#include "test/memory_platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "run/own_window.h"
#include "run/run.h"

std::map<std::string, std::string> MemoryFiles;
std::string MemoryConsole;
std::size_t MemoryReadLimit = 0;
std::optional<std::string> MemoryInputAfterCheck;
bool MemoryOwnWindow = false;
std::deque<std::string> MemoryAnswers;
unsigned MemoryClears = 0;

namespace {

// Thrown by EndProcess, so that a failure ends the run but not the test.
struct ProcessEnd {
  unsigned long Status;
};

struct OpenFile {
  std::string Name;
  std::size_t Position = 0;
};

// A handle is an index here, so no entry is removed during a run: that would shift the handles
// after it.
std::vector<OpenFile> OpenFiles;
unsigned long LastError;
unsigned InputOpenings;

FileHandle Open(const char* name) {
  OpenFiles.push_back({name});
  return static_cast<FileHandle>(OpenFiles.size() - 1);
}

}  // namespace

unsigned long RunInMemory(const RunOptions& options) {
  MemoryConsole.clear();
  OpenFiles.clear();
  InputOpenings = 0;
  MemoryClears = 0;
  try {
    return static_cast<unsigned long>(RunAsStarted(options));
  } catch (const ProcessEnd& end) {
    return end.Status;
  }
}

void SetUpProcess() {}

bool RunsInOwnConsoleWindow() { return MemoryOwnWindow; }

std::optional<std::string> ReadConsoleAnswer() {
  if (MemoryAnswers.empty()) return std::nullopt;
  std::string answer = MemoryAnswers.front();
  MemoryAnswers.pop_front();
  ShowLine(answer);
  return answer;
}

// Not any real system's line, so that a test sees which one the usage took.
std::string_view ManualLine() { return "More in the memory platform."; }

std::string FindFile(const char* name) { return MemoryFiles.contains(name) ? name : ""; }

std::vector<std::string> RegularFileNames() {
  std::vector<std::string> names;
  names.reserve(MemoryFiles.size());
  for (const auto& [name, bytes] : MemoryFiles) names.push_back(name);
  return names;
}

FileHandle OpenForReading(const char* name, const char* location) {
  if (!MemoryFiles.contains(name)) {
    LastError = ENOENT;
    RunTimeError(LastErrorCode(), location);
  }
  // Counts successful openings for reading, whatever the name; the swap comes before any read
  // through the second handle, which so starts at byte 0 of the new bytes.
  if (++InputOpenings == 2 && MemoryInputAfterCheck) MemoryFiles[name] = *MemoryInputAfterCheck;
  return Open(name);
}

FileHandle CreateForWriting(const char* name, const char* /*location*/) {
  MemoryFiles[name].clear();
  return Open(name);
}

// Reads in calls of at most MemoryReadLimit bytes, as a platform's loop
// over a pipe makes them.
std::size_t ReadBlock(FileHandle file, char* buffer, std::size_t size, const char* /*location*/) {
  OpenFile& open = OpenFiles.at(static_cast<std::size_t>(file));
  const std::string& bytes = MemoryFiles[open.Name];
  std::size_t got = 0;
  // Short calls are joined until the buffer is full or the file ends: size 10, a limit of 4 and 9
  // bytes left make calls of 4, 4 and 1, and give 9.
  while (got < size && open.Position < bytes.size()) {
    std::size_t call = size - got;
    if (MemoryReadLimit > 0) call = std::min(call, MemoryReadLimit);
    call = std::min(call, bytes.size() - open.Position);
    std::memcpy(buffer + got, bytes.data() + open.Position, call);
    open.Position += call;
    got += call;
  }
  return got;
}

void WriteBlock(FileHandle file, const char* data, std::size_t size, const char* /*location*/) {
  MemoryFiles[OpenFiles.at(static_cast<std::size_t>(file)).Name].append(data, size);
}

void CloseFile(FileHandle /*file*/, const char* /*location*/) {}

CalendarDate FileDate(FileHandle /*file*/) { return {1996, 3, 7}; }

void ClearConsole() { ++MemoryClears; }

void ShowLine(std::string_view text) {
  MemoryConsole.append(text);
  MemoryConsole += '\n';
}

void ShowErrorLine(std::string_view text) { ShowLine(text); }

// No line end, so that an answer echoed by ReadConsoleAnswer() follows on the same line.
void ShowPrompt(std::string_view text) { MemoryConsole.append(text); }

// The exception has to reach RunInMemory(): a noexcept function in between would terminate the
// whole test program.
[[noreturn]] void EndProcess(unsigned long status) { throw ProcessEnd{status}; }

unsigned long LastErrorCode() { return LastError; }
