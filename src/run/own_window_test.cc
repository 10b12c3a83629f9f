#include "run/own_window.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>

#include "test/memory_platform.h"

namespace {

const std::string kHeader =
    "Germany:                  14:  28:  EU:   51.00:   -10.00:    -1.0:  DL:\r\n";
const std::string kBanner = "Conversion of CTY.DAT (by CT QX7R) for LUMAlog\n";
const std::string kQuestion = "Convert it with long lines folded, as ctyconv --fold does? [Y/n] ";
const std::string kClose = "Press Enter to close this window.\n";

// Today's layout: a prefix line of 94 characters, which only --fold reads.
const std::string kTodays = kHeader + "    " + [] {
  std::string prefixes;
  for (int i = 0; i < 29; ++i) prefixes += "DA,";
  return prefixes;
}() + "DA;\r\n";

const std::string kRefusedForFold =
    kBanner +
    "Format of CTY.DAT unknown.\nFirst error indicated at line nr 2\nProgramu aborted...\n"
    "Line 2 is longer than 82 characters.\n"
    "ctyconv --fold converts country files with lines of up to 255 characters and comment "
    "lines that begin with #.\n";

struct Outcome {
  unsigned long Status;
  std::string Console;
  std::optional<std::string> Target;
};

// One run of the program over `input` as CTY.DAT (none when absent), with the typed lines
// `answers`; gives what it showed and wrote, and how many lines it left
// unread in `answers`.
Outcome RunProgram(bool own_window, const std::optional<std::string>& input,
                   const RunOptions& options, std::deque<std::string>& answers) {
  MemoryOwnWindow = own_window;
  MemoryAnswers = answers;
  MemoryFiles.clear();
  if (input) MemoryFiles["CTY.DAT"] = *input;
  const unsigned long status = RunInMemory(options);
  answers = MemoryAnswers;
  MemoryOwnWindow = false;
  MemoryAnswers.clear();
  std::optional<std::string> target;
  if (MemoryFiles.contains("VEXA.NEW")) target = MemoryFiles["VEXA.NEW"];
  return {status, MemoryConsole, target};
}

Outcome PlainRun(const std::string& input, const RunOptions& options) {
  std::deque<std::string> none;
  return RunProgram(false, input, options, none);
}

// Only a window of the run's own is asked anything; there, a file that
// --fold would read is offered a folded run, the answer decides, and the
// window waits for Enter at the end of every run.
TEST(RunAsStarted, OwnWindowAsksAndWaits) {
  const Outcome folded = PlainRun(kTodays, {.Fold = true});
  ASSERT_NE(folded.Console.find("Conversion ready"), std::string::npos) << folded.Console;
  ASSERT_TRUE(folded.Target);
  const std::string old_layout = kHeader + "    DA,DB;\r\n";
  const Outcome plain = PlainRun(old_layout, {});
  // The folded run is refused as well: line 3 is too long even for --fold.
  const std::string too_long = kTodays + "    " + std::string(260, 'A') + ";\r\n";
  const std::string too_long_refused =
      kBanner +
      "Format of CTY.DAT unknown.\nFirst error indicated at line nr 3\nProgramu aborted...\n"
      "Line 3 is longer than 255 characters.\n";

  const struct {
    const char* name;
    bool own_window;
    std::optional<std::string> input;
    RunOptions options;
    std::deque<std::string> answers;
    std::string console;
    std::optional<std::string> target;
    std::size_t answers_left;
  } rows[] = {
      {"Command Prompt: nothing asked", false, kTodays, {}, {"y", ""}, kRefusedForFold, {}, 2},
      {"answer y",
       true,
       kTodays,
       {},
       {"y", ""},
       kRefusedForFold + kQuestion + "y\n" + folded.Console + kClose + "\n",
       folded.Target,
       0},
      {"answer Y",
       true,
       kTodays,
       {},
       {"Y", ""},
       kRefusedForFold + kQuestion + "Y\n" + folded.Console + kClose + "\n",
       folded.Target,
       0},
      {"answer Enter",
       true,
       kTodays,
       {},
       {"", ""},
       kRefusedForFold + kQuestion + "\n" + folded.Console + kClose + "\n",
       folded.Target,
       0},
      {"answer n",
       true,
       kTodays,
       {},
       {"n", ""},
       kRefusedForFold + kQuestion + "n\n" + kClose + "\n",
       {},
       0},
      {"answer yes is not y",
       true,
       kTodays,
       {},
       {"yes", ""},
       kRefusedForFold + kQuestion + "yes\n" + kClose + "\n",
       {},
       0},
      {"end of input at the question",
       true,
       kTodays,
       {},
       {},
       kRefusedForFold + kQuestion + kClose,
       {},
       0},
      {"y, then end of input at the close",
       true,
       kTodays,
       {},
       {"y"},
       kRefusedForFold + kQuestion + "y\n" + folded.Console + kClose,
       folded.Target,
       0},
      {"the window waits for one line only",
       true,
       kTodays,
       {},
       {"n", "", "y"},
       kRefusedForFold + kQuestion + "n\n" + kClose + "\n",
       {},
       1},
      {"a good file: just the closing prompt",
       true,
       old_layout,
       {},
       {""},
       plain.Console + kClose + "\n",
       plain.Target,
       0},
      {"missing file",
       true,
       {},
       {},
       {""},
       kBanner + "CTY.DAT missing!\nProgram aborted...\n" + kClose + "\n",
       {},
       0},
      {"refused without the hint: not asked",
       true,
       kHeader + "\r\n",
       {},
       {"y", ""},
       kBanner +
           "Format of CTY.DAT unknown.\nFirst error indicated at line nr 2\nProgramu aborted...\n"
           "Line 2 is empty.\n" +
           kClose + "y\n",
       {},
       1},
      {"started with --fold: converted, not asked",
       true,
       kTodays,
       {.Fold = true},
       {""},
       folded.Console + kClose + "\n",
       folded.Target,
       0},
      {"the folded run refused too: asked once",
       true,
       too_long,
       {},
       {"", "", "y"},
       kRefusedForFold + kQuestion + "\n" + too_long_refused + kClose + "\n",
       {},
       1},
      {"--help",
       true,
       kTodays,
       {.Help = true},
       {""},
       PlainRun(kTodays, {.Help = true}).Console + kClose + "\n",
       {},
       0},
  };
  for (const auto& row : rows) {
    std::deque<std::string> answers = row.answers;
    Outcome outcome = RunProgram(row.own_window, row.input, row.options, answers);
    EXPECT_EQ(outcome.Status, 0U) << row.name;
    EXPECT_EQ(outcome.Console, row.console) << row.name;
    EXPECT_EQ(outcome.Target, row.target) << row.name;
    EXPECT_EQ(answers.size(), row.answers_left) << row.name;
    // The folded run goes on below the lines of the refused one.
    EXPECT_EQ(MemoryClears, row.options.Help ? 0U : 1U) << row.name;
  }
}

// A failure's line stays readable in a window of the run's own, as any
// other end does; elsewhere the process ends at once.
TEST(RunAsStarted, RunTimeErrorWaitsInOwnWindow) {
  const std::string failure =
      "Date stamp of original CTY.DAT -  07.03.1996\nRuntime error 100 at read CTY.DAT.\n";
  const struct {
    const char* name;
    bool own_window;
    RunOptions options;
    std::deque<std::string> answers;
    std::string console_end;
    std::size_t answers_left;
  } rows[] = {
      {"Command Prompt", false, {}, {""}, failure, 1},
      {"own window", true, {}, {"", ""}, failure + kClose + "\n", 1},
      {"own window, end of input", true, {}, {}, failure + kClose, 0},
      {"own window, --fold", true, {.Fold = true}, {""}, failure + kClose + "\n", 0},
  };
  for (const auto& row : rows) {
    std::deque<std::string> answers = row.answers;
    // The file changes between the check and the conversion.
    MemoryInputAfterCheck = kHeader + "    DB;\r\n";
    const Outcome outcome =
        RunProgram(row.own_window, kHeader + "    DA;\r\n", row.options, answers);
    MemoryInputAfterCheck.reset();
    EXPECT_EQ(outcome.Status, 100U) << row.name;
    EXPECT_TRUE(outcome.Console.ends_with(row.console_end)) << row.name << "\n" << outcome.Console;
    EXPECT_EQ(answers.size(), row.answers_left) << row.name;
  }
}

// The usage ends with the platform's pointer to the manual, which on
// Windows is README.txt: there is no man there.
TEST(RunConversion, UsageEndsWithThePlatformsManual) {
  const Outcome help = PlainRun(kTodays, {.Help = true});
  EXPECT_TRUE(help.Console.starts_with("Usage: ctyconv [--fold]\n")) << help.Console;
  EXPECT_TRUE(help.Console.ends_with("\nMore in the memory platform.\n")) << help.Console;
}

}  // namespace
