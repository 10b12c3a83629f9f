// Test support, preloaded into a real run (LD_PRELOAD): every read of a
// file other than the standard streams gives at most SHORT_READ_BYTES
// bytes (5 when unset), as a network file system or a pipe may.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

extern "C" ssize_t read(int fd, void* buffer, std::size_t size) {
  using Read = ssize_t (*)(int, void*, std::size_t);
  static const Read real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
  static const std::size_t most = [] {
    const char* text = std::getenv("SHORT_READ_BYTES");
    const std::size_t bytes = text == nullptr ? 5 : std::strtoul(text, nullptr, 10);
    return bytes == 0 ? 5 : bytes;
  }();
  if (fd > STDERR_FILENO && size > most) size = most;
  return real(fd, buffer, size);
}
