#include "target/chunk_sse2.h"

#include "target/chunk_units.h"
#include "target/prefix_lines.h"

char* EmitPrefixCharsSse2(std::string_view line, char* out) {
  return prefix_lines::EmitPrefixCharsWith<Sse2Chunk>(line, out);
}

void ConvertEntriesSse2() { prefix_lines::ConvertEntriesWith<Sse2Chunk>(); }
