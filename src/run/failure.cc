#include "run/failure.h"

#include <cstdio>
#include <cstdlib>

[[noreturn]] void RunTimeError(unsigned long code, const char* location) {
  // The error goes to stderr; flushing stdout first keeps it the last
  // line on the console.
  std::fflush(stdout);
  std::fprintf(stderr, "Runtime error %03lu at %s.\n", code, location);
  std::fflush(stderr);
  std::_Exit(static_cast<int>(code));
}
