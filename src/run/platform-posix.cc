#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "run/failure.h"
#include "run/platform.h"
#include "run/system_calls.h"

namespace {

bool IsFileNotDirectory(const char* name) {
  struct stat info {};
  return stat(name, &info) == 0 && !S_ISDIR(info.st_mode);
}

bool IsRegularFile(const char* name) {
  struct stat info {};
  return stat(name, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::string FindFile(const char* name) {
  if (IsFileNotDirectory(name)) return name;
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
  int fd;
  do {
    fd = OpenCall(name, O_RDONLY | O_CLOEXEC, 0);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) RunTimeError(LastErrorCode(), location);
  return fd;
}

FileHandle CreateForWriting(const char* name, const char* location) {
  int fd;
  do {
    fd = OpenCall(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) RunTimeError(LastErrorCode(), location);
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
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void ClearConsole() {
  if (isatty(STDOUT_FILENO) == 1) {
    std::fputs("\x1b[H\x1b[2J", stdout);
  }
}

unsigned long LastErrorCode() { return static_cast<unsigned long>(errno); }
