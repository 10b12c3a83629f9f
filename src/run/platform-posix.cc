#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "run/failure.h"
#include "run/platform.h"
#include "run/system_calls.h"
#include "target/conversion_jobs.h"

namespace {

// The file last opened for reading: the target must never be it.
bool InputKnown;
dev_t InputDevice;
ino_t InputInode;

bool IsRegularFile(const char* name) {
  struct stat info {};
  return stat(name, &info) == 0 && S_ISREG(info.st_mode);
}

void Check(int result, const char* location) {
  if (result != 0) RunTimeError(LastErrorCode(), location);
}

int OpenRetried(const char* name, int flags, const char* location) {
  int fd;
  do {
    fd = OpenCall(name, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) RunTimeError(LastErrorCode(), location);
  return fd;
}

// The work of a slot goes back and forth between the run and the slot's
// helper thread: Queued is set while the helper has it, and only the side
// holding the slot touches what the slot holds. One lock and condition
// per slot, so that each hand-off wakes only the thread waiting for it.
struct HandOff {
  std::atomic<bool> Queued{false};
  pthread_mutex_t Lock = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t Changed = PTHREAD_COND_INITIALIZER;
};

// A segment of the conversion passes through four hand-offs in about
// 100 us, and waking a thread that sleeps took about 10 us on the build
// machine. With a processor for each thread of the run a waiting side
// therefore watches its slot for a while before sleeping; with fewer,
// watching would keep a working thread off a processor.
bool WatchBeforeSleeping;
constexpr std::int64_t kWatchNanoseconds = 500'000;
constexpr int kRunThreadsAtMost = 2 + static_cast<int>(kSegmentsHeld);

std::int64_t Nanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Hands the slot to the helper (true) or back to the run (false).
void Pass(HandOff& hand_off, bool queued) {
  pthread_mutex_lock(&hand_off.Lock);
  hand_off.Queued.store(queued, std::memory_order_release);
  pthread_cond_signal(&hand_off.Changed);
  pthread_mutex_unlock(&hand_off.Lock);
}

bool Watch(const HandOff& hand_off, bool queued) {
  const std::int64_t until = Nanoseconds() + kWatchNanoseconds;
  do {
    if (hand_off.Queued.load(std::memory_order_acquire) == queued) return true;
  } while (Nanoseconds() < until);
  return false;
}

// Waits until the slot is handed to this side.
void Await(HandOff& hand_off, bool queued) {
  if (WatchBeforeSleeping && Watch(hand_off, queued)) return;
  pthread_mutex_lock(&hand_off.Lock);
  while (hand_off.Queued.load(std::memory_order_relaxed) != queued) {
    pthread_cond_wait(&hand_off.Changed, &hand_off.Lock);
  }
  pthread_mutex_unlock(&hand_off.Lock);
}

int UsableProcessors() {
  cpu_set_t usable;
  return sched_getaffinity(0, sizeof usable, &usable) == 0 ? CPU_COUNT(&usable) : 0;
}

// A read or a write in flight, one slot for each: the country file is
// only read and the target only written.
struct Transfer {
  int File = -1;  // -1: the slot is free
  char* Into = nullptr;
  const char* From = nullptr;  // set for a write
  std::size_t Size = 0;
  const char* Location = nullptr;
  bool Helped = false;    // a helper thread serves the slot
  bool Deferred = false;  // made by the caller instead, when it finishes
  HandOff Helper;         // the helper's until it has moved the bytes
  ssize_t Moved = 0;
  int Error = 0;
};

struct Outcome {
  ssize_t Moved;
  int Error;
  std::size_t Size;
  bool Writing;
  const char* Location;
};

// A read is made by the caller when it needs the data: a copy out of
// the page cache goes fastest on the thread that takes the data next,
// which then finds it in its own cache. A write goes to a helper thread,
// so that the run goes on converting while the kernel copies.
Transfer Read;
Transfer Write;

void Move(Transfer& transfer) {
  ssize_t moved;
  do {
    moved = transfer.From != nullptr ? WriteCall(transfer.File, transfer.From, transfer.Size)
                                     : ReadCall(transfer.File, transfer.Into, transfer.Size);
  } while (moved < 0 && errno == EINTR);
  transfer.Moved = moved;
  transfer.Error = errno;
}

void* Help(void* slot) {
  Transfer& transfer = *static_cast<Transfer*>(slot);
  for (;;) {
    Await(transfer.Helper, true);
    Move(transfer);
    Pass(transfer.Helper, false);
  }
}

// Once per process; when the helper cannot start, writes are made in
// the caller, as the fault build makes them.
bool StartWriteHelper() {
  if (!TransfersOverlap()) return false;
  WatchBeforeSleeping = UsableProcessors() >= kRunThreadsAtMost;
  pthread_t helper;
  Write.Helped = pthread_create(&helper, nullptr, Help, &Write) == 0;
  if (Write.Helped) pthread_detach(helper);
  return true;
}

Transfer* InFlight(int file) {
  if (Read.File == file) return &Read;
  if (Write.File == file) return &Write;
  return nullptr;
}

// Frees the slot before its outcome is reported, since RunTimeError
// settles whatever is still in flight.
Outcome Wait(Transfer& transfer) {
  if (transfer.Deferred) {
    Move(transfer);
  } else {
    Await(transfer.Helper, false);
  }
  transfer.File = -1;
  return {transfer.Moved, transfer.Error, transfer.Size, transfer.From != nullptr,
          transfer.Location};
}

// A deferred read that is dropped never happens at all.
void Drop(Transfer& transfer) {
  if (transfer.Deferred) {
    transfer.File = -1;
  } else {
    Wait(transfer);
  }
}

std::size_t Report(const Outcome& done) {
  if (done.Moved < 0) RunTimeError(static_cast<unsigned long>(done.Error), done.Location);
  if (done.Writing && static_cast<std::size_t>(done.Moved) != done.Size) {
    RunTimeError(kShortWrite, done.Location);
  }
  return static_cast<std::size_t>(done.Moved);
}

// A write is finished and its failure reported; a read is dropped.
void Settle(Transfer& transfer) {
  if (transfer.From != nullptr) {
    Report(Wait(transfer));
  } else {
    Drop(transfer);
  }
}

void Start(int file, char* into, const char* from, std::size_t size, const char* location) {
  static const bool kOverlapped = StartWriteHelper();
  Transfer& transfer = from != nullptr ? Write : Read;
  // A second read or write in flight is a fault of the caller.
  if (transfer.File >= 0) std::abort();
  transfer.File = file;
  transfer.Into = into;
  transfer.From = from;
  transfer.Size = size;
  transfer.Location = location;
  transfer.Deferred = !kOverlapped || !transfer.Helped;
  if (transfer.Deferred) {
    // A write goes out where it starts, a read waits until its data is
    // needed.
    if (from != nullptr) Report(Wait(transfer));
    return;
  }
  Pass(transfer.Helper, true);
}

// A job handed to a helper thread of its own slot.
struct JobHelper {
  bool Started = false;
  bool Helped = false;  // a helper thread serves the slot
  HandOff Helper;       // the helper's until the job is done
};

constexpr std::size_t kJobSlots = 8;
JobHelper JobSlots[kJobSlots];

void* HelpWithJobs(void* slot) {
  JobHelper& helper = *static_cast<JobHelper*>(slot);
  const auto index = static_cast<std::size_t>(&helper - JobSlots);
  for (;;) {
    Await(helper.Helper, true);
    ConvertJob(index);
    Pass(helper.Helper, false);
  }
}

}  // namespace

void SetUpProcess() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    // open gives the lowest free descriptor, which is this one.
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF && open("/dev/null", O_RDWR) != fd) {
      RunTimeError(LastErrorCode(), "open /dev/null");
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

std::string FindFile(const char* name) {
  if (IsRegularFile(name)) return name;
  // Archives and Linux packages often ship the file in lower case.
  DIR* folder = opendir(".");
  if (folder == nullptr) return "";
  std::string first;
  while (const dirent* entry = readdir(folder)) {
    if (strcasecmp(entry->d_name, name) != 0 || !IsRegularFile(entry->d_name)) continue;
    if (first.empty() || std::strcmp(entry->d_name, first.c_str()) < 0) first = entry->d_name;
  }
  closedir(folder);
  return first;
}

FileHandle OpenForReading(const char* name, const char* location) {
  // Without O_NONBLOCK a FIFO put in the file's place waits for a writer.
  const int fd = OpenRetried(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC, location);
  struct stat info {};
  Check(IdentityCall(fd, &info), location);
  if (!S_ISREG(info.st_mode)) RunTimeError(kInputChanged, location);
  InputKnown = true;
  InputDevice = info.st_dev;
  InputInode = info.st_ino;
  return fd;
}

FileHandle CreateForWriting(const char* name, const char* location) {
  // Not truncated yet: another run may hold it, or it may be the input.
  // O_NONBLOCK makes a FIFO without reader fail at once (ENXIO).
  const int fd = OpenRetried(name, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, location);
  struct stat info {};
  Check(IdentityCall(fd, &info), location);
  if (InputKnown && info.st_dev == InputDevice && info.st_ino == InputInode) {
    RunTimeError(EBUSY, location);
  }
  // A file system without locks (some network and FUSE ones) cannot keep
  // a second run out, which is no reason never to write there.
  if (LockCall(fd) != 0 && errno != ENOLCK && errno != EOPNOTSUPP) {
    RunTimeError(LastErrorCode(), location);
  }
  // Devices such as /dev/full cannot be truncated, and need not be; nor
  // need a file that is empty once it is ours. Truncating one costs: ext4
  // then writes the whole new file out when it is closed (auto_da_alloc),
  // about 30 ms for a 147 MB target.
  Check(IdentityCall(fd, &info), location);
  if (S_ISREG(info.st_mode) && info.st_size > 0) {
    int result;
    do {
      result = TruncateCall(fd);
    } while (result != 0 && errno == EINTR);
    Check(result, location);
  }
  // Writes into a FIFO with a reader wait for it, as writes do.
  Check(SetFlagsCall(fd, 0), location);
  return fd;
}

void StartRead(FileHandle file, char* buffer, std::size_t size, const char* location) {
  Start(static_cast<int>(file), buffer, nullptr, size, location);
}

std::size_t FinishRead(FileHandle file) { return Report(Wait(*InFlight(static_cast<int>(file)))); }

void StartWrite(FileHandle file, const char* data, std::size_t size, const char* location) {
  Start(static_cast<int>(file), nullptr, data, size, location);
}

void FinishWrite(FileHandle file) {
  if (Transfer* transfer = InFlight(static_cast<int>(file))) Report(Wait(*transfer));
}

void FinishTransfers() {
  for (Transfer* transfer : {&Read, &Write}) {
    if (transfer->File >= 0) Settle(*transfer);
  }
}

void CloseFile(FileHandle file, const char* location) {
  if (Transfer* transfer = InFlight(static_cast<int>(file))) Settle(*transfer);
  // Retrying close after EINTR may close another file; report it instead.
  if (CloseCall(static_cast<int>(file)) != 0) RunTimeError(LastErrorCode(), location);
}

std::size_t JobHelpers() {
  if (!TransfersOverlap()) return 0;
  return std::min<std::size_t>(static_cast<std::size_t>(UsableProcessors()), kJobSlots);
}

// A slot whose helper cannot start runs its jobs in the caller.
void StartJob(std::size_t slot) {
  JobHelper& helper = JobSlots[slot];
  if (!helper.Started) {
    helper.Started = true;
    pthread_t thread;
    helper.Helped =
        TransfersOverlap() && pthread_create(&thread, nullptr, HelpWithJobs, &helper) == 0;
    if (helper.Helped) pthread_detach(thread);
  }
  if (!helper.Helped) {
    ConvertJob(slot);
    return;
  }
  Pass(helper.Helper, true);
}

void FinishJob(std::size_t slot) {
  JobHelper& helper = JobSlots[slot];
  if (helper.Helped) Await(helper.Helper, false);
}

CalendarDate FileDate(FileHandle file) {
  struct stat info {};
  std::tm local{};
  if (FileStatusCall(static_cast<int>(file), &info) != 0 ||
      localtime_r(&info.st_mtime, &local) == nullptr) {
    return {1980, 0, 0};
  }
  return {std::int64_t{local.tm_year} + 1900, local.tm_mon + 1, local.tm_mday};
}

void ClearConsole() {
  if (isatty(STDOUT_FILENO) == 1) {
    std::fputs("\x1b[H\x1b[2J", stdout);
  }
}

unsigned long LastErrorCode() { return static_cast<unsigned long>(errno); }
