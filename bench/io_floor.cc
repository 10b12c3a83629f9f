// The least a conversion could cost in system calls and copies, for
// bench/run.sh:
//   io_floor INPUT OUTPUT BYTES
// reads INPUT to its end twice, as the check and conversion passes do,
// then creates OUTPUT and writes BYTES bytes into it, all in 256 KiB
// blocks. The block size is its own, not the converter's, so that the
// floor stays put when the converter changes.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kBlockSize = std::size_t{256} << 10;

// The writes send whatever the last read left: the kernel copies the
// same number of bytes whatever they are.
char block[kBlockSize];

[[noreturn]] void Fail(const char* what, const char* name) {
  std::fprintf(stderr, "io_floor: %s %s: %s\n", what, name, std::strerror(errno));
  std::exit(2);
}

void ReadToEnd(const char* name) {
  const int fd = open(name, O_RDONLY);
  if (fd < 0) Fail("opening", name);
  for (;;) {
    const ssize_t got = read(fd, block, kBlockSize);
    if (got < 0) Fail("reading", name);
    if (got == 0) break;
  }
  if (close(fd) != 0) Fail("closing", name);
}

void WriteBytes(const char* name, std::uint64_t bytes) {
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) Fail("creating", name);
  while (bytes > 0) {
    const std::size_t size = bytes < kBlockSize ? static_cast<std::size_t>(bytes) : kBlockSize;
    const ssize_t put = write(fd, block, size);
    if (put <= 0) Fail("writing", name);
    bytes -= static_cast<std::uint64_t>(put);
  }
  if (close(fd) != 0) Fail("closing", name);
}

}  // namespace

int main(int argc, char** argv) {
  char* end = nullptr;
  const bool digits = argc == 4 && argv[3][0] >= '0' && argv[3][0] <= '9';
  const std::uint64_t bytes = digits ? std::strtoull(argv[3], &end, 10) : 0;
  if (!digits || *end != '\0') {
    std::fputs("usage: io_floor INPUT OUTPUT BYTES\n", stderr);
    return 2;
  }
  ReadToEnd(argv[1]);
  ReadToEnd(argv[1]);
  WriteBytes(argv[2], bytes);
  return 0;
}
