/*
 * Passes the start position straight to VouchForLinesWith and returns its result.
 */
#include "countryfile/line_vouching_loop.h"

VouchedLines VouchForLinesPortable(std::size_t start) {
  return line_vouching::VouchForLinesWith(start);
}
