#include "run/run.h"

// Arguments are ignored: the run has no options and fixed file names.
int main() { return RunConversion(); }
