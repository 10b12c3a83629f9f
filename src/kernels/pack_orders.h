// The shuffles that pack the written bytes of 8 to their start, for the
// AVX2 kernel's byte shuffles.
#ifndef CTYCONV_KERNELS_PACK_ORDERS_H_
#define CTYCONV_KERNELS_PACK_ORDERS_H_

#include <tmmintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace pack_orders {

// For each 8-bit mask, the positions of its set bits in order: the
// shuffle that packs the written bytes of 8 to their start. 0x80 makes
// pshufb write a zero, which no one reads.
using PackOrders = std::array<std::array<std::uint8_t, 8>, 256>;

constexpr PackOrders MakePackOrders() {
  PackOrders orders{};
  for (std::size_t mask = 0; mask < orders.size(); ++mask) {
    std::size_t kept = 0;
    for (std::uint8_t bit = 0; bit < 8; ++bit) {
      if (mask >> bit & 1) orders[mask][kept++] = bit;
    }
    while (kept < 8) orders[mask][kept++] = 0x80;
  }
  return orders;
}

inline constexpr PackOrders kPackOrders = MakePackOrders();

inline __m128i PackOrder(std::uint64_t written, unsigned eighth) {
  return _mm_loadl_epi64(
      reinterpret_cast<const __m128i*>(&kPackOrders[written >> 8 * eighth & 0xFF]));
}

}  // namespace pack_orders

#endif  // CTYCONV_KERNELS_PACK_ORDERS_H_
