/*
 * Compiles the shared conversion loop with the AVX2 kernel; the target attribute admits its
 * instructions, so callers must first know that the processor has them.
 */
#include "target/chunk_avx2.h"

#include "target/chunk_units.h"
#include "target/prefix_lines.h"

[[gnu::target("avx2,bmi,bmi2,popcnt,pclmul")]] char* EmitPrefixCharsAvx2(std::string_view line,
                                                                         char* out) {
  return prefix_lines::EmitPrefixCharsWith<Avx2Chunk>(line, out);
}

[[gnu::target("avx2,bmi,bmi2,popcnt,pclmul")]] void ConvertJobAvx2(ConversionJob& job) {
  prefix_lines::ConvertJobWith<Avx2Chunk>(job);
}
