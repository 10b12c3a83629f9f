// The ends of a run that the platform layer owns: the run-time error
// line, and the wait of a console window of the run's own.
#include <cstdio>

#include "platform/platform.h"

[[noreturn]] void RunTimeError(unsigned long code, const char* location) {
  char line[128];
  std::snprintf(line, sizeof line, "Runtime error %03lu at %s.", code, location);
  ShowErrorLine(line);
  HoldOwnWindow();
  EndProcess(code);
}

void HoldOwnWindow() {
  if (!RunsInOwnConsoleWindow()) return;
  ShowLine("Press Enter to close this window.");
  ReadConsoleAnswer();
}
