// Test build of the system calls, linked only into ctyconv_faulty: the
// real POSIX calls, except that one chosen call fails. Three variables
// steer it, so the same binary can walk every file operation of a run:
//
//   CTYCONV_FAULT="KIND N CODE"  the Nth call of KIND (open, create,
//                                identity, lock, truncate, flags, read,
//                                write, close, date) fails with errno
//                                CODE; CODE "short" makes that write move
//                                half the bytes asked for.
//   CTYCONV_BEFORE="KIND N CMD"  runs the shell command CMD just before
//                                the Nth call of KIND, to change the
//                                input or start a second run meanwhile.
//   CTYCONV_TRACE=PATH           appends "KIND FILE" per call to PATH, with
//                                the bytes moved for read and write.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "run/system_calls.h"

namespace {

struct FaultPlan {
  std::string Kind;
  unsigned long Call = 0;
  bool Short = false;
  int Code = 0;
};

struct CommandPlan {
  std::string Kind;
  unsigned long Call = 0;
  std::string Command;
};

FaultPlan ReadFaultPlan() {
  FaultPlan plan;
  const char* text = std::getenv("CTYCONV_FAULT");
  char kind[16];
  char call[24];
  char code[16];
  if (text == nullptr || std::sscanf(text, "%15s %23s %15s", kind, call, code) != 3) return plan;
  plan.Kind = kind;
  plan.Call = std::strtoul(call, nullptr, 10);
  plan.Short = std::strcmp(code, "short") == 0;
  plan.Code = plan.Short ? 0 : static_cast<int>(std::strtol(code, nullptr, 10));
  return plan;
}

// Taken out of the environment, so that a run the command starts does
// not run it again.
CommandPlan ReadCommandPlan() {
  CommandPlan plan;
  const char* text = std::getenv("CTYCONV_BEFORE");
  char kind[16];
  char call[24];
  int command = 0;
  if (text != nullptr && std::sscanf(text, "%15s %23s %n", kind, call, &command) == 2 &&
      command > 0) {
    plan = {kind, std::strtoul(call, nullptr, 10), text + command};
  }
  unsetenv("CTYCONV_BEFORE");
  return plan;
}

const FaultPlan Plan = ReadFaultPlan();
const CommandPlan Before = ReadCommandPlan();
std::map<std::string, unsigned long> Calls;
std::map<int, std::string> FileNames;

// Keeps errno, so that the caller still sees the call's own error.
void Trace(const std::string& kind, const std::string& file, ssize_t moved) {
  const char* path = std::getenv("CTYCONV_TRACE");
  if (path == nullptr) return;
  const int error = errno;
  char line[512];
  const bool moves = kind == "read" || kind == "write";
  const int size = std::snprintf(line, sizeof line, moves ? "%s %s %zd\n" : "%s %s\n", kind.c_str(),
                                 file.c_str(), moved);
  const int trace = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (trace < 0 || write(trace, line, static_cast<std::size_t>(size)) != size) std::abort();
  close(trace);
  errno = error;
}

// Counts the call, runs the command planned before it, and tells whether
// it is the one planned to fail. A command that fails would leave the
// test checking a run it did not mean.
bool IsPlannedFault(const std::string& kind) {
  const unsigned long call = ++Calls[kind];
  if (call == Before.Call && kind == Before.Kind) {
    // The test's own shell command is the point here.
    if (std::system(Before.Command.c_str()) != 0) std::abort();  // NOLINT(cert-env33-c)
  }
  return call == Plan.Call && kind == Plan.Kind;
}

int Fail() {
  errno = Plan.Code;
  return -1;
}

int Status(const char* kind, int fd, struct stat* info) {
  const int result = IsPlannedFault(kind) ? Fail() : fstat(fd, info);
  Trace(kind, FileNames[fd], 0);
  return result;
}

}  // namespace

int OpenCall(const char* name, int flags, mode_t mode) {
  const std::string kind = (flags & O_CREAT) != 0 ? "create" : "open";
  const int fd = IsPlannedFault(kind) ? Fail() : open(name, flags, mode);
  if (fd >= 0) FileNames[fd] = name;
  Trace(kind, name, 0);
  return fd;
}

ssize_t ReadCall(int fd, void* buffer, std::size_t size) {
  const ssize_t got = IsPlannedFault("read") ? Fail() : read(fd, buffer, size);
  Trace("read", FileNames[fd], got);
  return got;
}

ssize_t WriteCall(int fd, const void* data, std::size_t size) {
  ssize_t put = 0;
  if (!IsPlannedFault("write")) {
    put = write(fd, data, size);
  } else if (Plan.Short) {
    put = write(fd, data, size / 2);
  } else {
    put = Fail();
  }
  Trace("write", FileNames[fd], put);
  return put;
}

int CloseCall(int fd) {
  // A failed close leaves the file open; ending the process releases it.
  const int result = IsPlannedFault("close") ? Fail() : close(fd);
  Trace("close", FileNames[fd], 0);
  return result;
}

int FileStatusCall(int fd, struct stat* info) { return Status("date", fd, info); }

int IdentityCall(int fd, struct stat* info) { return Status("identity", fd, info); }

int LockCall(int fd) {
  const int result = IsPlannedFault("lock") ? Fail() : flock(fd, LOCK_EX | LOCK_NB);
  Trace("lock", FileNames[fd], 0);
  return result;
}

int TruncateCall(int fd) {
  const int result = IsPlannedFault("truncate") ? Fail() : ftruncate(fd, 0);
  Trace("truncate", FileNames[fd], 0);
  return result;
}

int SetFlagsCall(int fd, int flags) {
  const int result = IsPlannedFault("flags") ? Fail() : fcntl(fd, F_SETFL, flags);
  Trace("flags", FileNames[fd], 0);
  return result;
}

bool TransfersOverlap() { return false; }
