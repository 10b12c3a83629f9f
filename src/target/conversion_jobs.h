// The conversion split into jobs, one per segment of the country file
// (countryfile/reader.h), which the platform runs beside each other and
// the run puts into the target in order. A job that starts before the
// jobs ahead of it are in does not know its entry: it begins each line
// before its first header with a stand-in line start, and the lines are
// mended or dropped once the entry is known.
#ifndef CTYCONV_TARGET_CONVERSION_JOBS_H_
#define CTYCONV_TARGET_CONVERSION_JOBS_H_

#include <cstddef>
#include <cstdint>

#include "countryfile/reader.h"
#include "target/chunk.h"
#include "target/conversion.h"

// The most bytes a line of the country file may turn into, with the
// scratch bytes a kernel may write behind them.
constexpr std::size_t kMaxLineOutput = kMaxLineLength + 16 + kMaxChunkScratch;

// A segment's lines nearly always fit; a job whose output fills stops,
// and goes on once its output is in the target.
constexpr std::size_t kJobOutputSize = kSegmentSize;

// The length of the stand-in line start: that of every entry's but the
// one before the file's first header.
constexpr std::size_t kStandInStartSize = 9;

struct alignas(64) ConversionJob {
  const CountrySegment* Segment = nullptr;  // nullptr while the slot is free
  bool EntryKnown = false;                  // the job starts in Start
  EntryState Start;
  // Where the job goes on: with the segment's leading line, or at Next.
  bool LeadingDone = false;
  std::size_t Next = 0;

  // Where it writes, kJobOutputSize bytes.
  char* Output = nullptr;
  // What the job gave: the bytes of its output, those of them and the
  // prefixes counted before its first header, and the entry it ended in.
  std::size_t Written = 0;
  std::size_t HeadWritten = 0;
  std::uint64_t Prefixes = 0;
  std::uint64_t HeadPrefixes = 0;
  bool SawHeader = false;      // any header, starred or not
  bool SawEntryStart = false;  // a header that is not starred
  EntryState End;
  bool Whole = false;  // false when the output filled before the end
};

// One slot per segment that may be held.
extern ConversionJob Jobs[kSegmentsHeld];

// Runs the job in `slot`: what the platform's helpers call.
void ConvertJob(std::size_t slot);

// ConvertJob with the kernel of one usable level (target/chunk.h).
void ConvertJobAt(ChunkLevel level, ConversionJob& job);

#endif  // CTYCONV_TARGET_CONVERSION_JOBS_H_
