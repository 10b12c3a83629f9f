#include "platform/platform.h"
#include "run/run.h"

// Arguments are ignored: the run has no options and fixed file names.
int main() {
  SetUpProcess();
  EndProcess(static_cast<unsigned long>(RunConversion()));
}
