/*
 * Prepares the process, runs the conversion and exits with its status.
 */
#include "platform/platform.h"
#include "run/own_window.h"
#include "run/run.h"

int main(int argc, char** argv) {
  SetUpProcess();
  EndProcess(static_cast<unsigned long>(RunAsStarted(ParseArguments(argc, argv))));
}
