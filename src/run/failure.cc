#include "run/failure.h"

#include <cstdio>

#include "run/platform.h"

[[noreturn]] void RunTimeError(unsigned long code, const char* location) {
  // A target write still in flight came first: it lands, or its own
  // failure is the one reported.
  FinishTransfers();
  char line[128];
  std::snprintf(line, sizeof line, "Runtime error %03lu at %s.", code, location);
  ShowErrorLine(line);
  EndProcess(code);
}
