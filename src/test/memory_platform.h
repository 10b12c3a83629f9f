// Test support: the platform layer over files held in memory and a
// captured console, so that whole runs go through RunConversion() inside
// a test or a fuzzer. Link memory_platform.cc in place of a real one.
#ifndef CTYCONV_TEST_MEMORY_PLATFORM_H_
#define CTYCONV_TEST_MEMORY_PLATFORM_H_

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "run/run.h"

// The current folder: file names and their bytes.
extern std::map<std::string, std::string> MemoryFiles;

// Standard output and error as one text, in the order shown.
extern std::string MemoryConsole;

// When above 0, no read gives more bytes than this, as a pipe or a
// network file system may do.
extern std::size_t MemoryReadLimit;

// When set, what CTY.DAT holds from its second opening on: the file
// replaced between the check and the conversion.
extern std::optional<std::string> MemoryInputAfterCheck;

// Whether the run has a console window of its own, as from a double-click.
extern bool MemoryOwnWindow;

// The lines typed on the console, one for each read; once they are used
// up, the input has ended. A line read is echoed on the console, as a
// console shows what is typed.
extern std::deque<std::string> MemoryAnswers;

// How often the screen was cleared.
extern unsigned MemoryClears;

// Runs one conversion over MemoryFiles as main runs it, from a cleared
// console, and gives its exit status, also when a failure ends it. Every
// file is dated 7 March 1996.
unsigned long RunInMemory(const RunOptions& options = {});

#endif  // CTYCONV_TEST_MEMORY_PLATFORM_H_
