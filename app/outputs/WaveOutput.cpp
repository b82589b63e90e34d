#include "app/outputs/WaveOutput.h"

#include <algorithm>
#include <cstdio>

#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "platform/Paths.h"
#include "platform/ShellGlobals.h"
#include "platform/ShellServices.h"
#include "recording/BlockOutputs.h"
#include "recording/Board.h"
#include "recording/Channel.h"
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
  CSorvaleDoc& doc = m_doc;
  if (!m_pChannels || !doc.m_pBoards) return refused;
  const int gain = doc.m_sRecordingProgram.find("Cortiva") != std::string::npos ? 16 : 1;
  const std::string base = FileNameOfPath(WithoutExtension(doc.m_sSourcePath));
  for (int b = 0; b < doc.m_pBoards->GetBoardCount(); ++b) {
    const CBoard* board = doc.m_pBoards->GetBoard(b);
    for (int c = 0; c < board->GetChannelCount(); ++c) {
      const auto* channel = dynamic_cast<const AChanAnalog*>(board->GetChannel(c));
      if (!channel || !channel->m_nAnalog || !channel->m_nInput || channel->m_nMode != 0 || !channel->m_bSelected)
        continue;
      const int rate = static_cast<int>(channel->m_fRate * 1000.0f);
      const std::string path = MakeWaveFilePath(doc.m_sOutputFolder, base, channel->m_sName);
      // A file that cannot be made is named with its cause.
      if (!doc.m_prologue.TestCreatePath(path)) {
        refused.push_back({path, doc.m_prologue.CannotCreateMessage()});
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
  m_doc.SetModifiedFlag(false);
}

void CWaveOutput::Start(EOutputFormat, EOutputStart) {
  CSorvaleDoc& doc = m_doc;
  if (!doc.m_pRecordFile) return;
  if (!doc.m_prologue.ChooseOutputFolder()) return doc.StartNextConverterFormat();
  Abandon();
  // Nothing runs while the files are set up (a prompt lets the document step).
  doc.m_bOutputsReady = false;
  if (!CreateChannels()) {
    if (!(g_bBatchRunning && doc.m_pHost && doc.m_pHost->IsConvertingAll())) {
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
      doc.Log(kNoContinuous, doc.m_sSourcePath);
    }
    Abandon();
    doc.m_bConverting = false;
    doc.EndSoundMode();
    return doc.StartNextConverterFormat();
  }
  doc.ClearChannelMarks();
  doc.ClearTextMatrixStage();
  doc.m_nSequentialIndex = -1;
  doc.m_prologue.ToDataStart(false);
  const std::string endMark = doc.m_prologue.EndMarkProblem();
  if (!endMark.empty()) {
    const bool batch = CSorvaleDoc::BatchMode();
    const std::string caption = doc.m_pHost && doc.m_pHost->IsConvertingAll() ? doc.m_sSourcePath : "Split";
    if (batch || GetShell().Prompt(caption, endMark + ".\nContinue?", EPromptKind::eYesNo, eAnswerNo) != eAnswerYes) {
      // Nothing was written yet: the files being made go, files of their
      // names from before stay as they were.
      Abandon();
      doc.m_bConverting = false;
      doc.EndSoundMode();
      doc.Log(endMark, batch ? doc.m_sSourcePath : caption);
      if (batch) doc.PostBatchResult(eBatchError);
      return;
    }
  }
  doc.m_prologue.BeginPass();
  doc.m_bOutputsReady = true;
}

void CWaveOutput::EndOfData(SOutputReport&) {
  CSetWaveFileChannels& set = *m_pChannels;
  for (int i = 0; i < set.GetCount(); ++i) {
    CWaveFileChannel* channel = set.GetChannelAt(i);
    const bool complete = channel->Close() && channel->IsGood();
    if (complete) {
      m_doc.Log("Wave data file" + m_doc.DataLossNote(), channel->GetPath());
    } else {
      m_doc.Log(std::string("Error in the output file (") + channel->GetError() + ")", channel->GetPath());
    }
  }
  Abandon();
  m_doc.m_bOutputsReady = false;  // nothing of the run is left to step
}

void CWaveOutput::EndAtResyncFailure(const char* cause) {
  CSetWaveFileChannels& set = *m_pChannels;
  for (int i = 0; i < set.GetCount(); ++i) {
    set.GetChannelAt(i)->Close();
    m_doc.Log(std::string(cause) + "; Wave data file" + m_doc.DataLossNote(), set.GetChannelAt(i)->GetPath());
  }
  Abandon();
}
