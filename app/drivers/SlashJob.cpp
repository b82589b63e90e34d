#include "app/drivers/SlashJob.h"

#include <memory>

#include "app/CommandLine.h"
#include "app/drivers/BatchOutcomes.h"
#include "app/drivers/DriverHost.h"
#include "app/drivers/MenuBatch.h"
#include "dialogs/BatchOptions.h"
#include "dialogs/CreateOptions.h"
#include "platform/window/Window.h"

void CSlashJob::Run(const std::string& line) {
  SSlashJob job = ParseSlashJob(line);
  bool checkPins = true;
  if (job.analogPins == "-1") {
    // The channels write straight into the .mat file.
    m_host.Settings().exports.matlabDirectWrite = 1;
    job.analogPins.clear();
    checkPins = false;
  }
  // A wrong list ends the job; the report line names the file, the list and the cause.
  auto pinListError = [&](const char* which, const std::string& list, const std::string& cause) {
    CWindow& window = m_host.Window();
    window.MessageBox("Error in the pin list", window.Loop().GetAppName(), EPromptKind::eError, eAnswerOk);
    m_host.ReportFrameLine("(" + job.sourceFile + ")Error in the pin list: " + which + " pins \"" + list + "\": " +
                           cause);
    m_host.Outcomes().AddFailure();
    window.PostMessage(WM_CLOSE);
  };
  if (checkPins) {
    if (const std::string why = PinListProblem(job.analogPins); !why.empty())
      return pinListError("analog", job.analogPins, why);
    if (const std::string why = PinListProblem(job.digitalPins); !why.empty())
      return pinListError("digital", job.digitalPins, why);
  }
  auto options = std::make_unique<SBatchOptions>();
  options->AllocateItems(1);
  options->SetItem(0, job.sourceFile, "No", "No", "Yes");
  options->analogPinText = job.analogPins;
  options->digitalPinText = job.digitalPins;
  // The job has no target folder: its report lines go to the output only,
  // no "convert.log" is written beside the MATLAB file.
  const bool analogOk = options->SetAnalogPins(job.analogPins);
  const bool digitalOk = analogOk && options->SetDigitalPins(job.digitalPins);
  // Pins that stand for no channel are refused too.
  bool analogWrong = !analogOk;
  std::string why;
  if (!analogOk || !digitalOk) {
    why = PinCountProblem(analogOk ? job.digitalPins : job.analogPins);
  } else if (why = PinRangeProblem(options->analogPins); !why.empty()) {
    analogWrong = true;
  } else {
    why = PinRangeProblem(options->digitalPins);
  }
  if (!why.empty()) {
    options->Clear();
    m_batch.SetOptions(std::move(options));
    return pinListError(analogWrong ? "analog" : "digital", analogWrong ? job.analogPins : job.digitalPins, why);
  }
  m_batch.RunSlashJob(std::move(options), job.outputFile);
}
