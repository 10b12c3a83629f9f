/*
 * Compiles the shared conversion loop with the portable kernel, using no target attribute or
 * processor check.
 */
#include "target/chunk_portable.h"

#include "target/chunk_units.h"
#include "target/prefix_lines.h"

char* EmitPrefixCharsPortable(std::string_view line, char* out) {
  return prefix_lines::EmitPrefixCharsWith<PortableChunk>(line, out);
}

void ConvertJobPortable(ConversionJob& job) { prefix_lines::ConvertJobWith<PortableChunk>(job); }
