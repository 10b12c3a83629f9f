/*
 * Wraps a conversion for a console window that closes with the process: it offers one folded retry
 * after a refusal, then holds the window.
 */
#include "run/own_window.h"

#include <optional>
#include <string>

#include "platform/platform.h"
#include "run/run.h"

namespace {

// Enter alone is yes, as the capital Y of [Y/n] promises.
bool AnswersYes(const std::optional<std::string>& answer) {
  // End of input counts as no.
  return answer && (answer->empty() || *answer == "y" || *answer == "Y");
}

}  // namespace

int RunAsStarted(const RunOptions& options) {
  if (!RunsInOwnConsoleWindow()) return RunConversion(options);
  int status = RunConversion(options);
  if (LastRunRefusedForFold()) {
    ShowPrompt("Convert it with long lines folded, as ctyconv --fold does? [Y/n] ");
    if (AnswersYes(ReadConsoleAnswer())) {
      RunOptions folded = options;
      folded.Fold = true;
      // Keeps the refused run's lines on screen above the second run.
      folded.KeepScreen = true;
      status = RunConversion(folded);
    }
  }
  HoldOwnWindow();
  return status;
}
