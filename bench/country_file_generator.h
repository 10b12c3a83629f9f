// Country files of any size, for the benchmarks: headers with every
// field, prefix lines with overrides and exact calls, some starred entries
// and the nine fixed countries.
#ifndef CTYCONV_BENCH_COUNTRY_FILE_GENERATOR_H_
#define CTYCONV_BENCH_COUNTRY_FILE_GENERATOR_H_

#include <cstdint>
#include <string>

// Long entries of many exact calls, or entries shaped like those of a
// real country file: one to six prefix lines of about 76 characters,
// mostly prefixes with a few overrides and exact calls.
enum class EntryShape { kLongLists, kRealShaped };

// Appends whole entries to `text` until it holds at least `bytes` bytes.
// The same seed gives the same file.
void AppendCountryFile(std::string& text, std::uint64_t bytes, std::uint32_t seed = 1,
                       EntryShape shape = EntryShape::kLongLists);

// Appends one entry (header line and prefix lines, CR LF ends) to `text`;
// call with entry = 0, 1, 2, ... to build a file piece by piece.
void AppendEntry(std::string& text, std::uint64_t entry, std::uint32_t& random);
void AppendRealShapedEntry(std::string& text, std::uint64_t entry, std::uint32_t& random);

#endif  // CTYCONV_BENCH_COUNTRY_FILE_GENERATOR_H_
