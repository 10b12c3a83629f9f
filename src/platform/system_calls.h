// The POSIX calls that platform-posix.cc makes on the two files, kept
// behind one seam so that a test build (system_calls-faults.cc) can make
// any of them fail. The product links system_calls-posix.cc.
#ifndef CTYCONV_PLATFORM_SYSTEM_CALLS_H_
#define CTYCONV_PLATFORM_SYSTEM_CALLS_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

// Each returns what the POSIX call of the same name returns, with errno set
// on failure.
int OpenCall(const char* name, int flags, mode_t mode);
ssize_t ReadCall(int fd, void* buffer, std::size_t size);
ssize_t WriteCall(int fd, const void* data, std::size_t size);
int CloseCall(int fd);
// fstat for the file's date.
int FileStatusCall(int fd, struct stat* info);
// fstat for what the file is: its type, device and inode.
int IdentityCall(int fd, struct stat* info);
// flock(fd, LOCK_EX | LOCK_NB).
int LockCall(int fd);
// ftruncate(fd, 0).
int TruncateCall(int fd);
// fcntl(fd, F_SETFL, flags).
int SetFlagsCall(int fd, int flags);

#endif  // CTYCONV_PLATFORM_SYSTEM_CALLS_H_
