/*
 * Checks both routines against tables of inputs and expected texts; a failing row names its number
 * or stamp.
 */
#include "text/text.h"

#include <gtest/gtest.h>

// The rows 9 and 10 stand on either side of the step from padded to plain.
TEST(TwoDigits, PadsOneDigitOnly) {
  const struct {
    int number;
    const char* digits;
  } rows[] = {{0, "00"}, {5, "05"}, {9, "09"}, {10, "10"}, {12, "12"}, {99, "99"}};
  for (const auto& row : rows) {
    EXPECT_EQ(TwoDigits(row.number), row.digits) << "number " << row.number;
  }
}

TEST(DateStamp, DayMonthYear) {
  const struct {
    // Needs 64 bits: 2147485547 is already above 2147483647, the largest 32-bit int.
    std::int64_t year;
    int month, day;
    const char* stamp;
  } rows[] = {
      {1996, 3, 7, "07.03.1996"},
      // The largest year a 32-bit tm_year holds, and beyond.
      {2147485547, 6, 15, "15.06.2147485547"},
      {std::int64_t{1} << 40, 1, 1, "01.01.1099511627776"},
      {2026, 12, 22, "22.12.2026"},
      {1980, 0, 0, "00.00.1980"},  // what a failed date query shows
      {2001, 10, 31, "31.10.2001"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(DateStamp(row.year, row.month, row.day), row.stamp) << row.stamp;
  }
}
