// Test build of the system calls, linked only into ctyconv_faulty: the
// real POSIX calls, except that one chosen call fails. Three variables
// steer it, so the same binary can walk every file operation of a run:
//
//   CTYCONV_FAULT="KIND N CODE"  the Nth call of KIND (open, create,
//                                identity, lock, truncate, flags, read,
//                                write, close, date) fails with errno
//                                CODE; CODE "half" makes that write move
//                                half the bytes asked for, "full" too and
//                                every later write fail with ENOSPC, as
//                                a disk that fills up.
//   CTYCONV_BEFORE="KIND N CMD"  runs the shell command CMD just before
//                                the Nth call of KIND, to change the
//                                input or start a second run meanwhile.
//   CTYCONV_TRACE=PATH           appends "KIND FILE" per call to PATH, with
//                                the bytes moved and asked for for read
//                                and write.
//   CTYCONV_SHORT_MOVES=SEED     every read and write moves a random number
//                                of bytes from 1 to the size asked, as
//                                pipes, network file systems and signals
//                                may; SEED picks the sequence.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/system_calls.h"

namespace {

struct FaultPlan {
  std::string Kind;
  unsigned long Call = 0;
  bool Half = false;
  bool Full = false;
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
  plan.Full = std::strcmp(code, "full") == 0;
  plan.Half = plan.Full || std::strcmp(code, "half") == 0;
  plan.Code = plan.Half ? 0 : static_cast<int>(std::strtol(code, nullptr, 10));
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

// 0 when moves are whole.
std::uint64_t ReadShortMovesSeed() {
  const char* text = std::getenv("CTYCONV_SHORT_MOVES");
  return text == nullptr || *text == '\0' ? 0 : std::strtoull(text, nullptr, 10) * 2 + 1;
}

std::uint64_t ShortMoves = ReadShortMovesSeed();

// How much of `size` bytes one call moves.
std::size_t MoveSize(std::size_t size) {
  if (ShortMoves == 0 || size == 0) return size;
  // xorshift64: plenty for spreading sizes.
  ShortMoves ^= ShortMoves << 13;
  ShortMoves ^= ShortMoves >> 7;
  ShortMoves ^= ShortMoves << 17;
  return 1 + static_cast<std::size_t>(ShortMoves % size);
}
const CommandPlan Before = ReadCommandPlan();
std::map<std::string, unsigned long> Calls;
std::map<int, std::string> FileNames;

// Keeps errno, so that the caller still sees the call's own error.
void Trace(const std::string& kind, const std::string& file, ssize_t moved, std::size_t asked = 0) {
  const char* path = std::getenv("CTYCONV_TRACE");
  if (path == nullptr) return;
  const int error = errno;
  char line[512];
  const bool moves = kind == "read" || kind == "write";
  const int size = std::snprintf(line, sizeof line, moves ? "%s %s %zd %zu\n" : "%s %s\n",
                                 kind.c_str(), file.c_str(), moved, asked);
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
  const ssize_t got = IsPlannedFault("read") ? Fail() : read(fd, buffer, MoveSize(size));
  Trace("read", FileNames[fd], got, size);
  return got;
}

ssize_t WriteCall(int fd, const void* data, std::size_t size) {
  static bool disk_full = false;
  ssize_t put = 0;
  if (IsPlannedFault("write")) {
    if (Plan.Half) {
      put = write(fd, data, size / 2);
      disk_full = Plan.Full;
    } else {
      put = Fail();
    }
  } else if (disk_full) {
    errno = ENOSPC;
    put = -1;
  } else {
    put = write(fd, data, MoveSize(size));
  }
  Trace("write", FileNames[fd], put, size);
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
