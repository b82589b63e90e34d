/*
 * Converts a recording into one WAVE file per qualifying analog channel. Start builds a channel
 * set sized from the boards, adds a file per qualifying channel, reports the files that could not
 * be made and, if any file remains, starts the pass. The pass's blocks write into the set that
 * AddBlockTargets hands out. EndOfData closes and logs each file, then drops the set, so IsActive
 * holds only between a successful Start and the end or Abandon.
 */
#include "app/outputs/WaveOutput.h"

#include <algorithm>
#include <cstdio>

#include "app/SorvaleMessages.h"
#include "app/outputs/AskUser.h"
#include "app/outputs/CommandGroups.h"
#include "app/outputs/OutputRun.h"
#include "app/outputs/RecordingPass.h"
#include "app/outputs/RecordingView.h"
#include "app/outputs/RunServices.h"
#include "platform/Paths.h"
#include "recording/BlockOutputs.h"
#include "recording/Board.h"
#include "recording/Channel.h"
#include "recording/RecordFile.h"
#include "recording/SetBoards.h"
#include "recording/WaveFileChannels.h"

namespace {

constexpr const char* kNotAdded = "Could not add channel to be converted.";
// The command's own name captions its question.
constexpr const char* kCommandCaption = "Convert to Wave files";
constexpr const char* kNoContinuous =
    "No analog continuous channels are selected, please use the input definitions to select at least one analog "
    "continuous channel.";

}  // namespace

// Registers the family with a factory that builds a CWaveOutput from the output context.
const SOutputFamily kWaveFamily{CWaveOutput::kFamily, &MakeOutput<CWaveOutput>};

CWaveOutput::CWaveOutput(const SOutputContext& context) : CContextOutput(context) {}

std::string CWaveOutput::StatusText(EStatusPane pane) const {
  return pane == EStatusPane::eState && IsActive() ? "Converting data file" : "";
}

// Only text-like commands are refused, and only while records flow and a channel set exists.
bool CWaveOutput::BlocksCommand(uint32_t id) const {
  return CommandGroup(id) == ECommandGroup::eTextLike && m_run.RecordsFlow() && IsActive();
}

// The board-block flag is ignored; while inactive the target is null, so blocks write no WAVE
// data.
void CWaveOutput::AddBlockTargets(SBlockOutputs& out, bool) const { out.wave = m_pChannels.get(); }

bool CWaveOutput::CreateChannels() {
  auto set = std::make_shared<CSetWaveFileChannels>();
  // The set is sized from the boards' channel and port count; a failed Init leaves m_pChannels
  // untouched, and Start reports that as lack of memory.
  if (!set->Init(CountChannelsAndPorts(m_recording.Boards()))) return false;
  m_pChannels = std::move(set);
  return true;
}

std::vector<CWaveOutput::SRefusedFile> CWaveOutput::AddFiles() {
  std::vector<SRefusedFile> refused;
  // With no set or no boards, nothing is added and nothing is refused.
  if (!m_pChannels || !m_recording.Boards()) return refused;
  // The gain is 16 when the header's program name contains the given word, otherwise 1, and the
  // same gain goes to every channel.
  const int gain = m_recording.Header().program.find("Cortiva") != std::string::npos ? 16 : 1;
  const std::string base = FileNameOfPath(WithoutExtension(m_recording.SourcePath()));
  const CSetBoards& boards = *m_recording.Boards();
  for (int b = 0; b < boards.GetBoardCount(); ++b) {
    const CBoard* board = boards.GetBoard(b);
    for (int c = 0; c < board->GetChannelCount(); ++c) {
      const auto* channel = dynamic_cast<const AChanAnalog*>(board->GetChannel(c));
      // A file is made only for channels that are AChanAnalog, have nonzero analog and input
      // flags, have mode 0 and are selected; any other channel is skipped without a report.
      if (!channel || !channel->m_nAnalog || !channel->m_nInput || channel->m_nMode != 0 || !channel->m_bSelected)
        continue;
      // The rate is scaled by 1000 and truncated, so 20.0 gives 20000.
      const int rate = static_cast<int>(channel->m_fRate * 1000.0f);
      const std::string path = MakeWaveFilePath(m_run.OutputFolder(), base, channel->m_sName);
      // A file that cannot be made is named with its cause.
      if (!m_start.TestCreatePath(path, "WAVE file of channel " + std::to_string(channel->m_nNumber))) {
        refused.push_back({path, m_start.CannotCreateMessage()});
      } else if (!m_pChannels->AddChannel(channel->m_sName, channel->m_nNumber, rate, path, static_cast<float>(gain))) {
        refused.push_back({path, kNotAdded});
      }
    }
  }
  return refused;
}

void CWaveOutput::Abandon() {
  if (!m_pChannels) return;
  m_pChannels->AbandonAll();
  m_pChannels.reset();
  m_pass.MarkModified(false);
}

SRunOutcome CWaveOutput::Start(EOutputFormat, EOutputStart) {
  if (!m_recording.RecordFile()) return RunDeclined();
  if (!m_start.ChooseOutputFolder()) return RunDeclined();
  // Drops any set left by an earlier run before a new one is built.
  Abandon();
  // Nothing runs while the files are set up (a prompt lets the document step).
  m_start.Begin(EOutputStart::eMenu);
  if (!CreateChannels()) {
    m_start.ReportNoMemory();
    return m_start.GiveUp();
  }
  const std::vector<SRefusedFile> refused = AddFiles();
  // The files that cannot be made are reported once all were tried.
  std::string causes;
  for (const SRefusedFile& file : refused) {
    m_services.Log(file.cause, file.path);
    causes += "\n" + file.path + ": " + file.cause;
  }
  // The prompt is shown only when a user is present; each cause is logged either way.
  if (!refused.empty() && !m_ask.Unattended()) {
    const std::string text =
        refused.size() == 1 ? "A WAVE file could not be created:" : "WAVE files could not be created:";
    m_ask.Prompt("Error", text + causes, EPromptKind::eError, eAnswerOk);
  }
  if (!m_pChannels || m_pChannels->GetCount() == 0) {
    // The no-channel message is shown only when nothing was refused, because refused files were
    // already reported; the run then ends with no set.
    if (refused.empty()) {
      if (!m_ask.Unattended()) m_ask.Prompt("Error", kNoContinuous, EPromptKind::eError, eAnswerOk);
      m_services.Log(kNoContinuous, m_recording.SourcePath());
    }
    Abandon();
    return RunEnded();
  }
  m_pass.ClearChannelMarks();
  m_start.ToDataStart(false);
  // Without its end mark nothing is written: the files being made go, files
  // of their names from before stay as they were.
  if (TRunCheck end = m_start.CheckEngineEndMark(kCommandCaption, [this] { Abandon(); })) return *end;
  m_start.BeginPass();
  m_run.Write();
  return RunGoesOn();
}

std::string CWaveOutput::EndFile(CWaveFileChannel& channel) {
  // Close runs on every file; the file counts as complete only if it also stays good afterwards.
  const bool complete = channel.Close() && channel.IsGood();
  const char* error = channel.GetError();
  // A missing error text falls back to a generic cause in the report line.
  return OutputEndMessage(
      complete, "Wave data file",
      NamingNote(channel.FolderNotSynced() ? eCauseFolderNotSynced : eCauseNone, m_services.DataLossNote()),
      std::string("Error in the output file (") + (error ? error : "it could not be completed") + ")");
}

void CWaveOutput::EndOfData(SOutputReport&) {
  if (!IsActive()) return;
  CSetWaveFileChannels& set = *m_pChannels;
  for (int i = 0; i < set.GetCount(); ++i) {
    CWaveFileChannel* channel = set.GetChannelAt(i);
    m_services.Log(EndFile(*channel), channel->GetPath());
  }
  // Drops the set once every file is closed and logged, so IsActive turns false.
  Abandon();
}
