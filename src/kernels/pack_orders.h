// The shuffles that pack the written bytes of 8 to their start, for the
// AVX2 kernel's byte shuffles.
#ifndef CTYCONV_KERNELS_PACK_ORDERS_H_
#define CTYCONV_KERNELS_PACK_ORDERS_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace pack_orders {

// For each 8-bit mask, the positions of its set bits in order: the
// shuffle that packs the written bytes of 8 to their start; then the
// same for the upper 8 bytes of a 16-byte lane, each position 8 higher,
// so that a lane takes both its halves' orders from one table. 0x80
// makes pshufb write a zero, which no one reads.
using PackOrders = std::array<std::array<std::uint8_t, 8>, 512>;

constexpr PackOrders MakeLanePackOrders() {
  PackOrders orders{};
  for (std::size_t entry = 0; entry < orders.size(); ++entry) {
    const std::size_t mask = entry % 256;
    const auto first = static_cast<std::uint8_t>(entry / 256 * 8);
    std::size_t kept = 0;
    for (std::uint8_t bit = 0; bit < 8; ++bit) {
      if (mask >> bit & 1) orders[entry][kept++] = static_cast<std::uint8_t>(first + bit);
    }
    while (kept < 8) orders[entry][kept++] = 0x80;
  }
  return orders;
}

alignas(64) inline constexpr PackOrders kLanePackOrders = MakeLanePackOrders();

}  // namespace pack_orders

#endif  // CTYCONV_KERNELS_PACK_ORDERS_H_
