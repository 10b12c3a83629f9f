/*
 * Compiles the shared conversion loop with the SSSE3 kernel; the target attribute admits its
 * shuffles and POPCNT, which callers must check for.
 */
#include "target/chunk_ssse3.h"

#include "target/chunk_units.h"
#include "target/prefix_lines.h"

[[gnu::target("ssse3,popcnt")]] char* EmitPrefixCharsSsse3(std::string_view line, char* out) {
  return prefix_lines::EmitPrefixCharsWith<Ssse3Chunk>(line, out);
}

[[gnu::target("ssse3,popcnt")]] void ConvertJobSsse3(ConversionJob& job) {
  prefix_lines::ConvertJobWith<Ssse3Chunk>(job);
}
