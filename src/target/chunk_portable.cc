#include "target/chunk_portable.h"

#include "target/chunk_units.h"
#include "target/prefix_lines.h"

char* EmitPrefixCharsPortable(std::string_view line, char* out) {
  return prefix_lines::EmitPrefixCharsWith<PortableChunk>(line, out);
}

void ConvertEntriesPortable() { prefix_lines::ConvertEntriesWith<PortableChunk>(); }
