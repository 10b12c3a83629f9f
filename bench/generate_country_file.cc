// Writes a realistic country file of about the given size to standard
// output: generate_country_file BYTES [SEED]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "country_file_generator.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: generate_country_file BYTES [SEED]\n", stderr);
    return 2;
  }
  const std::uint64_t bytes = std::strtoull(argv[1], nullptr, 10);
  std::uint32_t random =
      argc > 2 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 1;
  if (random == 0) random = 1;
  std::string entry;
  std::uint64_t written = 0;
  for (std::uint64_t n = 0; written < bytes; ++n) {
    entry.clear();
    AppendEntry(entry, n, random);
    if (std::fwrite(entry.data(), 1, entry.size(), stdout) != entry.size()) return 1;
    written += entry.size();
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
