/*
 * Prepares the process, runs the conversion and ends with its result as exit status.
 */
#include "platform/platform.h"
#include "run/run.h"

int main(int argc, char** argv) {
  SetUpProcess();
  EndProcess(static_cast<unsigned long>(RunConversion(ParseArguments(argc, argv))));
}
