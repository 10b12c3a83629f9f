/*
 * Formats numbers and dates; "%02d" sets a least width, so 123 stays "123".
 */
#include "text/text.h"

#include <cstdio>

std::string TwoDigits(int number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d", number);
  return digits;
}

std::string DateStamp(std::int64_t year, int month, int day) {
  return TwoDigits(day) + "." + TwoDigits(month) + "." + std::to_string(year);
}
