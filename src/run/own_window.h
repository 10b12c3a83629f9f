// A run as it was started. Double-clicked in Explorer, the program has a
// console window of its own, which closes the moment the process ends and
// lets no one type --fold.
#ifndef CTYCONV_RUN_OWN_WINDOW_H_
#define CTYCONV_RUN_OWN_WINDOW_H_

#include "run/run.h"

// RunConversion, and in a console window of the run's own also: a file
// refused for want of --fold is offered a run with it, and the window
// waits for Enter before it closes. Gives the exit status of the last run.
int RunAsStarted(const RunOptions& options);

#endif  // CTYCONV_RUN_OWN_WINDOW_H_
