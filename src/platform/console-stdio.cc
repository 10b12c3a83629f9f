// The console and the process end through the C library, the same on
// every platform. On Windows, standard output stays in text mode: a
// Windows console program ends its lines with CR LF.
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

void ShowLine(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

void ShowErrorLine(std::string_view text) {
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

[[noreturn]] void EndProcess(unsigned long status) {
  std::fflush(stdout);
  std::_Exit(static_cast<int>(status));
}

void ShowPrompt(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}
