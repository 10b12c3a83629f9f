// One conversion run, from the banner to the summary.
#ifndef CTYCONV_RUN_RUN_H_
#define CTYCONV_RUN_RUN_H_

// Runs the conversion in the current folder and gives the exit status of
// an orderly end; a failed file operation ends the process instead.
int RunConversion();

#endif  // CTYCONV_RUN_RUN_H_
