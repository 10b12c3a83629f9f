// The one figure for how far past a line memory may be touched: the
// kernels load and store whole chunks, so the reader leaves this many
// readable bytes behind every line's text, and whoever hands a kernel
// room to write leaves this many more behind what it writes.
#ifndef CTYCONV_KERNELS_LINE_SLACK_H_
#define CTYCONV_KERNELS_LINE_SLACK_H_

#include <cstddef>

constexpr std::size_t kLineSlack = 32;

#endif  // CTYCONV_KERNELS_LINE_SLACK_H_
