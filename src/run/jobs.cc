/*
 * Sends a slot's work to the check or the conversion, whichever JobsUnderWay names when the job
 * runs.
 */
#include "run/jobs.h"

#include "countryfile/format_check.h"
#include "target/conversion_jobs.h"

JobKind JobsUnderWay = JobKind::kConversion;

void RunJob(std::size_t slot) {
  switch (JobsUnderWay) {
    case JobKind::kCheck:
      CheckJob(slot);
      return;
    case JobKind::kConversion:
      ConvertJob(slot);
      return;
  }
}
