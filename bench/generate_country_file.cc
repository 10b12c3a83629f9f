// Writes a country file of about the given size to standard output:
//   generate_country_file [--real-shaped] BYTES [SEED]
// By default entries carry long lists of exact calls; --real-shaped gives
// entries of one to six lines, as real country files have.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "country_file_generator.h"

int main(int argc, char** argv) {
  const bool real_shaped = argc > 1 && std::strcmp(argv[1], "--real-shaped") == 0;
  const int first = real_shaped ? 2 : 1;
  if (argc <= first) {
    std::fputs("usage: generate_country_file [--real-shaped] BYTES [SEED]\n", stderr);
    return 2;
  }
  const std::uint64_t bytes = std::strtoull(argv[first], nullptr, 10);
  std::uint32_t random =
      argc > first + 1 ? static_cast<std::uint32_t>(std::strtoul(argv[first + 1], nullptr, 10)) : 1;
  if (random == 0) random = 1;
  // A file written in stdio's 4 KiB pieces reads back markedly slower from
  // the page cache than one written in large pieces, which would slow
  // every command the bench times on it.
  static char buffer[1 << 20];
  if (std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer) != 0) return 1;
  std::string entry;
  std::uint64_t written = 0;
  for (std::uint64_t n = 0; written < bytes; ++n) {
    entry.clear();
    if (real_shaped) {
      AppendRealShapedEntry(entry, n, random);
    } else {
      AppendEntry(entry, n, random);
    }
    if (std::fwrite(entry.data(), 1, entry.size(), stdout) != entry.size()) return 1;
    written += entry.size();
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
