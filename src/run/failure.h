// The one way a failed file operation ends the run.
#ifndef CTYCONV_RUN_FAILURE_H_
#define CTYCONV_RUN_FAILURE_H_

// A write that moved fewer bytes than asked (a full disk).
constexpr unsigned long kShortWrite = 101;

// The country file changed while the run read it: the bytes converted are
// not the bytes checked.
constexpr unsigned long kInputChanged = 100;

// Shows "Runtime error NNN at <location>." after all console output so
// far and ends the process with `code` as its status. Nothing is closed
// or removed first: a partial target stays as written, with the write
// still in flight, if any, landed before the line shows.
[[noreturn]] void RunTimeError(unsigned long code, const char* location);

#endif  // CTYCONV_RUN_FAILURE_H_
