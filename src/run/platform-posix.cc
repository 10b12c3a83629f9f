#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "run/failure.h"
#include "run/platform.h"
#include "run/system_calls.h"

namespace {

// The file last opened for reading: the target must never be it.
bool InputKnown;
dev_t InputDevice;
ino_t InputInode;

bool IsRegularFile(const char* name) {
  struct stat info {};
  return stat(name, &info) == 0 && S_ISREG(info.st_mode);
}

void Check(int result, const char* location) {
  if (result != 0) RunTimeError(LastErrorCode(), location);
}

int OpenRetried(const char* name, int flags, const char* location) {
  int fd;
  do {
    fd = OpenCall(name, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) RunTimeError(LastErrorCode(), location);
  return fd;
}

}  // namespace

void SetUpProcess() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    // open gives the lowest free descriptor, which is this one.
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF && open("/dev/null", O_RDWR) != fd) {
      RunTimeError(LastErrorCode(), "open /dev/null");
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

std::string FindFile(const char* name) {
  if (IsRegularFile(name)) return name;
  // Archives and Linux packages often ship the file in lower case.
  DIR* folder = opendir(".");
  if (folder == nullptr) return "";
  std::string first;
  while (const dirent* entry = readdir(folder)) {
    if (strcasecmp(entry->d_name, name) != 0 || !IsRegularFile(entry->d_name)) continue;
    if (first.empty() || std::strcmp(entry->d_name, first.c_str()) < 0) first = entry->d_name;
  }
  closedir(folder);
  return first;
}

FileHandle OpenForReading(const char* name, const char* location) {
  // Without O_NONBLOCK a FIFO put in the file's place waits for a writer.
  const int fd = OpenRetried(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC, location);
  struct stat info {};
  Check(IdentityCall(fd, &info), location);
  if (!S_ISREG(info.st_mode)) RunTimeError(kInputChanged, location);
  InputKnown = true;
  InputDevice = info.st_dev;
  InputInode = info.st_ino;
  return fd;
}

FileHandle CreateForWriting(const char* name, const char* location) {
  // Not truncated yet: another run may hold it, or it may be the input.
  // O_NONBLOCK makes a FIFO without reader fail at once (ENXIO).
  const int fd = OpenRetried(name, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, location);
  struct stat info {};
  Check(IdentityCall(fd, &info), location);
  if (InputKnown && info.st_dev == InputDevice && info.st_ino == InputInode) {
    RunTimeError(EBUSY, location);
  }
  // A file system without locks (some network and FUSE ones) cannot keep
  // a second run out, which is no reason never to write there.
  if (LockCall(fd) != 0 && errno != ENOLCK && errno != EOPNOTSUPP) {
    RunTimeError(LastErrorCode(), location);
  }
  // Devices such as /dev/full cannot be truncated, and need not be.
  if (S_ISREG(info.st_mode)) {
    int result;
    do {
      result = TruncateCall(fd);
    } while (result != 0 && errno == EINTR);
    Check(result, location);
  }
  // Writes into a FIFO with a reader wait for it, as writes do.
  Check(SetFlagsCall(fd, 0), location);
  return fd;
}

std::size_t ReadBlock(FileHandle file, char* buffer, std::size_t size, const char* location) {
  ssize_t got;
  do {
    got = ReadCall(static_cast<int>(file), buffer, size);
  } while (got < 0 && errno == EINTR);
  if (got < 0) RunTimeError(LastErrorCode(), location);
  return static_cast<std::size_t>(got);
}

void WriteBlock(FileHandle file, const char* data, std::size_t size, const char* location) {
  ssize_t put;
  do {
    put = WriteCall(static_cast<int>(file), data, size);
  } while (put < 0 && errno == EINTR);
  if (put < 0) RunTimeError(LastErrorCode(), location);
  if (static_cast<std::size_t>(put) != size) RunTimeError(kShortWrite, location);
}

void CloseFile(FileHandle file, const char* location) {
  // Retrying close after EINTR may close another file; report it instead.
  if (CloseCall(static_cast<int>(file)) != 0) RunTimeError(LastErrorCode(), location);
}

CalendarDate FileDate(FileHandle file) {
  struct stat info {};
  std::tm local{};
  if (FileStatusCall(static_cast<int>(file), &info) != 0 ||
      localtime_r(&info.st_mtime, &local) == nullptr) {
    return {1980, 0, 0};
  }
  return {std::int64_t{local.tm_year} + 1900, local.tm_mon + 1, local.tm_mday};
}

void ClearConsole() {
  if (isatty(STDOUT_FILENO) == 1) {
    std::fputs("\x1b[H\x1b[2J", stdout);
  }
}

unsigned long LastErrorCode() { return static_cast<unsigned long>(errno); }
