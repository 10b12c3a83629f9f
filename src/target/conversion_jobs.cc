#include "target/conversion_jobs.h"

#include <algorithm>
#include <cstring>

#include "run/platform.h"
#include "target/target_file.h"

ConversionJob Jobs[kSegmentsHeld];

namespace {

// One more output than jobs at once: the output of the job last put into
// the target is still being written while the next job starts.
constexpr std::size_t kOutputs = kSegmentsHeld + 1;
char Outputs[kOutputs][kJobOutputSize];

// Begins each line of the job's head with `entry`'s line start: over the
// stand-in in place when it is as long, or else, before the file's first
// header, by copying the lines into the target. Gives where the job's
// output that is still to go out begins.
std::size_t MendHead(const ConversionJob& job, const EntryState& entry) {
  const bool in_place = entry.LineStartSize == kStandInStartSize;
  char* const end = job.Output + job.HeadWritten;
  for (char* line = job.Output; line < end;) {
    char* const next =
        static_cast<char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line))) + 1;
    if (in_place) {
      std::memcpy(line, entry.LineStart, kStandInStartSize);
    } else {
      PutBytes(entry.LineStart, entry.LineStartSize);
      PutBytes(line + kStandInStartSize, static_cast<std::size_t>(next - line) - kStandInStartSize);
    }
    line = next;
  }
  return in_place ? 0 : job.HeadWritten;
}

// Puts what the job gave into the target after what `entry` ended in, and
// leaves `entry` as the job ended. A whole job's output is written as it
// stands; that of a job that stopped is copied, since the job goes on in
// the same output.
void PutOutput(const ConversionJob& job, EntryState& entry) {
  const std::size_t from = entry.Skipped ? job.HeadWritten : MendHead(job, entry);
  if (!entry.Skipped) PrefixCount += job.HeadPrefixes;
  PrefixCount += job.Prefixes - job.HeadPrefixes;
  if (job.Whole) {
    WriteThrough(job.Output + from, job.Written - from);
  } else {
    PutBytes(job.Output + from, job.Written - from);
  }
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

void ConvertEntries() {
  const std::size_t slots = std::clamp<std::size_t>(JobHelpers(), 1, kSegmentsHeld);
  // A run that ended early in this process may have left jobs behind.
  for (ConversionJob& job : Jobs) job.Segment = nullptr;
  EntryState entry = Entry;
  std::size_t slot = 0;
  // The jobs take the outputs in turn, so a job never gets the one still
  // being written: that is the output of the job before the last put.
  std::size_t output = 0;
  for (;;) {
    // The next segment first, so that the read after it is under way
    // while the oldest job is waited for.
    const CountrySegment* segment = NextCountrySegment();
    if (Jobs[slot].Segment != nullptr) FinishAndPut(slot, entry);
    if (segment == nullptr) break;
    // Only when every job ahead is in is the entry known at the start.
    ConversionJob& job = Jobs[slot];
    job.EntryKnown = std::none_of(std::begin(Jobs), std::end(Jobs), [](const ConversionJob& ahead) {
      return ahead.Segment != nullptr;
    });
    job.Segment = segment;
    job.Start = entry;
    job.LeadingDone = false;
    job.Next = segment->Start;
    job.Output = Outputs[output];
    output = (output + 1) % (slots + 1);
    StartJob(slot);
    slot = (slot + 1) % slots;
  }
  for (std::size_t later = 1; later <= slots; ++later) {
    const std::size_t next = (slot + later) % slots;
    if (Jobs[next].Segment != nullptr) FinishAndPut(next, entry);
  }
  Entry = entry;
}
