// The work the platform's helpers do (platform.h: StartJob): the jobs of
// the pass under way, the check's or the conversion's.
#ifndef CTYCONV_RUN_JOBS_H_
#define CTYCONV_RUN_JOBS_H_

#include <cstddef>

enum class JobKind { kCheck, kConversion };

// Set by the pass before it starts its first job.
extern JobKind JobsUnderWay;

// Runs the job in `slot` of the pass under way.
void RunJob(std::size_t slot);

#endif  // CTYCONV_RUN_JOBS_H_
