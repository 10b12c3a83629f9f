// With BMI a bit map's lowest bit is cleared by one instruction, two for
// each CR LF passed.
#include "countryfile/line_vouching_loop.h"

[[gnu::target("bmi,bmi2")]] VouchedLines VouchForLinesBmi(std::size_t start) {
  return line_vouching::VouchForLinesWith(start);
}
