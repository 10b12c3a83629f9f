#include "test/memory_platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "run/failure.h"
#include "run/platform.h"
#include "run/run.h"
#include "target/conversion_jobs.h"

std::map<std::string, std::string> MemoryFiles;
std::string MemoryConsole;
std::size_t MemoryReadLimit = 0;
std::optional<std::string> MemoryInputAfterCheck;
std::size_t MemoryJobHelpers = 0;

namespace {

// Thrown by EndProcess, so that a failure ends the run but not the test.
struct ProcessEnd {
  unsigned long Status;
};

// Transfers happen in the caller, as a platform without helpers makes
// them: a write as it starts, a read as it finishes, so that a read the
// run no longer wants never happens.
struct OpenFile {
  std::string Name;
  std::size_t Position = 0;
  char* ReadInto = nullptr;
  std::size_t ReadSize = 0;
};

std::vector<OpenFile> OpenFiles;
unsigned long LastError;
unsigned InputOpenings;
bool JobWaits[kSegmentsHeld];

FileHandle Open(const char* name) {
  OpenFiles.push_back({name});
  return static_cast<FileHandle>(OpenFiles.size() - 1);
}

}  // namespace

unsigned long RunInMemory() {
  MemoryConsole.clear();
  OpenFiles.clear();
  InputOpenings = 0;
  std::fill(std::begin(JobWaits), std::end(JobWaits), false);
  try {
    return static_cast<unsigned long>(RunConversion());
  } catch (const ProcessEnd& end) {
    return end.Status;
  }
}

void SetUpProcess() {}

std::string FindFile(const char* name) { return MemoryFiles.contains(name) ? name : ""; }

FileHandle OpenForReading(const char* name, const char* location) {
  if (!MemoryFiles.contains(name)) {
    LastError = ENOENT;
    RunTimeError(LastErrorCode(), location);
  }
  if (++InputOpenings == 2 && MemoryInputAfterCheck) MemoryFiles[name] = *MemoryInputAfterCheck;
  return Open(name);
}

FileHandle CreateForWriting(const char* name, const char* /*location*/) {
  MemoryFiles[name].clear();
  return Open(name);
}

void StartRead(FileHandle file, char* buffer, std::size_t size, const char* /*location*/) {
  OpenFile& open = OpenFiles.at(static_cast<std::size_t>(file));
  open.ReadInto = buffer;
  open.ReadSize = MemoryReadLimit > 0 ? std::min(size, MemoryReadLimit) : size;
}

std::size_t FinishRead(FileHandle file) {
  OpenFile& open = OpenFiles.at(static_cast<std::size_t>(file));
  const std::string& bytes = MemoryFiles[open.Name];
  const std::size_t got = std::min(open.ReadSize, bytes.size() - open.Position);
  std::memcpy(open.ReadInto, bytes.data() + open.Position, got);
  open.Position += got;
  return got;
}

void StartWrite(FileHandle file, const char* data, std::size_t size, const char* /*location*/) {
  MemoryFiles[OpenFiles.at(static_cast<std::size_t>(file)).Name].append(data, size);
}

void FinishWrite(FileHandle /*file*/) {}

void FinishTransfers() {}

void CloseFile(FileHandle /*file*/, const char* /*location*/) {}

std::size_t JobHelpers() { return MemoryJobHelpers; }

void StartJob(std::size_t slot) {
  if (MemoryJobHelpers == 0) {
    ConvertJob(slot);
  } else {
    JobWaits[slot] = true;
  }
}

void FinishJob(std::size_t slot) {
  if (JobWaits[slot]) {
    JobWaits[slot] = false;
    ConvertJob(slot);
  }
}

CalendarDate FileDate(FileHandle /*file*/) { return {1996, 3, 7}; }

void ClearConsole() {}

void ShowLine(std::string_view text) {
  MemoryConsole.append(text);
  MemoryConsole += '\n';
}

void ShowErrorLine(std::string_view text) { ShowLine(text); }

[[noreturn]] void EndProcess(unsigned long status) { throw ProcessEnd{status}; }

unsigned long LastErrorCode() { return LastError; }
