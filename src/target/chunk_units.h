// The entry points of each chunk kernel's unit: EmitPrefixChars and
// ConvertEntries compiled with that kernel. The x86 units are built only
// for x86-64 (see CMakeLists.txt).
#ifndef CTYCONV_TARGET_CHUNK_UNITS_H_
#define CTYCONV_TARGET_CHUNK_UNITS_H_

#include <string_view>

char* EmitPrefixCharsPortable(std::string_view line, char* out);
void ConvertEntriesPortable();

char* EmitPrefixCharsSse2(std::string_view line, char* out);
void ConvertEntriesSse2();

char* EmitPrefixCharsSsse3(std::string_view line, char* out);
void ConvertEntriesSsse3();

char* EmitPrefixCharsAvx2(std::string_view line, char* out);
void ConvertEntriesAvx2();

#endif  // CTYCONV_TARGET_CHUNK_UNITS_H_
