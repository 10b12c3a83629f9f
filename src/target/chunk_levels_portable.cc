// Chunk kernels of a build for a processor other than x86-64: the
// portable one only.
#include "target/chunk.h"
#include "target/chunk_units.h"
#include "target/conversion_jobs.h"

const char* ChunkLevelName(ChunkLevel /*level*/) { return "portable"; }

std::vector<ChunkLevel> UsableChunkLevels() { return {ChunkLevel::kPortable}; }

char* EmitPrefixCharsAt(ChunkLevel /*level*/, std::string_view line, char* out) {
  return EmitPrefixCharsPortable(line, out);
}

void ConvertJobAt(ChunkLevel /*level*/, ConversionJob& job) { ConvertJobPortable(job); }
