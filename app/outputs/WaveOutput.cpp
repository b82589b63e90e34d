#include "app/outputs/WaveOutput.h"

#include <algorithm>
#include <cstdio>

#include "app/SorvaleDocHost.h"
#include "app/SorvaleMessages.h"
#include "app/outputs/ConversionContext.h"
#include "app/outputs/ConversionStart.h"
#include "platform/Paths.h"
#include "platform/ShellGlobals.h"
#include "platform/ShellServices.h"
#include "recording/BlockOutputs.h"
#include "recording/Board.h"
#include "recording/Channel.h"
#include "recording/RecordFile.h"
#include "recording/SetBoards.h"
#include "recording/TimeRange.h"
#include "recording/WaveFileChannels.h"

namespace {

constexpr const char* kNotAdded = "Could not add channel to be converted.";
constexpr const char* kNoContinuous =
    "No analog continuous channels are selected, please use the input definitions to select at least one analog "
    "continuous channel.";

}  // namespace

const SOutputFamily kWaveFamily{CWaveOutput::kFamily, &MakeOutput<CWaveOutput>};

void CWaveOutput::AddBlockTargets(SBlockOutputs& out, bool) const { out.wave = m_pChannels.get(); }

bool CWaveOutput::CreateChannels() {
  auto set = std::make_shared<CSetWaveFileChannels>();
  if (!set->Init(m_doc.CountChannelsAndPorts())) return false;
  m_pChannels = std::move(set);
  return true;
}

std::vector<CWaveOutput::SRefusedFile> CWaveOutput::AddFiles() {
  std::vector<SRefusedFile> refused;
  IConversionContext& doc = m_doc;
  if (!m_pChannels || !doc.Boards()) return refused;
  const int gain = doc.RecordingProgram().find("Cortiva") != std::string::npos ? 16 : 1;
  const std::string base = FileNameOfPath(WithoutExtension(doc.GetSourcePath()));
  for (int b = 0; b < doc.Boards()->GetBoardCount(); ++b) {
    const CBoard* board = doc.Boards()->GetBoard(b);
    for (int c = 0; c < board->GetChannelCount(); ++c) {
      const auto* channel = dynamic_cast<const AChanAnalog*>(board->GetChannel(c));
      if (!channel || !channel->m_nAnalog || !channel->m_nInput || channel->m_nMode != 0 || !channel->m_bSelected)
        continue;
      const int rate = static_cast<int>(channel->m_fRate * 1000.0f);
      const std::string path = MakeWaveFilePath(doc.GetOutputFolder(), base, channel->m_sName);
      // A file that cannot be made is named with its cause.
      if (!doc.Prologue().TestCreatePath(path)) {
        refused.push_back({path, doc.Prologue().CannotCreateMessage()});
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
  m_doc.MarkModified(false);
}

void CWaveOutput::Start(EOutputFormat, EOutputStart) {
  IConversionContext& doc = m_doc;
  if (!doc.RecordFile()) return;
  if (!doc.Prologue().ChooseOutputFolder()) return doc.StartNextConverterFormat();
  Abandon();
  // Nothing runs while the files are set up (a prompt lets the document step).
  doc.SetOutputsReady(false);
  if (!CreateChannels()) {
    if (!(g_bBatchRunning && doc.Request().convertingAll)) {
      GetShell().Prompt("Error", "Could not allocate memory", EPromptKind::eError, eAnswerOk);
    }
    doc.Log("Could not allocate memory", "");
    return;
  }
  const std::vector<SRefusedFile> refused = AddFiles();
  // The files that cannot be made are reported once all were tried.
  std::string causes;
  for (const SRefusedFile& file : refused) {
    doc.Log(file.cause, file.path);
    causes += "\n" + file.path + ": " + file.cause;
  }
  if (!refused.empty()) {
    const std::string text =
        refused.size() == 1 ? "A WAVE file could not be created:" : "WAVE files could not be created:";
    GetShell().Prompt("Error", text + causes, EPromptKind::eError, eAnswerOk);
  }
  if (!m_pChannels || m_pChannels->GetCount() == 0) {
    if (refused.empty()) {
      GetShell().Prompt("Error", kNoContinuous, EPromptKind::eError, eAnswerOk);
      doc.Log(kNoContinuous, doc.GetSourcePath());
    }
    Abandon();
    doc.SetConverting(false);
    doc.EndSoundMode();
    return doc.StartNextConverterFormat();
  }
  doc.ClearChannelMarks();
  doc.ClearTextMatrixStage();
  doc.SetSequentialIndex(-1);
  doc.Prologue().ToDataStart(false);
  const std::string endMark = doc.Prologue().EndMarkProblem();
  if (!endMark.empty()) {
    const bool batch = m_doc.InBatchMode();
    const std::string caption = doc.Request().convertingAll ? doc.GetSourcePath() : "Split";
    if (batch || GetShell().Prompt(caption, endMark + ".\nContinue?", EPromptKind::eYesNo, eAnswerNo) != eAnswerYes) {
      // Nothing was written yet: the files being made go, files of their
      // names from before stay as they were.
      Abandon();
      doc.SetConverting(false);
      doc.EndSoundMode();
      doc.Log(endMark, batch ? doc.GetSourcePath() : caption);
      if (batch) doc.PostBatchResult(eBatchError);
      return;
    }
  }
  doc.Prologue().BeginPass();
  doc.SetOutputsReady(true);
}

std::string CWaveOutput::EndFile(CWaveFileChannel& channel) {
  const bool complete = channel.Close() && channel.IsGood();
  const char* error = channel.GetError();
  return OutputEndMessage(
      complete, "Wave data file", m_doc.DataLossNote(),
      std::string("Error in the output file (") + (error ? error : "it could not be completed") + ")");
}

void CWaveOutput::EndOfData(SOutputReport&) {
  if (!IsActive()) return;
  CSetWaveFileChannels& set = *m_pChannels;
  for (int i = 0; i < set.GetCount(); ++i) {
    CWaveFileChannel* channel = set.GetChannelAt(i);
    m_doc.Log(EndFile(*channel), channel->GetPath());
  }
  Abandon();
  m_doc.SetOutputsReady(false);  // nothing of the run is left to step
}

bool CWaveOutput::StopAtResyncFailure(const char* cause, std::string&) {
  if (!IsActive()) return true;
  m_doc.SetOutputsReady(false);
  EndAtResyncFailure(cause);
  return true;
}

void CWaveOutput::EndAtResyncFailure(const char* cause) {
  CSetWaveFileChannels& set = *m_pChannels;
  for (int i = 0; i < set.GetCount(); ++i)
    m_doc.Log(std::string(cause) + "; " + EndFile(*set.GetChannelAt(i)), set.GetChannelAt(i)->GetPath());
  Abandon();
}
