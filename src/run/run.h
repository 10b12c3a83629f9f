// One conversion run, from the banner to the summary.
#ifndef CTYCONV_RUN_RUN_H_
#define CTYCONV_RUN_RUN_H_

// What the command line asks for; the page gives "--fold" itself, after
// a refusal with the hint at it or from its "Fold long lines" button.
struct RunOptions {
  // Today's country files: lines of up to 255 characters, comment lines,
  // and target lines folded to 80 characters.
  bool Fold = false;
  bool Help = false;
  bool Version = false;
  // Never from the command line: a second run in the same window shows
  // its lines below the first's.
  bool KeepScreen = false;
};

// "--fold", "--help" and "--version" wherever they stand; every other
// argument is ignored.
RunOptions ParseArguments(int argc, const char* const* argv);

// Runs the conversion in the current folder, or shows the usage or the
// version without touching any file, and gives the exit status of an
// orderly end; a failed file operation ends the process instead.
int RunConversion(const RunOptions& options = {});

// Whether the last RunConversion refused the file with the hint at
// --fold: the file is of today's layout, which --fold reads.
bool LastRunRefusedForFold();

#endif  // CTYCONV_RUN_RUN_H_
