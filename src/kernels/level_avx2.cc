// The AVX2 lookups of the product's table of prefix characters, in a unit
// of their own so that the level's code cannot see their values
// (kernels/level_avx2.h).
#include "kernels/level_avx2.h"

namespace chunk_avx2 {

constinit const NibbleLookups kPrefixCharLookups = CheckedLookups<kPrefixChars>();

}  // namespace chunk_avx2
