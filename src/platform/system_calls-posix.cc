/*
 * Hands each call straight to the system and returns its result with errno untouched, so retries
 * after EINTR and short transfers are left to the caller.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/system_calls.h"

int OpenCall(const char* name, int flags, mode_t mode) { return open(name, flags, mode); }

ssize_t ReadCall(int fd, void* buffer, std::size_t size) { return read(fd, buffer, size); }

ssize_t WriteCall(int fd, const void* data, std::size_t size) { return write(fd, data, size); }

int CloseCall(int fd) { return close(fd); }

int FileStatusCall(int fd, struct stat* info) { return fstat(fd, info); }

int IdentityCall(int fd, struct stat* info) { return fstat(fd, info); }

// LOCK_NB makes a lock held elsewhere fail at once instead of waiting.
int LockCall(int fd) { return flock(fd, LOCK_EX | LOCK_NB); }

int TruncateCall(int fd) { return ftruncate(fd, 0); }

int SetFlagsCall(int fd, int flags) { return fcntl(fd, F_SETFL, flags); }
