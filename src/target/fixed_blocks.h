// The fixed blocks of the target: the commented header before the
// converted entries, the contest section after them, and the trailer.
#ifndef CTYCONV_TARGET_FIXED_BLOCKS_H_
#define CTYCONV_TARGET_FIXED_BLOCKS_H_

#include <string_view>

void WriteHeaderBlock(std::string_view date_stamp);

// The nine fixed countries' own lines; their prefixes are never counted.
void WriteFixedSection();

void WriteTrailer();

#endif  // CTYCONV_TARGET_FIXED_BLOCKS_H_
