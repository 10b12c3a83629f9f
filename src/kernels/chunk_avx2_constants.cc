// The AVX2 kernel's constants, in a unit of their own so that the
// kernel's code cannot see their values (kernels/chunk_avx2.h).
#include <cstddef>
#include <string_view>

#include "kernels/chunk_avx2.h"

namespace chunk_avx2 {
namespace {

constexpr Vector Splat(int value) {
  Vector vector{};
  for (std::int8_t& byte : vector.Bytes) byte = static_cast<std::int8_t>(value);
  return vector;
}

constexpr Vector UpperEighths() {
  Vector vector{};
  for (std::size_t i = 0; i < 32; ++i) vector.Bytes[i] = (i / 8) % 2 == 1 ? 8 : 0;
  return vector;
}

// A lookup table in both lanes: the bytes at their low four bits, 0x80
// elsewhere. Two that share their low four bits fail the build, by
// constinit below.
constexpr Vector Table(std::string_view bytes) {
  Vector vector = Splat(0x80);
  for (std::size_t lane = 0; lane < 32; lane += 16) {
    for (const char byte : bytes) {
      std::int8_t& entry = vector.Bytes[lane + (byte & 0x0F)];
      if (entry != -128) throw "two bytes share their low four bits";
      entry = byte;
    }
  }
  return vector;
}

// The range test's constants for the bytes from `low` to `high`.
constexpr int Bias(int low) { return 0x80 - low; }
constexpr int Last(int low, int high) { return 0x80 + (high - low); }

}  // namespace

constinit const Vector kVectors[kConstantCount] = {
    Splat(','),       Splat(';'),
    Splat(Bias('/')), Splat(Last('/', '9')),
    Splat(Bias('A')), Splat(Last('A', 'Z')),
    Splat(';' - ','), UpperEighths(),
    Table("([<~"),    Splat('{'),
    Table(")]>"),     Table("}~"),
};

}  // namespace chunk_avx2
