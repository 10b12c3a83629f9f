// The entry points of each chunk kernel's unit: EmitPrefixChars and
// ConvertJob compiled with that kernel. The x86 units are built only
// for x86-64 (see CMakeLists.txt).
#ifndef CTYCONV_TARGET_CHUNK_UNITS_H_
#define CTYCONV_TARGET_CHUNK_UNITS_H_

#include <string_view>

struct ConversionJob;

char* EmitPrefixCharsPortable(std::string_view line, char* out);
void ConvertJobPortable(ConversionJob& job);

char* EmitPrefixCharsSse2(std::string_view line, char* out);
void ConvertJobSse2(ConversionJob& job);

char* EmitPrefixCharsSsse3(std::string_view line, char* out);
void ConvertJobSsse3(ConversionJob& job);

char* EmitPrefixCharsAvx2(std::string_view line, char* out);
void ConvertJobAvx2(ConversionJob& job);

#endif  // CTYCONV_TARGET_CHUNK_UNITS_H_
