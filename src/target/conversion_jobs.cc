#include "target/conversion_jobs.h"

#include <algorithm>
#include <cstring>

#include "run/platform.h"
#include "target/target_file.h"

namespace {

char Outputs[kSegmentsHeld][kJobOutputSize];

ConversionJob JobWithOutput(std::size_t slot) {
  ConversionJob job;
  job.Output = Outputs[slot];
  return job;
}

// The lines before the job's first header, each begun with the stand-in,
// as `entry` has them: with its line start, or not at all.
void PutHead(const ConversionJob& job, const EntryState& entry) {
  if (entry.Skipped) return;
  const char* line = job.Output;
  const char* const end = job.Output + job.HeadWritten;
  while (line < end) {
    const char* const next =
        static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line))) + 1;
    PutBytes(entry.LineStart, entry.LineStartSize);
    PutBytes(line + kStandInStartSize, static_cast<std::size_t>(next - line) - kStandInStartSize);
    line = next;
  }
  PrefixCount += job.HeadPrefixes;
}

// Puts what the job gave into the target after what `entry` ended in, and
// leaves `entry` as the job ended.
void PutOutput(const ConversionJob& job, EntryState& entry) {
  PutHead(job, entry);
  PutBytes(job.Output + job.HeadWritten, job.Written - job.HeadWritten);
  PrefixCount += job.Prefixes - job.HeadPrefixes;
  if (job.EntryKnown) {
    entry = job.End;
    return;
  }
  if (job.SawHeader) entry.Skipped = job.End.Skipped;
  if (job.SawEntryStart) {
    std::memcpy(entry.LineStart, job.End.LineStart, sizeof entry.LineStart);
    entry.LineStartSize = job.End.LineStartSize;
  }
}

// Waits for the job in `slot`, puts it into the target and frees the slot
// and its segment. A job whose output filled goes on here, now that its
// entry is known.
void FinishAndPut(std::size_t slot, EntryState& entry) {
  FinishJob(slot);
  ConversionJob& job = Jobs[slot];
  PutOutput(job, entry);
  while (!job.Whole) {
    job.EntryKnown = true;
    job.Start = entry;
    ConvertJob(slot);
    PutOutput(job, entry);
  }
  job.Segment = nullptr;
  ReleaseCountrySegment();
}

}  // namespace

ConversionJob Jobs[kSegmentsHeld] = {JobWithOutput(0), JobWithOutput(1), JobWithOutput(2)};

void ConvertEntries() {
  static_assert(kSegmentsHeld == 3, "one output per slot above");
  const std::size_t slots = std::clamp<std::size_t>(JobHelpers(), 1, kSegmentsHeld);
  // A run that ended early in this process may have left jobs behind.
  for (ConversionJob& job : Jobs) job.Segment = nullptr;
  EntryState entry = Entry;
  std::size_t slot = 0;
  std::size_t running = 0;
  for (;;) {
    if (Jobs[slot].Segment != nullptr) {
      FinishAndPut(slot, entry);
      --running;
    }
    const CountrySegment* segment = NextCountrySegment();
    if (segment == nullptr) break;
    ConversionJob& job = Jobs[slot];
    job.Segment = segment;
    // Only when every job ahead is in is the entry known at the start.
    job.EntryKnown = running == 0;
    job.Start = entry;
    job.LeadingDone = false;
    job.Next = segment->Start;
    ++running;
    StartJob(slot);
    slot = (slot + 1) % slots;
  }
  for (std::size_t later = 1; later <= slots; ++later) {
    const std::size_t next = (slot + later) % slots;
    if (Jobs[next].Segment != nullptr) FinishAndPut(next, entry);
  }
  Entry = entry;
}
