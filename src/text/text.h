// Small text routines shared by the console and the target file.
#ifndef CTYCONV_TEXT_TEXT_H_
#define CTYCONV_TEXT_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

// 0..99 as two decimal digits: 5 gives "05".
std::string TwoDigits(int number);

// dd.mm.yyyy, the year without leading zeros, however many digits it has.
std::string DateStamp(std::int64_t year, int month, int day);

#endif  // CTYCONV_TEXT_TEXT_H_
