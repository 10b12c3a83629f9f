#include "countryfile/format_check.h"

#include <algorithm>
#include <cstring>

#include "run/jobs.h"
#include "run/platform.h"

namespace {

constexpr std::size_t kMaxGoodLength = 82;

// Columns 37 to 39, of a line that has them: one of the codes, then a
// colon.
[[gnu::always_inline]] inline bool IsContinentField(CountryLine line) {
  static constexpr const char* kContinentCodes[] = {"NA", "SA", "AF", "EU", "OC", "AS"};
  if (line[38] != ':') return false;
  for (const char* code : kContinentCodes) {
    if (std::memcmp(line.data() + 36, code, 2) == 0) return true;
  }
  return false;
}

// IsBadLine, inlined into the check's loop, where it runs once per line.
// A header needs column 48, so one length test covers all its columns
// (29, 34 and 48, counted from 1).
[[gnu::always_inline]] inline bool BreaksLayout(CountryLine line) {
  if (line.empty() || line.size() > kMaxGoodLength) return true;
  if (line.front() == ' ') return line.back() != ',' && line.back() != ';';
  return line.size() < 48 || line[28] != ':' || line[33] != ':' || line[47] != ':' ||
         !IsContinentField(line);
}

}  // namespace

bool IsBadLine(CountryLine line) { return BreaksLayout(line); }

CheckingJob CheckingJobs[kSegmentsHeld];

// Each line that ends inside the segment is walked with the position in a
// register. Cutting a line to its first 255 characters cannot change the
// verdict: either way it is too long.
void CheckJob(std::size_t slot) {
  CheckingJob& job = CheckingJobs[slot];
  const CountrySegment& segment = *job.Segment;
  std::uint64_t lines = 0;
  job.Bad = false;
  if (segment.Leading.data() != nullptr) {
    ++lines;
    job.Bad = BreaksLayout(segment.Leading);
  }
  const char* const data = segment.Data;
  const std::uint64_t* const line_ends = segment.LineEnds;
  for (std::size_t start = segment.Start; !job.Bad && start < segment.End;) {
    const std::size_t end = country_file::FindLineEndIn(line_ends, start);
    ++lines;
    job.Bad = BreaksLayout({data + start, end - start});
    start = country_file::LineAfterIn(data, end);
  }
  job.Lines = lines;
}

namespace {

// Waits for the job in `slot` and frees it; adds its lines to `lines`
// unless a bad line came before, and gives the number of the first bad
// line so far.
std::uint64_t FinishChecking(std::size_t slot, std::uint64_t& lines, std::uint64_t first_bad) {
  FinishJob(slot);
  CheckingJob& job = CheckingJobs[slot];
  job.Segment = nullptr;
  ReleaseCountrySegment();
  if (first_bad > 0) return first_bad;
  lines += job.Lines;
  return job.Bad ? lines : 0;
}

}  // namespace

std::uint64_t CheckCountryFile() {
  JobsUnderWay = JobKind::kCheck;
  const std::size_t slots = std::clamp<std::size_t>(JobHelpers(), 1, kSegmentsHeld);
  for (CheckingJob& job : CheckingJobs) job.Segment = nullptr;
  OpenCountryFile();
  std::uint64_t lines = 0;
  std::uint64_t first_bad = 0;
  std::size_t slot = 0;
  for (;;) {
    if (CheckingJobs[slot].Segment != nullptr) first_bad = FinishChecking(slot, lines, first_bad);
    if (first_bad > 0) break;
    const CountrySegment* segment = NextCountrySegment();
    if (segment == nullptr) break;
    CheckingJobs[slot].Segment = segment;
    StartJob(slot);
    slot = (slot + 1) % slots;
  }
  // The jobs still running read segments that closing the file frees.
  for (std::size_t later = 1; later <= slots; ++later) {
    const std::size_t next = (slot + later) % slots;
    if (CheckingJobs[next].Segment != nullptr) first_bad = FinishChecking(next, lines, first_bad);
  }
  CloseCountryFile();
  return first_bad;
}
