#include "merging/MergeRun.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <utility>

#include "engine/LoggingHandler.h"
#include "engine/OutputSet.h"
#include "common/StatusCodes.h"
#include "filters/FilterFileLsm.h"
#include "filters/FilterLoggingHandler.h"
#include "filters/FilterMerging.h"
#include "filters/Pipe.h"
#include "filters/SourceFailure.h"
#include "recording/ListFile.h"
#include "recording/OutputFormats.h"
#include "merging/MergeChannelMap.h"
#include "platform/FileCause.h"
#include "platform/FormatText.h"
#include "platform/OutputRegister.h"
#include "platform/Paths.h"
#include "platform/ProgramFolder.h"
#include "platform/Profile.h"
#include "platform/SetNaming.h"
#include "platform/ShellServices.h"
#include "platform/TempFile.h"
#include "platform/TextLines.h"

namespace {

constexpr const char* kMergeError = "Merge Error";
// Memory is bounded by blocks, not by the recordings: a reader whose pipe is
// full waits for the merger to take what it holds (the merger takes records
// in time order and waits for every input that has none ready), and the sink
// drains the output pipe at every step.
constexpr int kInputBlocks = 16;
constexpr int kOutputBlocks = 64;

bool HasExtension(const std::string& path, const char* extension) { return AsciiLower(ExtensionOf(path)) == extension; }

// Reader statuses that are part of normal play.
bool IsReaderProgress(int status) {
  return status == eOK || status == eEndOfFile || status == eEndOfFrame || status == eNoEnoughSpaceInPipe ||
         status == eInvalidIndex;
}

}  // namespace

std::shared_ptr<COutputRegister> MergeInputs(const std::vector<SDataFileInfo>& rows) {
  auto inputs = std::make_shared<COutputRegister>();
  for (const SDataFileInfo& row : rows) {
    inputs->AddInput(row.m_sPath);
    if (!IsListFilePath(row.m_sPath)) continue;
    for (const std::string& entry : ReadListFile(row.m_sPath).entries)
      inputs->AddInput(ListEntryInListFolder(row.m_sPath, entry));
  }
  return inputs;
}

std::string MergeOutputRefusal(const COutputRegister& inputs, const std::vector<std::string>& outputSet) {
  for (const std::string& file : outputSet)
    if (const std::string why = inputs.Refusal(file); !why.empty())
      return FormatText("The merged files cannot replace %s: %s.", file.c_str(), why.c_str());
  return {};
}

CMergeRun::CMergeRun(std::vector<SDataFileInfo>& rows, IShellServices& shell, CMergeRunSlot* slot)
    : m_rows(rows), m_shell(shell), m_scan(rows), m_pSlot(slot ? slot : &m_ownSlot) {}

CMergeRun::~CMergeRun() {
  // A run that goes with its owner keeps what it wrote, closed, in place of
  // the earlier set.
  if (IsRunning()) {
    if (m_pSink) {
      NoteListFile();
      m_pSink->Close();
      if (m_bOutputOpened) m_pSink->GetEngine().ReplaceOnCommit(m_fnEarlierSet);
      m_pSink->GetEngine().CommitHeldFiles();
    }
    ReleasePipeline();
    m_eState = EMergeState::eIdle;
  }
  if (m_bHoldsSlot) m_pSlot->Give();
}

const std::vector<std::string> CMergeRun::GetListPaths() const {
  std::vector<std::string> paths;
  for (const FileFilterManager& input : m_aInputs) paths.push_back(input.m_sListPath);
  return paths;
}

bool CMergeRun::Start(const SMergeSettings& settings) {
  if (IsRunning() || m_pSlot->IsTaken()) {
    m_shell.Prompt("Merge", "A merge is already in progress.", EPromptKind::eError, eAnswerOk);
    return false;
  }
  // A settings file that cannot be read is refused, not taken for its defaults.
  CProfileSnapshot ini;
  if (!ini.Read(ProgramFilePath("merge.ini")) && !ini.Error().empty()) {
    m_shell.Prompt(kMergeError, ini.Error(), EPromptKind::eError, eAnswerOk);
    return false;
  }
  // The files under the output name are to be replaced (the dialog asked),
  // and none of them may be a recording the run reads.
  const ESetNumbering numbering =
      settings.m_nMaxFileSize != 0 || settings.m_nMaxFileTime != 0 ? ESetNumbering::eAny : ESetNumbering::eNone;
  const std::string ext = !m_rows.empty() && HasExtension(m_rows.front().m_sPath, kCompactMapExtension)
                              ? kCompactMapExtension
                              : OutputFormatData(EOutputFormat::eMap).extension;
  std::vector<std::string> earlier = FindOutputSet(settings.m_sOutputFolder, settings.m_sOutputFile, numbering, ext);
  std::shared_ptr<COutputRegister> inputs = MergeInputs(m_rows);
  if (const std::string refusal = MergeOutputRefusal(*inputs, earlier); !refusal.empty()) {
    m_shell.Prompt(kInvalidOutput, refusal, EPromptKind::eError, eAnswerOk);
    return false;
  }
  m_saveOptions.m_bPlx = ini.GetInt("SaveOptions", "Plx", 0) != 0;
  m_saveOptions.m_nStrobedPort = ini.GetInt("SaveOptions", "AsStrobed", 0);
  m_saveOptions.m_bSmr = ini.GetInt("SaveOptions", "Smr", 0) != 0;
  m_saveOptions.m_bMap = ini.GetInt("SaveOptions", "Map", 1) != 0;
  m_pSlot->Take();
  m_bHoldsSlot = true;
  m_settings = settings;
  m_aRowsBefore = m_rows;
  m_pInputs = std::move(inputs);
  // The files under the output name are replaced (the dialog asked), as they
  // stand when the merged files take their names.
  m_fnEarlierSet = [folder = settings.m_sOutputFolder, name = settings.m_sOutputFile, numbering, ext] {
    return ListOutputSet(folder, name, numbering, ext);
  };
  m_bOutputOpened = false;
  for (SDataFileInfo& row : m_rows) row.m_dShift = row.m_dEnteredShift;
  m_scan.SetMode(settings.m_eMode);
  m_scan.SetUseFirstFileStart(settings.m_bUseFirstFileStart);
  m_scan.StartRun();
  m_scan.Scanned().clear();
  m_scan.Channels().clear();
  m_eState = EMergeState::eScanning;
  m_aFinished.clear();
  m_aMade.clear();
  m_sCurrentOutput.clear();
  m_sListFile.clear();
  m_nProgress = 0;
  m_nSteps = 0;
  m_bPaused = false;
  m_sStatus = "Scanning...";
  return true;
}

void CMergeRun::OnTimer() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTickBudgetMs);
  for (int i = 0; i < kStepsPerTick && IsRunning() && !m_bPaused; ++i) {
    if (m_scan.HasError()) {
      Stop();
      break;
    }
    MergeStep();
    if (std::chrono::steady_clock::now() >= until) break;
  }
}

void CMergeRun::MergeStep() {
  if (m_bInStep || m_bPaused) return;
  m_bInStep = true;
  ++m_nSteps;
  switch (m_eState) {
    case EMergeState::eScanning: {
      int percent = 0;
      if (m_scan.ScanStep(percent) == 1) {
        m_nProgress = percent;
        break;
      }
      if (m_scan.HasError()) break;  // the next tick stops the run
      if (m_settings.m_eMode == EMergeMode::eConsecutive) {
        // Each recording starts where the previous one ended, plus its gap.
        double c = 0.0;
        for (SDataFileInfo& row : m_rows) {
          row.m_dShift = row.m_dShift + c - row.m_dStartTime;
          c = row.m_dShift + row.m_dEndTime;
        }
      }
      m_eState = EMergeState::eIdle;
      if (!BuildMergeObjects()) {
        m_shell.Prompt(kMergeError, "Too much files to merge, can't allocate enough memory. Canceling...",
                       EPromptKind::eError, eAnswerOk);
      } else if (const int scanned = ScanAllLists(); scanned != 1) {
        if (scanned == 0) {
          m_shell.Prompt(kMergeError, "Scanning all lsm files failed. Canceling...", EPromptKind::eError, eAnswerOk);
        }
      } else if (!CheckChannelClashes()) {
        // its message is shown
      } else if (!InitializeObjects()) {
        m_shell.Prompt(kMergeError, "InitializeObjects failed. Canceling...", EPromptKind::eError, eAnswerOk);
      } else {
        m_eState = EMergeState::eMerging;
        m_sStatus = "Merging...";
      }
      if (m_eState == EMergeState::eIdle) {
        m_eState = EMergeState::eScanning;  // so that EndRun sees a run
        EndRun("Failed");
      }
      break;
    }
    case EMergeState::eMerging:
      StepMerging();
      break;
    case EMergeState::eDone:
      if (!CloseOutputs()) {
        DiscardOutputs();
        EndRun("Failed");
      } else if (m_aFinished.empty()) {
        // Every channel left out, or no data at all: nothing was written.
        m_shell.Prompt(kMergeError, "No data of the chosen channels to merge: no file was written.",
                       EPromptKind::eError, eAnswerOk);
        EndRun("Failed");
      } else if (!CommitOutputs()) {
        EndRun("Failed");
      } else {
        m_aMade = m_aFinished;
        // Damaged records of an input were passed over: the merged files lack their data.
        std::string loss;
        for (const FileFilterManager& input : m_aInputs) {
          if (input.m_pReader && input.m_pReader->LostData()) loss += input.m_pReader->DataLossText() + "\n";
          if (!input.m_sReadProblem.empty()) loss += input.m_sReadProblem + "\n";
        }
        // Events the writer could not place are missing from the merged files.
        if (const EDataLoss events = m_pSink ? m_pSink->GetEventLoss() : EDataLoss::eNone; events != EDataLoss::eNone)
          loss += "(" + m_aMade.front() + ")Output incomplete: " + DataLossCause(events) + "\n";
        if (!m_sUnsyncedNote.empty()) loss += m_sUnsyncedNote + "\n";
        if (!loss.empty()) m_shell.Prompt(kMergeError, loss, EPromptKind::eWarning, eAnswerOk);
        EndRun(loss.empty() ? "Done" : "Incomplete");
      }
      break;
    case EMergeState::eIdle:
      break;
  }
  m_bInStep = false;
}

void CMergeRun::StepMerging() {
  int finished = 0;
  int sum = 0;
  for (FileFilterManager& input : m_aInputs) {
    if (!input.m_bFinished) {
      const int status = input.m_pReader->Process();
      // What the reader could not pass on is lost; the merge goes on, as
      // every reader goes on past damage, and ends incomplete.
      if (!IsReaderProgress(status) && input.m_sReadProblem.empty())
        input.m_sReadProblem = "(" + input.m_pReader->GetCurrentFileName() +
                               ")Output incomplete: the input file could not be read whole: " +
                               DescribeSourceFailure(*input.m_pReader, status);
      const double progress = input.m_pReader->GetProgress();
      input.m_nProgress = progress > 100.0 ? 100 : progress < 0 ? 0 : static_cast<int>(progress);
      // Only the end of the source means every record is in its pipe.
      if (status == eEndOfFile) {
        input.m_nProgress = 100;
        input.m_bFinished = 1;
        m_pMerger->SetInputDone(input.m_pPipe.get());
      }
    }
    if (input.m_bFinished) ++finished;
    sum += input.m_nProgress;
  }
  if (!m_aInputs.empty()) m_nProgress = sum / static_cast<int>(m_aInputs.size());
  const int m = m_pMerger->Process();
  const int s = m_pSink->Process();
  if (m_pSink->GetEngine().HasFailed() || (s != eOK && s != eEmptyPipe)) {
    CloseOutputs();
    DiscardOutputs();
    EndRun("Failed");
    return;
  }
  if (m != eOK && m != eEmptyPipe && m != eNoEnoughSpaceInPipe) {
    char text[256] = {};
    m_pMerger->GetErrorText(text, 255);
    Fail(FormatText("Merging failed (%s). Canceling...", text));
    return;
  }
  if (finished == static_cast<int>(m_aInputs.size()) && m == eEmptyPipe && s == eEmptyPipe) {
    m_nProgress = 0;
    m_eState = EMergeState::eDone;
  }
}

void CMergeRun::Fail(const std::string& text) {
  m_shell.Prompt(kMergeError, text, EPromptKind::eError, eAnswerOk);
  CloseOutputs();
  DiscardOutputs();
  EndRun("Failed");
}

bool CMergeRun::CloseOutputs() {
  if (!m_pSink) return true;
  NoteListFile();
  // The file being written when it failed, else the last one made, else the folder.
  const std::string writing = !m_sCurrentOutput.empty() ? m_sCurrentOutput
                              : !m_aFinished.empty()    ? m_aFinished.back()
                                                        : std::string();
  m_pSink->Close();
  CLoggingHandler& engine = m_pSink->GetEngine();
  if (!engine.HasFailed()) return true;
  std::string cause = engine.DescribeLastFailure();
  if (!cause.empty() && cause.back() == '.') cause.pop_back();
  const std::string where =
      !writing.empty() ? "The merged file " + writing : "The merged files in " + m_settings.m_sOutputFolder;
  m_shell.Prompt(kMergeError,
                 FormatText("%s could not be written whole: %s. Canceling...", where.c_str(), cause.c_str()),
                 EPromptKind::eError, eAnswerOk);
  return false;
}

bool CMergeRun::CommitOutputs() {
  m_sUnsyncedNote.clear();
  if (!m_pSink) return true;
  CLoggingHandler& engine = m_pSink->GetEngine();
  // The merged files replace the earlier set whole, or none of it.
  if (m_bOutputOpened) engine.ReplaceOnCommit(m_fnEarlierSet);
  const EFileCause cause = engine.CommitHeldFiles();
  if (cause == eCauseNone) return true;
  if (cause == eCauseFolderNotSynced) {
    m_sUnsyncedNote = "(" + engine.GetUnsyncedSet() + ")Output incomplete: " + kFolderNotSyncedCause;
    return true;
  }
  std::string text = GetFileExceptionText(cause);
  if (!text.empty() && text.back() == '.') text.pop_back();
  const std::string left = SetLeftText(engine.GetLastNaming(), "the earlier merged files stay as they were");
  m_shell.Prompt(
      kMergeError,
      FormatText("(%s)The merged files in %s could not take their names: %s; %s. Canceling...",
                 engine.GetFailedFileName().c_str(), m_settings.m_sOutputFolder.c_str(), text.c_str(), left.c_str()),
      EPromptKind::eError, eAnswerOk);
  return false;
}

void CMergeRun::EndRun(const std::string& status) {
  if (!IsRunning()) return;
  m_eState = EMergeState::eIdle;
  ReleasePipeline();
  m_nProgress = 0;
  m_sCurrentOutput.clear();
  m_aFinished.clear();
  m_sStatus = status;
  m_fnEarlierSet = {};
  if (m_bHoldsSlot) m_pSlot->Give();
  m_bHoldsSlot = false;
}

bool CMergeRun::Stop() {
  if (!IsRunning()) return true;
  int answer = eAnswerNo;
  if (!m_scan.HasError()) {
    // The run waits for the answer: nothing more is written while the
    // question is shown.
    m_bPaused = true;
    answer = m_shell.Prompt("Canceling Merge", "Would you like to keep merged files?", EPromptKind::eYesNoCancel,
                            eAnswerYes);
    m_bPaused = false;
    if (answer == eAnswerCancel) return false;
  }
  if (m_eState == EMergeState::eScanning) {
    // A scan that did not end has no times for the recordings it did not
    // read whole: the rows keep those they had.
    m_scan.ScanFinish();
    if (m_aRowsBefore.size() == m_rows.size()) m_rows = m_aRowsBefore;
  }
  // Closing the outputs moves the open one to the finished ones: decide on
  // the names as they stood before.
  const std::string current = m_sCurrentOutput;
  std::vector<std::string> finished = m_aFinished;
  NoteListFile();
  if (m_pSink) m_pSink->Close();
  // Yes keeps every file, the one open until now closed whole, in place of
  // the earlier set; No drops them all, and the earlier set stays as it was.
  std::vector<std::string> made = finished;
  if (!current.empty() && std::find(made.begin(), made.end(), current) == made.end()) made.push_back(current);
  const bool keep = answer != eAnswerNo && CommitOutputs();
  if (!keep) DiscardOutputs();
  ReleasePipeline();
  // What was kept ends where the merge stopped: the file being written is cut.
  if (keep && !made.empty())
    m_shell.Prompt("Canceling Merge",
                   "(" + (current.empty() ? made.back() : current) +
                       ")Output incomplete: the merge was stopped, the merged files kept end where it stopped" +
                       (m_sUnsyncedNote.empty() ? std::string() : "\n" + m_sUnsyncedNote),
                   EPromptKind::eWarning, eAnswerOk);
  m_eState = EMergeState::eScanning;  // EndRun ends a run in progress
  EndRun(m_scan.HasError() ? "Failed" : "Cancelled");
  return true;
}

void CMergeRun::DiscardOutputs() {
  // Nothing of the run has its name yet: the earlier set stays whole.
  if (m_pSink) m_pSink->GetEngine().DiscardHeldFiles();
  m_sListFile.clear();
  m_fnEarlierSet = {};
}

void CMergeRun::OnFileOpened(const char* fileName, uint32_t) {
  m_bOutputOpened = true;
  m_sCurrentOutput = fileName ? fileName : "";
  m_sStatus = m_sCurrentOutput;
  NoteListFile();
}

void CMergeRun::NoteListFile() {
  if (m_pSink && !m_pSink->GetEngine().GetListFileName().empty()) m_sListFile = m_pSink->GetEngine().GetListFileName();
}

void CMergeRun::OnFileClosed(const char* fileName, uint32_t) {
  m_sCurrentOutput.clear();
  // The engine may tell of one close twice (at the stop record and at its own close).
  if (fileName && *fileName && std::find(m_aFinished.begin(), m_aFinished.end(), fileName) == m_aFinished.end())
    m_aFinished.emplace_back(fileName);
  m_sStatus.clear();
}

bool CMergeRun::CreateTempListFile(const std::string& recording, const char* prefix, CTempFile& list) {
  // A new private file each time: a name planted in the shared folder is never followed.
  if (list.Create(prefix, ".TMP", recording + "\n")) return true;
  m_shell.Prompt("Invalid File", "Could not create temporary file.", EPromptKind::eError, eAnswerOk);
  return false;
}

int CMergeRun::BuildMergeObjects() {
  try {
    for (const SDataFileInfo& row : m_rows) {
      FileFilterManager input;
      const bool map = HasExtension(row.m_sPath, ".map");
      if (map || HasExtension(row.m_sPath, ".mpx")) {
        if (CreateTempListFile(row.m_sPath, map ? "LSM" : "LSX", input.m_listFile))
          input.m_sListPath = input.m_listFile.Path();
      } else {
        input.m_sListPath = row.m_sPath;
      }
      input.m_pReader = std::make_unique<CFilterFileLsm>();
      input.m_pPipe = std::make_unique<CPipe>(kPipeBlockSize, kInputBlocks);
      input.m_dShift = row.m_dShift;
      m_aInputs.push_back(std::move(input));
    }
    m_pSink = std::make_unique<CFilterLoggingHandler>(this);
    // Each file it makes, a piece beyond the first too, is one the run may write.
    m_pSink->GetEngine().SetOutputRegister(m_pInputs);
    m_pMerger = std::make_unique<CFilterMerging>();
    m_pOutputPipe = std::make_unique<CPipe>(kPipeBlockSize, kOutputBlocks);
  } catch (const std::bad_alloc&) {
    ReleasePipeline();
    return 0;
  }
  return 1;
}

int CMergeRun::ScanAllLists() {
  const bool parallel = m_settings.m_eMode == EMergeMode::eParallel;
  for (size_t i = 0; i < m_aInputs.size(); ++i) {
    FileFilterManager& input = m_aInputs[i];
    if (!input.m_pReader || !input.m_pPipe || input.m_sListPath.empty()) return 0;
    if (!BuildChannelMap(input.m_sListPath, input.m_pPipe.get(), parallel ? static_cast<int>(i) : 0, input.m_dShift,
                         m_maps))
      return 0;
    // A shift no int of samples holds at a channel's rate cannot be applied.
    for (const auto& [number, channel] : m_maps[input.m_pPipe.get()]) {
      if (ChannelNewNumAndSamplingRate::ShiftFits(channel.m_dSamplingRate, channel.m_dShift)) continue;
      m_shell.Prompt(kMergeError,
                     FormatText("The shift of %g s at %g kHz of channel %u of %s is out of range. Canceling...",
                                input.m_dShift, channel.m_dSamplingRate, unsigned(number), m_rows[i].m_sPath.c_str()),
                     EPromptKind::eError, eAnswerOk);
      return -1;
    }
  }
  return 1;
}

namespace {

// Whether the selection leaves the channel of the recording out of the merge.
bool IsLeftOut(const std::vector<SMergeFileInfo>& selection, const std::string& recording, uint16_t number) {
  for (const SMergeFileInfo& file : selection) {
    if (file.m_sFileName != recording) continue;
    for (const SMergeChannelInfo& channel : file.m_aChannels)
      if (channel.m_nChannelId == number) return channel.m_bSelected != 1;
    return false;
  }
  return false;
}

}  // namespace

int CMergeRun::CheckChannelClashes() {
  if (m_settings.m_eMode != EMergeMode::eParallel) return 1;
  struct SOwner {
    size_t input;
    uint16_t number;
  };
  std::map<uint16_t, SOwner> owner;  // new number -> input and its own number
  // The channels the merge takes claim their new numbers first.
  for (size_t i = 0; i < m_aInputs.size(); ++i) {
    const auto it = m_maps.find(m_aInputs[i].m_pPipe.get());
    if (it == m_maps.end()) continue;
    for (const auto& [number, entry] : it->second) {
      if (IsLeftOut(m_aSelection, m_rows[i].m_sPath, number)) continue;
      const auto [where, fresh] = owner.emplace(entry.m_uNewNumber, SOwner{i, number});
      if (fresh || where->second.input == i) continue;
      m_shell.Prompt(kMergeError,
                     FormatText("Channel %u of %s and channel %u of %s would both become channel %u: uncheck one of "
                                "them in \"Select Channels\", or merge the recordings one after another. Canceling...",
                                unsigned(number), m_rows[i].m_sPath.c_str(), unsigned(where->second.number),
                                m_rows[where->second.input].m_sPath.c_str(), unsigned(entry.m_uNewNumber)),
                     EPromptKind::eError, eAnswerOk);
      return 0;
    }
  }
  // A channel left out keeps its definition, unless another input's channel
  // takes its number: then it leaves the merge whole.
  for (size_t i = 0; i < m_aInputs.size(); ++i) {
    const auto it = m_maps.find(m_aInputs[i].m_pPipe.get());
    if (it == m_maps.end()) continue;
    std::erase_if(it->second, [&](const auto& channel) {
      if (!IsLeftOut(m_aSelection, m_rows[i].m_sPath, channel.first)) return false;
      const auto [where, fresh] = owner.emplace(channel.second.m_uNewNumber, SOwner{i, channel.first});
      return !fresh && where->second.input != i;
    });
  }
  return 1;
}

int CMergeRun::CountListLines() const {
  int total = 0;
  for (const FileFilterManager& input : m_aInputs) {
    if (input.m_sListPath.empty()) continue;
    std::vector<std::string> lines;
    if (!ReadTextLines(input.m_sListPath, lines)) return 0;
    total += static_cast<int>(lines.size());
  }
  return total;
}

int CMergeRun::InitializeObjects() {
  for (FileFilterManager& input : m_aInputs) {
    CFilterFileParams params;
    params.SetFileName(input.m_sListPath);
    if (input.m_pReader->Init(&params) != eOK) return 0;
    if (input.m_pReader->SetOutputPipe(input.m_pPipe.get()) != eOK) return 0;
    input.m_pReader->SetChannelSelection(&m_aSelection);
  }
  CFilterMergingParams mergingParams;
  mergingParams.m_pChannelMaps = &m_maps;
  mergingParams.m_uInputCount = static_cast<uint16_t>(m_aInputs.size());
  mergingParams.m_uExpectedStopRecords = static_cast<uint16_t>(CountListLines());
  if (m_pMerger->Init(&mergingParams) != eOK) return 0;
  for (FileFilterManager& input : m_aInputs)
    if (m_pMerger->SetInputPipe(input.m_pPipe.get()) != eOK) return 0;
  if (m_pMerger->SetOutputPipe(m_pOutputPipe.get()) != eOK) return 0;

  CFilterLoggingHandlerParams sinkParams;
  sinkParams.m_sOutputFolder = m_settings.m_sOutputFolder;
  sinkParams.SetOutputName(m_settings.m_sOutputFile);
  sinkParams.m_bPlxEnable = m_saveOptions.m_bPlx;
  sinkParams.m_nStrobedPort = m_saveOptions.m_nStrobedPort;
  sinkParams.m_bSmrEnable = m_saveOptions.m_bSmr;
  sinkParams.m_bMapEnable = m_saveOptions.m_bMap;
  sinkParams.m_nMaxFileSize = m_settings.m_nMaxFileSize;
  sinkParams.m_nMaxFileTime = m_settings.m_nMaxFileTime;
  if (m_pSink->Init(&sinkParams) != eOK) return 0;
  // The merged files take their names when the run has written them all.
  m_pSink->GetEngine().HoldClosedFiles(true);

  if (!m_rows.empty() && HasExtension(m_rows.front().m_sPath, ".mpx")) {
    // The merged recording carries the first input's identity.
    CLoggingHandler& engine = m_pSink->GetEngine();
    SRecordingAppInfo* info = engine.GetRecordingAppInfo();
    const uint16_t version = m_scan.GetAppVersion();
    info->m_wAppVersion = version;
    info->m_aVersion[0] = static_cast<char>(version / 1000 % 10);
    info->m_aVersion[1] = static_cast<char>(version / 100 % 10);
    info->m_aVersion[2] = static_cast<char>(version / 10 % 10);
    info->m_aVersion[3] = static_cast<char>(version % 10);
    std::memset(info->m_szProgram, 0, sizeof info->m_szProgram);
    std::memcpy(info->m_szProgram, m_scan.GetAppName().data(),
                std::min(m_scan.GetAppName().size(), sizeof info->m_szProgram));
    CFileSavingParams slot = engine.GetOutputSlotParams(eOutputMap);
    slot.SetFileExt(kCompactMapExtension);
    engine.SetOutputSlot(eOutputMap, slot);
    engine.StartAcquisition();
  }
  return m_pSink->SetInputPipe(m_pOutputPipe.get()) == eOK ? 1 : 0;
}

int CMergeRun::ReleasePipeline() {
  m_pSink.reset();
  m_pMerger.reset();
  m_pOutputPipe.reset();
  m_maps.clear();
  m_aInputs.clear();  // the temporary list files go with their inputs
  m_aSelection.clear();
  return 1;
}
