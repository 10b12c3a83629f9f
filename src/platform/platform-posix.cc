#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/platform.h"
#include "platform/system_calls.h"

namespace {

// The file last opened for reading: the target must never be it.
bool InputKnown;
dev_t InputDevice;
ino_t InputInode;
// The open input and its date as its open found them, so that asking for
// the date costs no second fstat; -1 once it is closed.
int InputOpen = -1;
time_t InputModified;
// Asked once at start; stdio would ask again at the first write.
bool OutputIsConsole;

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
  // One poll tells all three closed ones apart (POLLNVAL); a test of each
  // would take a call apiece.
  pollfd streams[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  const bool polled = poll(streams, 3, 0) >= 0;
  for (const pollfd& stream : streams) {
    const bool closed =
        polled ? (stream.revents & POLLNVAL) != 0 : fcntl(stream.fd, F_GETFD) < 0 && errno == EBADF;
    // open gives the lowest free descriptor, which is this one.
    if (closed && open("/dev/null", O_RDWR) != stream.fd) {
      RunTimeError(LastErrorCode(), "open /dev/null");
    }
  }
  // Blocked, both by one call: a write then fails with its error, as it
  // would with the signal ignored.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGPIPE);
  sigaddset(&signals, SIGXFSZ);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  // Buffered as stdio would buffer it, before anything is written, so that
  // it does not ask the system again what the stream is.
  OutputIsConsole = isatty(STDOUT_FILENO) == 1;
  static char buffer[BUFSIZ];
  std::setvbuf(stdout, buffer, OutputIsConsole ? _IOLBF : _IOFBF, sizeof buffer);
}

// A terminal's window outlives the program, whoever opened it.
bool RunsInOwnConsoleWindow() { return false; }

// Never asked, since no run has a window of its own.
std::optional<std::string> ReadConsoleAnswer() { return std::nullopt; }

std::string_view ManualLine() { return "More in man ctyconv."; }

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

std::vector<std::string> RegularFileNames() {
  std::vector<std::string> names;
  DIR* folder = opendir(".");
  if (folder == nullptr) return names;
  while (const dirent* entry = readdir(folder)) {
    if (IsRegularFile(entry->d_name)) names.emplace_back(entry->d_name);
  }
  closedir(folder);
  return names;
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
  InputOpen = fd;
  InputModified = info.st_mtime;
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
  // a second run out, which is no reason never to write there. A device
  // such as /dev/full is not locked at all: its lock would be shared by
  // every process on the machine.
  const bool regular = S_ISREG(info.st_mode);
  if (regular && LockCall(fd) != 0 && errno != ENOLCK && errno != EOPNOTSUPP) {
    RunTimeError(LastErrorCode(), location);
  }
  // Devices such as /dev/full cannot be truncated, and need not be; nor
  // need a file that is empty once it is ours. Truncating one costs: ext4
  // then writes the whole new file out when it is closed (auto_da_alloc),
  // about 30 ms for a 147 MB target. A file that had bytes before the
  // lock is truncated whatever another run did meanwhile, so only an empty
  // one is looked at again.
  if (regular && info.st_size == 0) Check(IdentityCall(fd, &info), location);
  if (regular && info.st_size > 0) {
    int result;
    do {
      result = TruncateCall(fd);
    } while (result != 0 && errno == EINTR);
    Check(result, location);
  }
  // Writes into a FIFO with a reader wait for it, as writes do; to a
  // regular file no write waits, whatever the flag.
  if (!regular) Check(SetFlagsCall(fd, 0), location);
  return fd;
}

std::size_t ReadBlock(FileHandle file, char* buffer, std::size_t size, const char* location) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t moved = ReadCall(static_cast<int>(file), buffer + got, size - got);
    if (moved == 0) break;
    if (moved < 0) {
      if (errno == EINTR) continue;
      RunTimeError(LastErrorCode(), location);
    }
    got += static_cast<std::size_t>(moved);
  }
  return got;
}

void WriteBlock(FileHandle file, const char* data, std::size_t size, const char* location) {
  bool cut_short = false;
  while (size > 0) {
    const ssize_t moved = WriteCall(static_cast<int>(file), data, size);
    if (moved < 0) {
      if (errno == EINTR) continue;
      // A pipe or a signal may cut a write short; only a disk that has no
      // room for the rest makes it the short write of a full disk.
      const bool no_room = errno == ENOSPC || errno == EDQUOT || errno == EFBIG;
      RunTimeError(cut_short && no_room ? kShortWrite : LastErrorCode(), location);
    }
    if (moved == 0) RunTimeError(kShortWrite, location);
    cut_short = true;
    data += moved;
    size -= static_cast<std::size_t>(moved);
  }
}

void CloseFile(FileHandle file, const char* location) {
  if (file == InputOpen) InputOpen = -1;
  // Retrying close after EINTR may close another file; report it instead.
  if (CloseCall(static_cast<int>(file)) != 0) RunTimeError(LastErrorCode(), location);
}

CalendarDate FileDate(FileHandle file) {
  struct stat info {};
  if (InputOpen >= 0 && file == InputOpen) {
    info.st_mtime = InputModified;
  } else if (FileStatusCall(static_cast<int>(file), &info) != 0) {
    return {1980, 0, 0};
  }
  std::tm local{};
  if (localtime_r(&info.st_mtime, &local) == nullptr) return {1980, 0, 0};
  return {std::int64_t{local.tm_year} + 1900, local.tm_mon + 1, local.tm_mday};
}

void ClearConsole() {
  if (OutputIsConsole) std::fputs("\x1b[H\x1b[2J", stdout);
}

unsigned long LastErrorCode() { return static_cast<unsigned long>(errno); }
