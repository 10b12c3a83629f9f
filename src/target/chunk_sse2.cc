/*
 * Compiles the shared conversion loop with the SSE2 kernel; x86-64 implies SSE2, so no target
 * attribute.
 */
#include "target/chunk_sse2.h"

#include "target/chunk_units.h"
#include "target/prefix_lines.h"

char* EmitPrefixCharsSse2(std::string_view line, char* out) {
  return prefix_lines::EmitPrefixCharsWith<Sse2Chunk>(line, out);
}

void ConvertJobSse2(ConversionJob& job) { prefix_lines::ConvertJobWith<Sse2Chunk>(job); }
