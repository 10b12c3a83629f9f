// Chunk kernels of an x86-64 build: SSE2 is part of every such processor,
// SSSE3 with POPCNT and AVX2 with BMI and PCLMUL are asked of the processor.
#include "target/chunk.h"
#include "target/chunk_units.h"
#include "target/conversion_jobs.h"

// The names label failures in the kernel tests. A value outside the enum gets "?" instead of
// running off the end.
const char* ChunkLevelName(ChunkLevel level) {
  switch (level) {
    case ChunkLevel::kPortable:
      return "portable";
    case ChunkLevel::kSse2:
      return "SSE2";
    case ChunkLevel::kSsse3:
      return "SSSE3";
    case ChunkLevel::kAvx2:
      return "AVX2";
  }
  return "?";
}

std::vector<ChunkLevel> UsableChunkLevels() {
  // Fills in the processor data that __builtin_cpu_supports reads; a repeated call does no harm.
  __builtin_cpu_init();
  std::vector<ChunkLevel> levels{ChunkLevel::kPortable, ChunkLevel::kSse2};
  // The AVX2 checks are nested here because that unit is compiled with POPCNT too, and so the list
  // stays in rising order without gaps.
  if (__builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt")) {
    levels.push_back(ChunkLevel::kSsse3);
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
        __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("pclmul")) {
      levels.push_back(ChunkLevel::kAvx2);
    }
  }
  return levels;
}

// The level must come from UsableChunkLevels: this switch asks nothing of the processor, and a
// missing instruction would end the process. A value outside the enum writes nothing and gives
// `out` back.
char* EmitPrefixCharsAt(ChunkLevel level, std::string_view line, char* out) {
  switch (level) {
    case ChunkLevel::kPortable:
      return EmitPrefixCharsPortable(line, out);
    case ChunkLevel::kSse2:
      return EmitPrefixCharsSse2(line, out);
    case ChunkLevel::kSsse3:
      return EmitPrefixCharsSsse3(line, out);
    case ChunkLevel::kAvx2:
      return EmitPrefixCharsAvx2(line, out);
  }
  return out;
}

void ConvertJobAt(ChunkLevel level, ConversionJob& job) {
  switch (level) {
    case ChunkLevel::kPortable:
      return ConvertJobPortable(job);
    case ChunkLevel::kSse2:
      return ConvertJobSse2(job);
    case ChunkLevel::kSsse3:
      return ConvertJobSsse3(job);
    case ChunkLevel::kAvx2:
      return ConvertJobAvx2(job);
  }
}
