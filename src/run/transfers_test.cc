// The overlapped transfers of the POSIX layer, helper threads and all.
// A failure ends the process, so each row runs in a child of its own and
// the test looks at its status, its error line and the file it leaves.
// The test process itself never transfers: a child forked from it starts
// its helpers afresh.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "run/failure.h"
#include "run/platform.h"
#include "test/temp_folder.h"

namespace {

// Several write calls' worth, so that one is still in flight when the
// next step comes.
const std::string kData = [] {
  std::string data;
  for (int i = 0; data.size() < (std::size_t{4} << 20); ++i) data += std::to_string(i) + "\r\n";
  return data;
}();

FileHandle CreateTarget() { return CreateForWriting("VEXA.NEW", "create VEXA.NEW"); }

FileHandle CreateFull() { return CreateForWriting("/dev/full", "create VEXA.NEW"); }

// A folder opens for reading, and every read of it fails (EISDIR).
FileHandle OpenUnreadable() { return open(".", O_RDONLY | O_CLOEXEC); }

char ReadBuffer[1024];

struct Outcome {
  int Status;
  std::string Errors;
};

class TransfersTest : public TempFolderTest {
 protected:
  // Runs `steps` in a child, which ends with status 0 if they return.
  static Outcome RunInChild(void (*steps)()) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      if (std::freopen("errors", "w", stderr) == nullptr) std::_Exit(99);
      steps();
      std::_Exit(0);
    }
    int status = -1;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return {-1, ""};
    return {WEXITSTATUS(status), ReadFile("errors")};
  }
};

TEST_F(TransfersTest, FailuresShowWhenFinished) {
  const struct {
    const char* name;
    void (*steps)();
    int status;
    const char* errors;
    bool whole_target;  // VEXA.NEW holds all of kData
  } rows[] = {
      {"a failed read-ahead that is dropped",
       [] {
         const FileHandle file = OpenUnreadable();
         StartRead(file, ReadBuffer, sizeof ReadBuffer, "read CTY.DAT");
         CloseFile(file, "close CTY.DAT");
       },
       0, "", false},
      {"a failed read-ahead left in flight at a failure",
       [] {
         StartRead(OpenUnreadable(), ReadBuffer, sizeof ReadBuffer, "read CTY.DAT");
         RunTimeError(kInputChanged, "read CTY.DAT");
       },
       100, "Runtime error 100 at read CTY.DAT.\n", false},
      {"a failed read, finished",
       [] {
         const FileHandle file = OpenUnreadable();
         StartRead(file, ReadBuffer, sizeof ReadBuffer, "read CTY.DAT");
         FinishRead(file);
       },
       21, "Runtime error 021 at read CTY.DAT.\n", false},
      {"a failed write, finished",
       [] {
         const FileHandle file = CreateFull();
         StartWrite(file, kData.data(), kData.size(), "write VEXA.NEW");
         FinishWrite(file);
       },
       28, "Runtime error 028 at write VEXA.NEW.\n", false},
      {"a failed write, finished by closing",
       [] {
         const FileHandle file = CreateFull();
         StartWrite(file, kData.data(), kData.size(), "write VEXA.NEW");
         CloseFile(file, "close VEXA.NEW");
       },
       28, "Runtime error 028 at write VEXA.NEW.\n", false},
      {"a failed write in flight comes before a later failure",
       [] {
         StartWrite(CreateFull(), kData.data(), kData.size(), "write VEXA.NEW");
         RunTimeError(kInputChanged, "read CTY.DAT");
       },
       28, "Runtime error 028 at write VEXA.NEW.\n", false},
      {"a write in flight lands before a failure shows",
       [] {
         StartWrite(CreateTarget(), kData.data(), kData.size(), "write VEXA.NEW");
         RunTimeError(kInputChanged, "read CTY.DAT");
       },
       100, "Runtime error 100 at read CTY.DAT.\n", true},
      {"a write in flight lands before the input fails to close",
       [] {
         const FileHandle input = OpenUnreadable();
         StartWrite(CreateTarget(), kData.data(), kData.size(), "write VEXA.NEW");
         close(static_cast<int>(input));
         CloseFile(input, "close CTY.DAT");
       },
       9, "Runtime error 009 at close CTY.DAT.\n", true},
  };
  for (const auto& row : rows) {
    std::remove("VEXA.NEW");
    const Outcome outcome = RunInChild(row.steps);
    EXPECT_EQ(outcome.Status, row.status) << row.name;
    EXPECT_EQ(outcome.Errors, row.errors) << row.name;
    if (row.whole_target) {
      const std::string target = ReadFile("VEXA.NEW");
      EXPECT_TRUE(target == kData) << row.name << ": " << target.size() << " bytes";
    }
  }
}

// Reads and writes in turn on both files, as a run makes them, move every
// byte in order.
TEST_F(TransfersTest, ReadsAndWritesInTurn) {
  WriteFile("CTY.DAT", kData);
  const Outcome outcome = RunInChild([] {
    static char blocks[2][100000];
    const FileHandle input = OpenForReading("CTY.DAT", "open CTY.DAT");
    const FileHandle target = CreateTarget();
    int next = 0;
    StartRead(input, blocks[next], sizeof blocks[next], "read CTY.DAT");
    for (;;) {
      const std::size_t got = FinishRead(input);
      if (got == 0) break;
      char* const block = blocks[next];
      next = 1 - next;
      // The earlier write is from the block to be read into next.
      FinishWrite(target);
      StartRead(input, blocks[next], sizeof blocks[next], "read CTY.DAT");
      StartWrite(target, block, got, "write VEXA.NEW");
    }
    CloseFile(input, "close CTY.DAT");
    CloseFile(target, "close VEXA.NEW");
  });
  EXPECT_EQ(outcome.Status, 0) << outcome.Errors;
  const std::string target = ReadFile("VEXA.NEW");
  EXPECT_TRUE(target == kData) << target.size() << " bytes";
}

}  // namespace
