#include "app/outputs/PipelineOutput.h"

#include <algorithm>

#include "app/PipelineConverter.h"
#include "app/SorvaleMessages.h"
#include "app/outputs/AskUser.h"
#include "app/outputs/OutputRun.h"
#include "app/outputs/RecordingPass.h"
#include "app/outputs/RecordingView.h"
#include "app/outputs/RunServices.h"
#include "dialogs/CreateOptions.h"
#include "engine/LoggingHandler.h"
#include "filters/FilterLoggingHandler.h"
#include "platform/SetNaming.h"
#include "recording/Board.h"
#include "recording/MapRecordWalk.h"
#include "recording/RecordFile.h"
#include "recording/SetBoards.h"

namespace {

// The longest channel item the engine's Plexon writer takes in one piece.
constexpr uint16_t kMaxEngineSamples = 250;

}  // namespace

const SOutputFamily kPipelineFamily{CPipelineOutput::kFamily, &MakeOutput<CPipelineOutput>};

CPipelineOutput::CPipelineOutput(const SOutputContext& context) : CContextOutput(context) {}

CPipelineOutput::~CPipelineOutput() = default;

SRunOutcome CPipelineOutput::Start(EOutputFormat, EOutputStart) {
  if (!m_recording.RecordFile()) return RunDeclined();
  if (!m_start.ChooseOutputFolder()) return RunDeclined();
  return Begin();
}

SRunOutcome CPipelineOutput::Begin() {
  // The source would end an unclosed recording at its last whole record as
  // if it were complete: the user decides, as for the engine's conversions
  // (nothing is set up yet to let go of).
  m_start.Begin(EOutputStart::eMenu);
  if (TRunCheck end = m_start.CheckEngineEndMark(kPlexonCaption, [] {})) return *end;
  const int strobe = m_services.Settings().m_nStrobeEvent;
  const std::string& folder = m_run.OutputFolder();
  try {
    m_pConverter =
        std::make_unique<CQBSorvaleConverter>(folder, m_recording.SourcePath(), 0, 1, strobe, UserMessagesOf(m_ask));
  } catch (const InValidDirectory&) {
    m_services.Log("The output folder does not exist", folder);
    return m_start.GiveUp();
  }
  // Files the sink closes keep their hidden names until the whole conversion
  // ended well: one that fails later leaves none of them under its name.
  if (CFilterLoggingHandler* sink = m_pConverter->GetSink()) {
    sink->GetEngine().HoldClosedFiles(true);
    // Each file it makes is one the run may write.
    sink->GetEngine().SetOutputRegister(m_services.Outputs(), SOutputOwner{m_recording.SourcePath(), "Plexon files"});
  }
  m_pass.MarkModified(true);
  m_run.Write();
  return RunGoesOn();
}

SRunOutcome CPipelineOutput::TakeStep() {
  const int percent = m_pConverter->GetProgress();
  if (!m_pConverter->HasFailed()) {
    if (percent != 20) m_run.ReportProgress(static_cast<int16_t>(std::clamp(percent, 0, 100)));
    if (percent != 100) return RunGoesOn();
    m_start.NameTarget(m_pConverter->GetSink()->GetCurrentFileName());
    m_pConverter->Finish();
  }
  bool failed = m_pConverter->HasFailed();
  std::string cause = m_pConverter->GetFailureText();
  const std::string lossCause = m_pConverter->LossCause();
  // The file the naming met: the one that could not take its name, or the
  // list of a set named whose folder could not be synced.
  std::string unnamed;
  std::string what = "Plexon data file";
  EFileCause named = eCauseNone;
  bool setNotNamed = false;
  SSetNaming naming;
  if (!failed && m_pConverter->GetSink()) {
    CLoggingHandler& engine = m_pConverter->GetSink()->GetEngine();
    named = engine.CommitHeldFiles();
    if (named == eCauseFolderNotSynced) {
      unnamed = engine.GetUnsyncedSet();
    } else if (named != eCauseNone) {
      failed = true;
      cause = GetFileExceptionText(named);
      unnamed = engine.GetFailedFileName();
      setNotNamed = engine.SetNotNamed();
      naming = engine.GetLastNaming();
      if (setNotNamed)
        what = "the set of " + what + " of this list";
      else if (unnamed == engine.GetListFileName())
        what = "the list of the " + what;
    }
  }
  // A failed conversion's files are partial: dropped, not closed under
  // their names (files of those names from before stay as they were).
  if (failed) Abandon();
  m_pConverter.reset();
  m_pass.MarkModified(false);
  const std::string& output = !unnamed.empty() ? unnamed : m_run.OutputPath();
  const std::string failure =
      setNotNamed ? "Error in the output file: " + what + " could not take its names (" + cause + "); " +
                        SetLeftText(naming, "the earlier files stay as they were")
                  : "Error in the output file: " + what + " could not be written (" + cause + ")";
  const std::string lossNote = NamingNote(named, lossCause.empty() ? std::string() : " - incomplete: " + lossCause);
  m_services.Log(OutputEndMessage(!failed, "Plexon data file", lossNote, failure),
                 failed && output.empty() ? m_recording.SourcePath() : output);
  return RunEnded((failed || !lossNote.empty()) && m_services.InBatchMode() ? eBatchError : 0);
}

void CPipelineOutput::Abandon() {
  if (m_pConverter && m_pConverter->GetSink()) {
    CLoggingHandler& engine = m_pConverter->GetSink()->GetEngine();
    engine.AbandonOutputFiles();
    engine.DiscardHeldFiles();
  }
  m_pConverter.reset();
}

std::string CPipelineOutput::StatusText(EStatusPane pane) const {
  return pane == EStatusPane::eState && IsActive() ? "Converting data file" : "";
}

int NeedsFilterConverter(const std::string& path) {
  // The channel records as the reader reads them. A file it cannot read goes
  // the engine's road without a word here: the conversion's reader meets the
  // fault and tells it.
  CMapRecordWalk walk;
  if (!walk.Open(path, {})) return 0;
  int needs = 0;
  walk.ReadDefinitions([&](EMapDefinition role, const SRecordView& record) {
    if (needs || role != EMapDefinition::eChannel || record.Type() != '2' || record.length < 30) return;
    if (record.U16(8) == 0 || record.U16(10) == 0) return;
    const uint16_t mode = record.U16(18);
    const uint16_t itemLength = record.U16(28);
    const bool tooLong =
        mode <= 1 ? static_cast<uint16_t>(itemLength - 2) > kMaxEngineSamples : itemLength > kMaxEngineSamples;
    if (tooLong) needs = 1;
  });
  // Old recordings' continuous blocks carry no time stamp for the pipeline's
  // source to place them by: the engine takes them as the document places them.
  if (walk.Boards() && walk.Boards()->HasRunningIndexBlocks()) return 0;
  return needs;
}
