#include "postprocessing/PostProcessingRun.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <new>
#include <system_error>

#include "common/StatusCodes.h"
#include "engine/LoggingHandler.h"
#include "engine/OutputSet.h"
#include "filters/FilterFileLsm.h"
#include "filters/FilterLoggingHandlerMapping.h"
#include "filters/FilterOnLineToOffLineTagging.h"
#include "filters/FilterSorter.h"
#include "filters/OnLineToOffLineTaggingParams.h"
#include "filters/Pipe.h"
#include "filters/PipeRecords.h"
#include "filters/SourceFailure.h"
#include "platform/FileChecks.h"
#include "platform/FormatText.h"
#include "platform/OutputRegister.h"
#include "platform/LeBytes.h"
#include "platform/Paths.h"
#include "platform/SetNaming.h"
#include "platform/ShellServices.h"
#include "platform/TempFile.h"
#include "postprocessing/ChannelRows.h"
#include "postprocessing/ConversionWorkspace.h"
#include "postprocessing/PlayedRecordings.h"
#include "postprocessing/SourceMapFiles.h"

namespace {

constexpr int kPipeBlockCounts[6] = {10, 10, 20, 30, 30, 30};

std::string StageErrorText(const CErrorSupport& stage) {
  char text[256] = {};
  stage.GetErrorText(text, 255);
  return text;
}

SPassChannelOptions PassEntry(const CConversionWorkspace& w, const CPostProcessingChannel& row) {
  SPassChannelOptions pass;
  pass.channel = static_cast<uint16_t>(row.GetChannelId());
  const int index = w.FindChannelParams(row.GetChannelId());
  if (index >= 0) pass.flag = w.GetChannelParams(index).GetConvert();
  pass.name = OutputNameOf(w, row);
  return pass;
}

// Stores the workspace's record of the channel back unchanged (marking it modified).
void TouchRecord(CConversionWorkspace& w, uint32_t id) {
  const int index = w.FindChannelParams(id);
  if (index < 0) return;
  SConversionChannelParams record = w.GetChannelParams(index);
  w.SetChannelParams(record, 1);
}

}  // namespace

std::string PostProcessingOutputPath(const std::string& folder, const std::string& recording, EOutputFormat format) {
  return JoinPath(folder, WithoutExtension(FileNameOfPath(recording)) + "Post" + OutputFormatData(format).extension);
}

CPostProcessingRun::CPostProcessingRun(CConversionWorkspace& workspace, CChannelRows& rows, IShellServices& shell)
    : m_workspace(workspace), m_rows(rows), m_shell(shell) {}

CPostProcessingRun::~CPostProcessingRun() {
  // A run that goes with its owner closes its outputs first, and its list file goes too.
  StopNow();
  EndRun();
}

bool CPostProcessingRun::Refuse(const std::string& text, const char* caption) {
  m_shell.Prompt(caption, text, EPromptKind::eError, eAnswerOk);
  NoteFailure(text);
  m_nPromptedFailures = m_aFailures.size();
  return false;
}

void CPostProcessingRun::NoteFailure(const std::string& text, const std::string& key) {
  const std::string failure = text.empty() ? std::string("The post-processing run failed.") : text;
  const std::string& k = key.empty() ? failure : key;
  if (m_sFailure.empty()) m_sFailure = failure;
  if (std::find(m_aFailureKeys.begin(), m_aFailureKeys.end(), k) != m_aFailureKeys.end()) return;
  m_aFailureKeys.push_back(k);
  m_aFailures.push_back(failure);
}

std::string CPostProcessingRun::CurrentRecording() const {
  const std::string file = m_pSource ? m_pSource->GetCurrentFileName() : std::string();
  return file.empty() ? m_listFile.Path() : file;
}

void CPostProcessingRun::SetState(EPostProcessingState state) {
  {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_eState = state;
  }
  m_stateChanged.notify_all();
}

void CPostProcessingRun::StopNow() {
  m_bStopRequested = true;
  if (HasWorker()) {
    SetState(EPostProcessingState::eIdle);  // the worker's last pass, then its end
    m_displayQueue.Close();                 // the window takes no more records
    m_worker.join();
    m_eDisplayRoute = EDisplayRoute::eNone;
    FinishRun();
    return;
  }
  if (m_eState == EPostProcessingState::eIdle && !HasGraph()) return;
  m_eState = EPostProcessingState::eIdle;
  if (!m_bTickGuard) EndRun();  // else the tick in progress ends it
}

bool CPostProcessingRun::OnStartStop() {
  if (m_eState != EPostProcessingState::eIdle || HasGraph()) {
    m_bStopRequested = true;
    SetState(EPostProcessingState::eIdle);  // the last pass, then the end
    // Stopped before its chain was built, the run ends here.
    if (!HasGraph() && !HasWorker() && !m_bTickGuard) EndRun();
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(m_statisticsMutex);
    m_statistics.Clear();
  }
  ++m_uStatisticsRevision;
  // Recordings refused at the start are failures of the run.
  m_sFailure.clear();
  m_aFailures.clear();
  m_aFailureKeys.clear();
  m_nPromptedFailures = 0;
  if (!CheckStart()) return false;
  m_nPercent = 0;
  m_bEndedByFailure = false;
  m_bStopRequested = false;
  m_bRunStarted = true;
  m_eState = EPostProcessingState::eStartRequested;
  return true;
}

bool CPostProcessingRun::CheckStart() {
  const std::string in = m_workspace.GetInputFolder();
  const std::string out = m_workspace.GetOutputFolder();
  // A refusal is a box, and a failure of the run (a folder run's line).
  auto folderBox = [&](const std::string& text) { return Refuse(text, "Invalid Folder"); };
  auto box = [&](const std::string& text) { return Refuse(text, "Post Processing"); };
  if (in.empty()) return folderBox("Please select source folder.");
  if (out.empty()) return folderBox("Please select target folder.");
  if (const std::string problem = FolderProblem(in); !problem.empty())
    return folderBox(FormatText("The input folder <%s> %s.", in.c_str(), problem.c_str()));
  if (const std::string problem = FolderProblem(out); !problem.empty())
    return folderBox(FormatText("The output folder <%s> %s.", out.c_str(), problem.c_str()));
  // Lines of the source list that can name no file, and its entries that
  // cannot be found, are left out, named with the run's failures (an entry
  // the run was given it names itself, in its turn).
  if (!m_sSourceList.empty()) {
    for (const std::string& line : RefusedListLines(m_sSourceList)) NoteFailure(line);
    for (const std::string& entry : UnfoundListEntries(m_sSourceList))
      if (std::find(m_aCheckedFiles.begin(), m_aCheckedFiles.end(), entry) == m_aCheckedFiles.end())
        NoteFailure(UnfoundEntryText(entry));
  }
  if (m_aCheckedFiles.empty()) {
    if (SourceMapFiles(in, m_sSourceList).empty()) {
      // One box shows the list's failures with it.
      std::string text;
      for (const std::string& failure : m_aFailures) text += failure + "\n";
      NoteFailure(NoMapFilesText(in, m_sSourceList));
      m_shell.Prompt("Post Processing", text + NoMapFilesText(in, m_sSourceList), EPromptKind::eError, eAnswerOk);
      m_nPromptedFailures = m_aFailures.size();
      return false;
    }
    return box("There is no recording to process: no map file is checked.");
  }
  // The map and Plexon outputs are the only ones written.
  if (!m_workspace.GetSaveAsMap() && !m_workspace.GetSaveAsPlx())
    return box(
        "There is no output to write: please check \"Save as map format.\" or \"Save as plx format.\" "
        "(\"Save As Map\" or \"Save As Plx\" in the workspace).");
  if (!ChooseRecordings()) return false;
  if (!ClaimOutputs()) return false;
  if (!TakeRowsOfPlayedRecordings()) return false;
  if (!CheckDetectionSettings()) return false;

  // Existing outputs: one question, at the first found.
  const EOutputFormat formats[] = {EOutputFormat::eMap, EOutputFormat::ePlexon, EOutputFormat::eCED};
  const int enabled[] = {m_workspace.GetSaveAsMap(), m_workspace.GetSaveAsPlx(), m_workspace.GetSaveAsSmr()};
  bool exists = false;
  for (const std::string& file : m_aPlayedFiles) {
    for (int k = 0; k < 3 && !exists; ++k) {
      std::error_code ec;
      exists = enabled[k] && std::filesystem::exists(PostProcessingOutputPath(out, file, formats[k]), ec);
    }
    if (exists) break;
  }
  // Enter keeps the files; a run from the command line replaces them.
  if (exists &&
      m_shell.PromptWithDefault("Post Processing",
                                "Files already exists in the target folder. Do you want to replace the existing files?",
                                EPromptKind::eOkCancel, eAnswerOk, eAnswerCancel) != eAnswerOk)
    return false;

  // A list file of its own, made atomically.
  std::string text;
  for (const std::string& file : m_aPlayedFiles) text += file + "\n";
  if (!m_listFile.Create("LSM", ".lsm", text)) return Refuse("Could not create temporary file.", "Invalid File");
  return true;
}

bool CPostProcessingRun::ChooseRecordings() {
  // The source plays every recording on one set of channel definitions: a
  // recording that cannot be read, or whose channels differ, is left out
  // before anything is written for it.
  m_aPlayedFiles.clear();
  CPlayedRecordings recordings(EachRecordingOnce());
  for (size_t i = 0; i < recordings.GetCount(); ++i) {
    const std::string& file = recordings.GetPath(i);
    std::string why = recordings.Problem(i);
    if (why.empty() && !recordings.GetDefinitions(i).closed &&
        m_shell.Prompt(file, "Error in the input file (the file is not closed).\nContinue?", EPromptKind::eYesNo,
                       eAnswerNo) != eAnswerYes) {
      why = "the file is not closed (its recording may have been cut short)";
      recordings.LeaveOut(i);
    }
    if (!why.empty()) {
      NoteFailure(NotProcessedText(file, why));
      continue;
    }
    m_aPlayedFiles.push_back(file);
  }
  return SomeRecordingPlays();
}

std::vector<std::string> CPostProcessingRun::EachRecordingOnce() {
  // A recording named again (another spelling, a link) is played where it
  // was named first; one that cannot be found is named by the run.
  std::vector<std::string> files;
  std::vector<std::pair<SFileIdentity, std::string>> seen;
  for (const std::string& file : m_aCheckedFiles) {
    const std::optional<SFileIdentity> identity = FileIdentityOf(file);
    const auto first = identity
                           ? std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == *identity; })
                           : seen.end();
    if (first != seen.end()) {
      m_shell.ReportLine(
          FormatText("(%s)Processed once: the run names it before, as %s.", file.c_str(), first->second.c_str()));
      continue;
    }
    if (identity) seen.emplace_back(*identity, file);
    files.push_back(file);
  }
  return files;
}

bool CPostProcessingRun::SomeRecordingPlays() {
  if (!m_aPlayedFiles.empty()) return true;
  std::string text;
  for (const std::string& failure : m_aFailures) text += (text.empty() ? "" : "\n") + failure;
  m_shell.Prompt("Post Processing", text, EPromptKind::eError, eAnswerOk);
  m_nPromptedFailures = m_aFailures.size();
  return false;
}

bool CPostProcessingRun::ClaimOutputs() {
  // What the run reads: every recording it was given, and their list.
  m_pOutputs = std::make_shared<COutputRegister>();
  for (const std::string& file : m_aCheckedFiles) m_pOutputs->AddInput(file);
  if (!m_sSourceList.empty()) m_pOutputs->AddInput(m_sSourceList);
  const std::string& folder = m_workspace.GetOutputFolder();
  const std::pair<int, EOutputFormat> outputs[] = {{m_workspace.GetSaveAsMap(), EOutputFormat::eMap},
                                                   {m_workspace.GetSaveAsPlx(), EOutputFormat::ePlexon}};
  // A recording whose outputs would replace a recording the run reads, or
  // the outputs of a recording before it, is left out before anything is
  // written for it; the earlier one keeps its outputs.
  std::vector<std::string> played;
  for (const std::string& file : m_aPlayedFiles) {
    const SOutputOwner owner{file, "post-processing outputs"};
    std::vector<std::string> paths;
    for (const auto& [enabled, format] : outputs)
      if (enabled) paths.push_back(PostProcessingOutputPath(folder, file, format));
    // The run's list is named after the first output of the first recording played.
    if (played.empty() && !paths.empty()) paths.push_back(ListFileOfDataFile(paths.front()));
    std::string why;
    for (const std::string& path : paths)
      if (const std::string refusal = m_pOutputs->Refusal(path, &owner); why.empty() && !refusal.empty())
        why = FormatText("its output %s cannot be written: %s", path.c_str(), refusal.c_str());
    if (!why.empty()) {
      NoteFailure(NotProcessedText(file, why));
      continue;
    }
    for (const std::string& path : paths) m_pOutputs->Claim(path, owner);
    played.push_back(file);
  }
  m_aPlayedFiles = std::move(played);
  return SomeRecordingPlays();
}

std::string CPostProcessingRun::ReachProblem(const CPostProcessingChannel& row, const SPostProcessingParams& p) const {
  const double rate = row.GetSamplingRate();
  SContDigitChannelOptions d;
  d.t1Ms = p.fT1Offset;
  d.t2Ms = p.fT2Offset;
  d.t3Ms = p.fT3Offset;
  d.lMs = p.fLOffset;
  d.lengthMs = p.fSegmentLength;
  d.bufferMs = p.fTestTime;
  // The units are the digital channels mapped to the row, as the run gives them.
  for (int i = 0; i < m_workspace.GetChannelHeaderCount(); ++i) {
    const CPostProcessingChannel* digital = m_rows.FindRowByChannelId(m_workspace.GetChannelHeader(i).uChannelId);
    if (digital && digital->IsDigital() && digital->GetMappedAnalogId() == row.GetChannelId()) ++d.digitalCount;
  }
  const auto offsetOf = [&p](const std::string& key) {
    return key == "L" ? p.fLOffset : key == "T1" ? p.fT1Offset : key == "T2" ? p.fT2Offset : p.fT3Offset;
  };
  if (const char* key = ContDigitOffsetBeyondCount(d, rate))
    return FormatText(
        "\"%s\" of %g ms is more than a count of samples holds (at %g Hz, an offset of at most %g ms either way)", key,
        offsetOf(key), rate, double(INT32_MAX) * 1000.0 / rate);
  // The recording's blocks are at most its item length long.
  const int block = row.GetMaxBlockSize();
  if (block <= 0) return {};
  const char* key = ContDigitReachProblem(d, rate, block);
  if (!key) return {};
  const SContDigitReach reach = ContDigitReach(MsToSamples(p.fTestTime, rate), block);
  if (std::string(key) == "Length Time")
    return FormatText(
        "\"Length Time\" of %g ms is longer than its \"Test Time\" of %g ms keeps (at %g Hz in blocks of up to %d "
        "samples, segments can be %g ms long at most)",
        p.fSegmentLength, p.fTestTime, rate, block, double(reach.maxLength) * 1000.0 / rate);
  const float offset = offsetOf(key);
  return FormatText(
      "\"%s\" of %g ms starts segments earlier than its \"Test Time\" of %g ms keeps them (at %g Hz in blocks of up "
      "to %d samples, no segment can start earlier than %g ms)",
      key, offset, p.fTestTime, rate, block, -double(reach.reachBack) * 1000.0 / rate);
}

bool CPostProcessingRun::TakeRowsOfPlayedRecordings() {
  // Rows read from a recording of other channels than those played (one left
  // out at the question) are read again from the recordings played.
  const std::vector<std::string>& sources = m_rows.Sources();
  if (sources.empty() || m_aPlayedFiles.empty() ||
      SameChannelDefinitions(CFilterFileMap::ReadDefinitionsOf(m_aPlayedFiles.front()),
                             CFilterFileMap::ReadDefinitionsOf(sources.front())))
    return true;
  m_rows.ReadMapChannelsAnew(m_aPlayedFiles);
  bool mismatch = false;
  CompareTemplateNow(m_rows, mismatch);
  if (!mismatch) return true;
  return Refuse(TemplateMismatchText(m_workspace.GetPath()), "Post Processing");
}

bool CPostProcessingRun::CheckDetectionSettings() {
  const CConversionWorkspace& w = m_workspace;
  for (int i = 0; i < w.GetChannelHeaderCount(); ++i) {
    const CPostProcessingChannel* r = m_rows.FindRowByChannelId(w.GetChannelHeader(i).uChannelId);
    if (!r || !r->IsContinuous() || !r->GetSortFlag()) continue;
    const SPostProcessingParams p = r->GetParams();
    const double rate = r->GetSamplingRate();
    std::string problem;
    if (p.nDetectionOption == 1) {
      SRMSChannelOptions a;
      a.windowMs = p.fTestTime;
      a.preMs = p.fPreTime;
      a.postMs = p.fPostTime;
      a.deadMs = p.fDeadTime;
      if (const char* key = RMSSettingsProblem(a, rate)) {
        const std::string k = key;
        const float value = k == "Test Time"   ? p.fTestTime
                            : k == "Pre Time"  ? p.fPreTime
                            : k == "Post Time" ? p.fPostTime
                                               : p.fDeadTime;
        problem = FormatText("\"%s\" of %g ms cannot be used for RMS detection at %g Hz", key, value, rate);
        if ((k == "Pre Time" || k == "Post Time") && value > 0)
          problem += FormatText(" (pre and post time together make at most %u samples)",
                                CChannelRMSDetectionFifo::kMaxSegmentSamples);
      } else if (!(p.dRMSFactor > 0) || !std::isfinite(p.dRMSFactor)) {
        // A factor of 0 (also what a value that is not a number reads as) puts the threshold at 0.
        problem = FormatText("\"RMS Factor\" of %g cannot be used for RMS detection: it must be a number above 0",
                             p.dRMSFactor);
      }
    } else if (p.nDetectionOption == 0) {
      SContDigitChannelOptions d;
      d.lengthMs = p.fSegmentLength;
      d.bufferMs = p.fTestTime;
      if (const char* key = ContDigitSettingsProblem(d, rate)) {
        const float value = std::string(key) == "Length Time" ? p.fSegmentLength : p.fTestTime;
        problem = FormatText("\"%s\" of %g ms cannot be used to segment online detections at %g Hz", key, value, rate);
      } else {
        problem = ReachProblem(*r, p);
      }
    } else {
      problem = FormatText("\"Detection Option\" %d is neither 0 (online detections) nor 1 (RMS)", p.nDetectionOption);
    }
    if (problem.empty()) continue;
    return Refuse(FormatText("Channel %u (%s) cannot be segmented: its %s. Please change its properties.",
                             r->GetChannelId(), r->GetName().c_str(), problem.c_str()),
                  "Post Processing");
  }
  return true;
}

void CPostProcessingRun::NoteStageFailures(int sourceStatus) {
  switch (sourceStatus) {
    case eOK:
    case eEndOfFile:
    case eEndOfFrame:
    case eNoEnoughSpaceInPipe:
    case eInvalidIndex:
      break;
    default:
      // One line per recording and cause, at the first place it was met.
      NoteFailure(FormatText("(%s)The recording could not be read whole: %s.", CurrentRecording().c_str(),
                             DescribeSourceFailure(*m_pSource, sourceStatus).c_str()),
                  FormatText("(%s)read %d", CurrentRecording().c_str(), sourceStatus));
      break;
  }
  // A stage that stopped on a failure holds the chain up: its stored error says why.
  for (const CFilterSpikeDetection* stage : {static_cast<const CFilterSpikeDetection*>(m_pContDigit.get()),
                                             static_cast<const CFilterSpikeDetection*>(m_pRms.get())}) {
    if (stage->GetError() == eOK) continue;
    if (stage->GetRefusedChannel() != 0)
      NoteFailure(FormatText("(%s)Channel %u could not be segmented: %s.", CurrentRecording().c_str(),
                             stage->GetRefusedChannel(), StageErrorText(*stage).c_str()));
    else
      NoteFailure(
          FormatText("(%s)Spike detection failed: %s.", CurrentRecording().c_str(), StageErrorText(*stage).c_str()));
  }
  const std::pair<const CFilter*, const char*> others[] = {
      {m_pTagging.get(), "Online-to-offline tagging"}, {m_pSorter.get(), "Sorting"}, {m_pDisplay.get(), "The display"}};
  for (const auto& [stage, name] : others)
    if (stage->GetError() != eOK)
      NoteFailure(FormatText("(%s)%s failed: %s.", CurrentRecording().c_str(), name, StageErrorText(*stage).c_str()));
  CLoggingHandler& engine = m_pSink->GetEngine();
  if (engine.HasFailed()) {
    NoteFailure(EngineFailureText());
  } else if (m_pSink->GetError() != eOK) {
    NoteFailure(FormatText("(%s)The outputs of the recording could not be written: %s.", CurrentRecording().c_str(),
                           StageErrorText(*m_pSink).c_str()));
  }
}

void CPostProcessingRun::Build() {
  m_nRecompute = 1;
  m_eState = EPostProcessingState::eIdle;
  if (CreateFilters()) m_eState = ConfigureFilters() ? EPostProcessingState::eRunning : EPostProcessingState::eIdle;
}

void CPostProcessingRun::Pass() {
  const int status = m_pSource->Process();
  {
    std::lock_guard<std::mutex> lock(m_progressMutex);
    m_sStatusText = m_pSource->GetCurrentFileName();
  }
  const double progress = m_pSource->GetProgress();
  m_nPercent = progress > 100.0 ? 100 : progress < 0 ? 0 : static_cast<int>(progress);
  m_pContDigit->Process();
  m_pRms->Process();
  m_pTagging->Process();
  m_pSorter->Process();
  m_pDisplay->Process();
  m_pSink->Process();
  NoteStageFailures(status);
  // Nothing more can be written whole once the engine failed.
  const bool failed = m_pSink->GetEngine().HasFailed();
  if (failed) m_bEndedByFailure = true;
  if (status == eEndOfFile || failed) {
    {
      std::lock_guard<std::mutex> lock(m_stateMutex);
      m_eState = failed ? EPostProcessingState::eIdle : EPostProcessingState::eFinished;
    }
    m_stateChanged.notify_all();
  }
}

void CPostProcessingRun::RunPasses() {
  for (;;) {
    EPostProcessingState state;
    {
      std::unique_lock<std::mutex> lock(m_stateMutex);
      m_stateChanged.wait(lock, [this] { return m_eState != EPostProcessingState::ePaused; });
      state = m_eState;
    }
    if (state != EPostProcessingState::eRunning && state != EPostProcessingState::eIdle) return;
    Pass();
    m_displayQueue.Flush();  // nothing to do unless records were gathered
    // A stop asked for before the pass: that was the last one.
    if (state == EPostProcessingState::eIdle || m_bEndedByFailure || m_eState == EPostProcessingState::eFinished)
      return;
  }
}

void CPostProcessingRun::RunStep() { Step(true); }

void CPostProcessingRun::Step(bool windowAtBuild) {
  if (HasWorker() || m_eState == EPostProcessingState::ePaused || m_bTickGuard) return;
  m_bTickGuard = true;
  if (m_eState == EPostProcessingState::eStartRequested) {
    Build();
    if (windowAtBuild) OpenSpikesWindow();
  } else if (m_eState == EPostProcessingState::eFinished) {
    m_eState = EPostProcessingState::eIdle;
  } else if (HasGraph()) {
    Pass();
  }
  if (m_eState == EPostProcessingState::eIdle) EndRun();
  m_bTickGuard = false;
}

void CPostProcessingRun::RunToEnd() {
  if (HasWorker()) return;
  if (m_eState == EPostProcessingState::eStartRequested) Build();
  if (HasGraph() && m_eState != EPostProcessingState::eIdle) {
    OpenSpikesWindow();
    RunPasses();
  }
  FinishRun();
}

void CPostProcessingRun::Poll() {
  if (HasWorker()) {
    // A window the user closed gets no more records: the worker stops
    // gathering them, and what was queued goes.
    if (QueuesDisplayRecords() && !(m_pSpikesWindow && m_pSpikesWindow->IsOpen())) {
      m_eDisplayRoute = EDisplayRoute::eNone;
      m_displayQueue.Close();
    }
    DeliverDisplayRecords();
    if (!m_bWorkerDone) return;
    m_worker.join();
    DeliverDisplayRecords();  // what came after the last look
    m_eDisplayRoute = EDisplayRoute::eNone;
    m_displayQueue.Close();
    FinishRun();
    return;
  }
  Step(false);
  if (m_eState == EPostProcessingState::eRunning && HasGraph()) StartWorker();
  // Making the window takes the window's thread a while: the worker is
  // already under way meanwhile.
  OpenSpikesWindow();
}

void CPostProcessingRun::OpenSpikesWindow() {
  if (!m_bSpikesWindowPending || !HasGraph()) return;
  m_bSpikesWindowPending = false;
  if (m_pSpikesWindow) m_pSpikesWindow->Init(m_rmsParams, m_contDigitParams, m_workspace.GetPath());
}

void CPostProcessingRun::StartWorker() {
  m_bWorkerDone = false;
  if (m_eDisplayRoute == EDisplayRoute::eWindow) {
    m_displayQueue.Open();
    m_eDisplayRoute = EDisplayRoute::eQueue;
  }
  try {
    m_worker = std::thread([this] {
      RunPasses();
      m_bWorkerDone = true;
      if (m_workerEndCall) m_workerEndCall();
    });
  } catch (const std::system_error&) {
    m_eDisplayRoute = EDisplayRoute::eNone;
    m_displayQueue.Close();
    NoteFailure("The post-processing run could not start: no thread could be made for it.");
    FinishRun();
  }
}

void CPostProcessingRun::DeliverDisplayRecords() {
  // (The records stay where the queue put them until its next drain.)
  m_displayBite.clear();
  m_displayQueue.Drain([this](const uint8_t* record) { m_displayBite.push_back(record); });
  m_bHandedRecords = !m_displayBite.empty();
  if (m_pSpikesWindow && m_bHandedRecords) m_pSpikesWindow->OnDisplayRecords(m_displayBite);
}

void CPostProcessingRun::FinishRun() {
  SetState(EPostProcessingState::eIdle);
  EndRun();
}

std::string CPostProcessingRun::GetStatusText() const {
  std::lock_guard<std::mutex> lock(m_progressMutex);
  return m_sStatusText;
}

CStatisticsStore CPostProcessingRun::GetStatistics() const {
  // Parsed outside the lock: the worker's stages report after every pass.
  CStatisticsTexts texts;
  {
    std::lock_guard<std::mutex> lock(m_statisticsMutex);
    texts = m_statistics;
  }
  return texts.Parse();
}

std::vector<CFilterFileMap::SRecordingLoss> CPostProcessingRun::RecordingLosses() const {
  std::vector<CFilterFileMap::SRecordingLoss> losses;
  if (m_pSource) losses = m_pSource->GetDamagedRecordings();
  if (!m_pSink) return losses;
  // The recording whose outputs (<name>Post.map, .plx) lack events; the
  // output itself when none is found.
  const auto recordingOf = [this](const std::vector<std::string>& files) {
    for (const std::string& file : files)
      for (const std::string& played : m_aPlayedFiles)
        if (WithoutExtension(FileNameOfPath(file)) == WithoutExtension(FileNameOfPath(played)) + "Post") return played;
    return files.empty() ? CurrentRecording() : files.front();
  };
  for (const CFilterLoggingHandler::SOutputLoss& output : m_pSink->GetEventLosses()) {
    const std::string recording = recordingOf(output.files);
    const auto same = std::find_if(losses.begin(), losses.end(), [&](const CFilterFileMap::SRecordingLoss& loss) {
      return loss.recording == recording;
    });
    if (same == losses.end())
      losses.push_back({recording, output.loss});
    else if (output.loss > same->loss)
      *same = {recording, output.loss};
  }
  return losses;
}

void CPostProcessingRun::EndRun() {
  // Outputs of a recording whose damaged records were passed over, or whose
  // events the writer could not place, lack their data.
  for (const CFilterFileMap::SRecordingLoss& recording : RecordingLosses())
    NoteFailure(CFilterFileMap::DataLossText(recording));
  if (m_pSink) {
    // Each recording's outputs took their names when they were all closed
    // whole. Those still open, cut short by a stop or a failure, and those
    // the engine failed to write are dropped: files of their names from
    // before stay as they were. Open outputs at the end of the recordings
    // (a last recording without its stop record) are closed whole.
    CLoggingHandler& engine = m_pSink->GetEngine();
    const bool cutShort = m_pSink->HasOpenOutputs();
    const bool stopped = cutShort && m_bStopRequested && !engine.HasFailed();
    if (stopped || engine.HasFailed())
      m_pSink->DropOutputs();
    else if (cutShort)
      m_pSink->CloseOutputs();
    m_pSink->Close();
    for (const std::string& set : m_pSink->GetUnsyncedSets())
      NoteFailure(FormatText("(%s)Output incomplete: %s", set.c_str(), kFolderNotSyncedCause));
    if (engine.HasFailed()) {
      NoteFailure(EngineFailureText());
    } else if (stopped) {
      for (const std::string& file : m_pSink->GetOutputFiles())
        m_shell.ReportLine(FormatText(
            "(%s)Post Processing stopped: the output was dropped, a file of its name from before stays as it was",
            file.c_str()));
    }
  }
  NoteRecordingsNotReached();
  m_bRunStarted = false;
  DeleteFilters();
  m_listFile.Remove();
  m_eDisplayRoute = EDisplayRoute::eNone;
  // A run that ended before its window was started shows nothing.
  if (m_bSpikesWindowPending) {
    m_bSpikesWindowPending = false;
    m_bDisplayRecords = false;
  }
  if (m_bDisplayRecords) {
    m_bDisplayRecords = false;
    if (m_pSpikesWindow) m_pSpikesWindow->OnRunEnded();
  }
}

std::string CPostProcessingRun::EngineFailureText() const {
  const CLoggingHandler& engine = m_pSink->GetEngine();
  const std::string cause = engine.DescribeLastFailure();
  // Named by its list, a recording's outputs that could not take their names.
  if (engine.SetNotNamed())
    return FormatText(
        "(%s)The outputs of the recording could not take their names: %s; %s", m_pSink->GetFailedFileName().c_str(),
        cause.c_str(),
        SetLeftText(engine.GetLastNaming(), "the files of those names from before stay as they were").c_str());
  return FormatText("(%s)The output could not be written whole: %s", m_pSink->GetFailedFileName().c_str(),
                    cause.c_str());
}

void CPostProcessingRun::NoteRecordingsNotReached() {
  const bool failed = m_bEndedByFailure && m_pSink;
  if (!m_bRunStarted || !(failed || m_bStopRequested)) return;
  // The recordings after the one whose outputs were opened last; all of them
  // when the run ended before its chain was built.
  const std::vector<std::string>& recordings = m_pSource ? m_pSource->GetRecordings() : m_aPlayedFiles;
  const int last = m_pSink ? m_pSink->GetLastOpenedRecording() : -1;
  const std::string why =
      failed ? FormatText("the run ended at the failure to write %s", m_pSink->GetFailedFileName().c_str())
             : std::string("the run was stopped before it");
  for (size_t i = static_cast<size_t>(last + 1); i < recordings.size(); ++i) {
    const std::string line = NotProcessedText(recordings[i], why);
    if (failed)
      NoteFailure(line);
    else
      m_shell.ReportLine(line);
  }
}

bool CPostProcessingRun::CreateFilters() {
  try {
    m_pSink = std::make_unique<CFilterLoggingHandlerMapping>(nullptr);
    // Each file it makes, the list too, is one the run may write.
    m_pSink->GetEngine().SetOutputRegister(m_pOutputs);
    m_pSorter = std::make_unique<CFilterSorter>();
    m_pRms = std::make_unique<CFilterRMSSpikeDetection>();
    m_pContDigit = std::make_unique<CFilterContDigitSpikeDetection>();
    m_pTagging = std::make_unique<CFilterOnLineToOffLineTagging>();
    m_pSource = std::make_unique<CFilterFileLsm>();
    m_pDisplay = std::make_unique<CFilterDisplay>();
    for (int i = 0; i < 6; ++i) m_pipes[i] = std::make_unique<CPipe>(kPipeBlockSize, kPipeBlockCounts[i]);
  } catch (const std::bad_alloc&) {
    DeleteFilters();
    return false;
  }
  return true;
}

void CPostProcessingRun::DeleteFilters() {
  m_pSorter.reset();
  m_pSink.reset();
  m_pRms.reset();
  m_pContDigit.reset();
  m_pTagging.reset();
  m_pSource.reset();
  m_pDisplay.reset();
  for (auto& pipe : m_pipes) pipe.reset();
}

bool CPostProcessingRun::ConfigureFilters() {
  CConversionWorkspace& w = m_workspace;
  // 1. Source.
  CFilterFileParams fileParams;
  fileParams.SetFileName(m_listFile.Path());
  if (m_pSource->Init(&fileParams) != eOK) {
    std::string names;
    for (const std::string& file : m_aPlayedFiles) names += (names.empty() ? "" : ", ") + file;
    return Refuse(FormatText("Could not create file filter: none of the recordings %s can be opened (%s).",
                             names.c_str(), StageErrorText(*m_pSource).c_str()));
  }
  if (m_pSource->SetOutputPipe(m_pipes[0].get()) != eOK) return Refuse("Could not attach pipe to file filter.");

  // 2. Detected rows by option.
  auto rowOf = [&](const SInfoChannelHeader& h) { return m_rows.FindRowByChannelId(h.uChannelId); };
  auto detected = [](const CPostProcessingChannel* r) { return r && r->IsContinuous() && r->GetSortFlag(); };
  int nRms = 0, nCd = 0;
  for (int i = 0; i < w.GetChannelHeaderCount(); ++i) {
    const CPostProcessingChannel* r = rowOf(w.GetChannelHeader(i));
    if (!detected(r)) continue;
    if (r->GetParams().nDetectionOption == 1) ++nRms;
    if (r->GetParams().nDetectionOption == 0) ++nCd;
  }
  // 3. Tables sized for every entry that will be offered (a pass entry per header at most).
  const int passCapacity = w.GetChannelHeaderCount();
  CFilterOnLineToOffLineTaggingParams taggingParams;
  m_rmsParams.Create(nRms, passCapacity);
  m_contDigitParams.Create(nCd, passCapacity);
  if (taggingParams.Create(static_cast<uint16_t>(nRms)) != 0) return Refuse("Creating Tagging Params Object Failed");
  // 4. Mapping limit.
  if (!w.CheckMappingLimit())
    return Refuse(
        "Maximum number of digital (detection) channels that can be mapped to one analog (spike) channel is 8.");

  // 5. Entries, in header order. Tagging and continuous-digital entries are
  // completed with their digital channels before they are handed over.
  std::vector<STaggingChannelOptions> tagging;
  std::vector<SContDigitChannelOptions> contDigit;
  for (int i = 0; i < w.GetChannelHeaderCount(); ++i) {
    CPostProcessingChannel* r = m_rows.FindRowByChannelId(w.GetChannelHeader(i).uChannelId);
    if (!r) continue;
    const uint32_t id = r->GetChannelId();
    if (r->IsContinuous()) {
      const int index = w.FindChannelParams(id);
      if (index >= 0 && !r->GetSortFlag()) {
        // A continuous channel that is not detected is not sorted either.
        SConversionChannelParams record = w.GetChannelParams(index);
        record.SetSort(0);
        w.SetChannelParams(record, 1);
      }
    }
    const SPostProcessingParams p = r->GetParams();
    if (!detected(r)) {
      m_rmsParams.AddPassChannel(PassEntry(w, *r));
      continue;
    }
    if (p.nDetectionOption == 1) {
      TouchRecord(w, id);
      SRMSChannelOptions a;
      FillDetectionEntry(a, w, *r);
      a.windowMs = p.fTestTime;
      a.preMs = p.fPreTime;
      a.postMs = p.fPostTime;
      a.deadMs = p.fDeadTime;
      a.rmsFactor = p.dRMSFactor;
      m_rmsParams.AddChannel(a);
      STaggingChannelOptions b;
      b.spikeChannel = a.spikeChannel;
      b.spikeShiftMs = p.fShiftTime;
      b.frontEndValue = p.fDeadTime;
      b.created = 1;
      tagging.push_back(b);
    } else {
      m_rmsParams.AddPassChannel(PassEntry(w, *r));
    }
    if (p.nDetectionOption == 0) {
      TouchRecord(w, id);
      SContDigitChannelOptions d;
      FillDetectionEntry(d, w, *r);
      d.keepOverlap = p.nKeepOverlap;
      d.t1Ms = p.fT1Offset;
      d.t2Ms = p.fT2Offset;
      d.t3Ms = p.fT3Offset;
      d.lMs = p.fLOffset;
      d.lengthMs = p.fSegmentLength;
      d.bufferMs = p.fTestTime;
      contDigit.push_back(d);
    } else {
      m_contDigitParams.AddPassChannel(PassEntry(w, *r));
    }
  }

  // 6. RMS stage.
  m_rmsParams.SetReserved(400);
  if (m_pRms->Init(&m_rmsParams) != eOK || m_pRms->SetInputPipe(m_pipes[1].get()) != eOK ||
      m_pRms->SetOutputPipe(m_pipes[2].get()) != eOK)
    return Refuse(StageErrorText(*m_pRms));

  // 7. Digital channels mapped to detected channels.
  m_contDigitParams.SetReserved(400);
  for (int i = 0; i < w.GetChannelHeaderCount(); ++i) {
    const CPostProcessingChannel* d = m_rows.FindRowByChannelId(w.GetChannelHeader(i).uChannelId);
    if (!d || !d->IsDigital() || d->GetMappedAnalogId() == 0) continue;
    const uint16_t analog = static_cast<uint16_t>(d->GetMappedAnalogId());
    if (const SRMSChannelOptions* a = m_rmsParams.FindChannel(analog)) {
      for (STaggingChannelOptions& b : tagging) {
        if (b.spikeChannel != a->spikeChannel || b.digitalCount >= STaggingChannelOptions::kMaxDigitalChannels)
          continue;
        b.digital[b.digitalCount++] = {static_cast<uint16_t>(d->GetChannelId()), 0};
      }
    }
    for (SContDigitChannelOptions& e : contDigit) {
      if (e.sourceChannel != analog || e.digitalCount >= SContDigitChannelOptions::kMaxUnits) continue;
      e.digital[e.digitalCount++] = static_cast<uint16_t>(d->GetChannelId());
    }
  }
  for (const SContDigitChannelOptions& e : contDigit) m_contDigitParams.AddChannel(e);
  for (const STaggingChannelOptions& b : tagging) taggingParams.AddChannel(b);
  if (m_pContDigit->Init(&m_contDigitParams) != eOK || m_pContDigit->SetInputPipe(m_pipes[0].get()) != eOK ||
      m_pContDigit->SetOutputPipe(m_pipes[1].get()) != eOK)
    return Refuse(StageErrorText(*m_pContDigit));

  // 8. Tagging.
  if (m_pTagging->Init(&taggingParams) != eOK || m_pTagging->SetInputPipe(m_pipes[2].get()) != eOK ||
      m_pTagging->SetOutputPipe(m_pipes[3].get()) != eOK)
    return Refuse(StageErrorText(*m_pTagging));

  // 9. Sorter: channels not converted are removed (their definitions too
  // unless their information is passed on).
  CFilterSorterParams sorterParams;
  for (int i = 0; i < w.GetChannelParamsCount(); ++i) {
    const SConversionChannelParams c = w.GetChannelParams(i);
    int pass = 1;
    if (IsContinuousType(c.GetChannelType())) pass = w.GetPassContinuousInfo();
    if (IsSegmentedType(c.GetChannelType())) pass = w.GetPassSegmentedInfo();
    if (c.GetConvert() == 0 && c.GetChannelId() != 0) sorterParams.SetBlocked(c.GetChannelId(), pass == 0 ? 1 : 0, 1);
  }
  if (m_pSorter->Init(&sorterParams) != eOK || m_pSorter->SetInputPipe(m_pipes[3].get()) != eOK ||
      m_pSorter->SetOutputPipe(m_pipes[4].get()) != eOK)
    return Refuse(StageErrorText(*m_pSorter));

  // 10. Display tap, with this run as its listener.
  CFilterDisplayParams displayParams;
  displayParams.SetListener(this);
  if (m_pDisplay->Init(&displayParams) != eOK || m_pDisplay->SetInputPipe(m_pipes[4].get()) != eOK ||
      m_pDisplay->SetOutputPipe(m_pipes[5].get()) != eOK)
    return Refuse(StageErrorText(*m_pDisplay));

  // 11. Sink.
  CFilterLoggingHandlerMappingParams sinkParams;
  sinkParams.m_sOutputFolder = w.GetOutputFolder();
  sinkParams.m_bMapEnable = w.GetSaveAsMap();
  sinkParams.m_bPlxEnable = w.GetSaveAsPlx();
  sinkParams.m_bSmrEnable = w.GetSaveAsSmr();
  sinkParams.m_nStrobedPort = static_cast<int>(m_uStrobedPort);
  if (m_pSink->Init(&sinkParams) != eOK || m_pSink->SetInputPipe(m_pipes[5].get()) != eOK)
    return Refuse(StageErrorText(*m_pSink));
  m_pSink->NameOutputsByRecording();

  // 12. Segmentation-results window.
  if (m_nShowSegmentation && m_pSpikesWindow) {
    m_bSpikesWindowPending = true;
    m_bDisplayRecords = true;
    m_eDisplayRoute = EDisplayRoute::eWindow;
    m_aShownChannels.clear();
    for (const SRMSChannelOptions& e : m_rmsParams.Channels()) m_aShownChannels.push_back(e.spikeChannel);
    for (const SContDigitChannelOptions& e : m_contDigitParams.Channels()) m_aShownChannels.push_back(e.spikeChannel);
    std::sort(m_aShownChannels.begin(), m_aShownChannels.end());
  }
  return true;
}

void CPostProcessingRun::FillDetectionEntry(SDetectionChannelOptions& entry, const CConversionWorkspace& w,
                                            const CPostProcessingChannel& row) {
  entry.sourceChannel = static_cast<uint16_t>(row.GetChannelId());
  entry.spikeChannel = NextSpikeChannelId();
  entry.frontEnd = row.GetSamplingRate();
  entry.writeContinuous = row.GetConvert();
  entry.channelName = OutputNameOf(w, row);
  entry.spikeName = row.GetSegmentedName();
}

uint16_t CPostProcessingRun::NextSpikeChannelId() {
  if (m_nRecompute) {
    for (const CPostProcessingChannel& r : m_rows.Rows()) {
      const ERowKind kind = r.GetKind();
      if ((kind == ERowKind::eContinuous || kind == ERowKind::eLevel || kind == ERowKind::eWinDis) &&
          r.GetChannelId() > m_uSpikeChannelCounter)
        m_uSpikeChannelCounter = static_cast<uint16_t>(r.GetChannelId());
    }
    m_nRecompute = 0;
  }
  return ++m_uSpikeChannelCounter;
}

int CPostProcessingRun::OnSpikesShowState(unsigned code) {
  switch (code) {
    case 0:
    case 4: {
      std::lock_guard<std::mutex> lock(m_stateMutex);
      if (m_eState == EPostProcessingState::ePaused) m_eState = EPostProcessingState::eRunning;
      break;
    }
    case 1: {
      std::lock_guard<std::mutex> lock(m_stateMutex);
      if (m_eState == EPostProcessingState::eRunning) m_eState = EPostProcessingState::ePaused;
      break;
    }
    case 2:
    case 5:
      // A run going stops; with none going there is nothing to stop (a
      // template dropped then waits for the window's Start).
      if (m_eState != EPostProcessingState::eIdle) OnStartStop();
      break;
    case 3:
      ApplyEditedTemplates();
      break;
    default:
      break;
  }
  m_stateChanged.notify_all();
  return 0;
}

void CPostProcessingRun::ApplyEditedTemplates() {
  if (!m_pSpikesWindow) return;
  for (const SContDigitChannelOptions& e : m_pSpikesWindow->GetEditedParams().Channels()) {
    for (CPostProcessingChannel& row : m_rows.Rows()) {
      if (row.GetChannelId() != e.sourceChannel || !row.IsContinuous()) continue;
      SPostProcessingParams p = row.GetParams();
      p.fT1Offset = e.t1Ms;
      p.fT2Offset = e.t2Ms;
      p.fT3Offset = e.t3Ms;
      p.fLOffset = e.lMs;
      row.SetParams(p);
      break;
    }
    const int index = m_workspace.FindChannelParams(e.sourceChannel);
    if (index < 0) continue;
    SConversionChannelParams record = m_workspace.GetChannelParams(index);
    record.SetT1Offset(e.t1Ms);
    record.SetT2Offset(e.t2Ms);
    record.SetT3Offset(e.t3Ms);
    record.SetLOffset(e.lMs);
    m_workspace.SetChannelParams(record, 1);
  }
}

void CPostProcessingRun::OnStatistics(const char* text) {
  {
    std::lock_guard<std::mutex> lock(m_statisticsMutex);
    m_statistics.Keep(text);
  }
  ++m_uStatisticsRevision;
}

int CPostProcessingRun::OnDisplayRecord(const uint8_t* record) {
  switch (m_eDisplayRoute.load(std::memory_order_relaxed)) {
    case EDisplayRoute::eNone:
      break;
    case EDisplayRoute::eWindow:
      if (m_pSpikesWindow) m_pSpikesWindow->OnDisplayRecord(record);
      break;
    case EDisplayRoute::eQueue: {
      // The window is on the window's thread: a worker's records wait for it
      // there, those of its segmented channels only (not the continuous data).
      const char type = piperec::GetType(record);
      const size_t size = piperec::GetSize(record);
      if ((type == 'd' || type == 'L') && size >= piperec::kHeadSize + 2 &&
          std::binary_search(m_aShownChannels.begin(), m_aShownChannels.end(), le::GetU16(record, piperec::kHeadSize)))
        m_displayQueue.Gather(record, size);  // handed over after the pass
      break;
    }
  }
  return 0;
}
