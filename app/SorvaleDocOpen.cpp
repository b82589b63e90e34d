// Opening a recording, closing, channel selection and command states.

#include <algorithm>

#include "app/ListFileEntries.h"
#include "app/PipelineConverter.h"
#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "app/outputs/MatrixOutput.h"
#include "app/outputs/TextOutput.h"
#include "dialogs/BatchOptions.h"
#include "engine/LoggingHandler.h"
#include "filters/FilterLoggingHandler.h"
#include "platform/FileChecks.h"
#include "platform/Paths.h"
#include "platform/ShellGlobals.h"
#include "platform/ShellServices.h"
#include "platform/window/DocManager.h"
#include "recording/MapRecordWalk.h"
#include "recording/MapRecords.h"
#include "recording/WaveFileChannels.h"

namespace {

constexpr const char* kNotAMapFile = "it is not a map file (no header record)";
constexpr const char* kDamagedDefinitions = "the definitions of the recording are damaged";

std::string LowerExtension(const std::string& path) {
  const std::string name = FileNameOfPath(path);
  const size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext;
}

}  // namespace

CSorvaleDoc::CSorvaleDoc() = default;

CSorvaleDoc::~CSorvaleDoc() { AbandonOutputs(); }

bool CSorvaleDoc::BatchMode() { return g_bBatchRunning != 0; }

bool CSorvaleDoc::OnNewDocument() {
  m_bBatchBusy = false;
  return true;
}

bool CSorvaleDoc::OnOpenDocument(const std::string& path) {
  m_sOpenError.clear();
  if (path.empty()) {
    m_sOpenError = "no file is named";
    return false;
  }
  m_bBatchBusy = false;
  m_bScanDone = false;

  if (LowerExtension(path) == ".lsm") {
    // A list that names itself, directly or through other lists, would
    // open its entries for ever: it is refused when met again.
    if (IsListBeingOpened(path)) {
      m_sOpenError = ListLoopReason(path);
      return false;
    }
    const bool opened = m_pHost && m_pHost->OpenListFileEntries(path);
    if (!opened && m_pDocManager) {
      m_sOpenError = ::OpenListFileEntries(*m_pDocManager, path).refusal;
    }
    return false;
  }

  // Kept absolute: a folder chooser changes the current folder, and the
  // conversions open the recording again by this path.
  m_sSourcePath = AbsolutePath(path);
  m_bOutputsReady = false;
  m_sOpenError = DescribeInputProblem(path);
  if (!m_sOpenError.empty()) return false;
  m_pRecordFile = std::make_unique<CRecordFile>(m_sSourcePath, 100, 0, 32000);
  if (m_pRecordFile->OpenForRead() != 0) {
    m_pRecordFile.reset();
    m_sOpenError = "the file cannot be read";
    return false;
  }
  if (!ReadHeaderPass()) {
    m_pRecordFile.reset();
    return false;
  }

  ComputeMaxSamplingRate();
  BuildChannelTable();
  m_nProgress = 0;
  UpdateProgress(0);

  int64_t fileLength = 0;
  const std::string endMark = m_prologue.EndMarkProblem(&fileLength);
  m_bClosedRecording = endMark.empty();
  if (!endMark.empty()) {
    // Named by the source: the output path is still empty at this point.
    if (BatchMode()) {
      Log(endMark, m_sSourcePath);
      m_pRecordFile.reset();
      m_sOpenError = endMark;
      return false;
    }
    if (GetShell().Prompt(m_sSourcePath, endMark + ".\nContinue?", EPromptKind::eYesNo, eAnswerNo) != eAnswerYes) {
      m_pRecordFile.reset();
      m_sOpenError = endMark;
      return false;
    }
  }

  m_nDataLength = std::max<int64_t>(0, fileLength - m_nPosition);
  m_nDataStart = m_nPosition;
  m_nRangeScannedTo = -1;
  m_bScanning = true;
  SetModifiedFlag(true);
  RewindRecording();
  BeginBatchStep();
  return true;
}

void CSorvaleDoc::RewindRecording() {
  // Old files' continuous blocks are placed from the first on again, and no
  // samples are read yet.
  if (m_pBoards) m_pBoards->RestartPass();
  m_pRecordFile->SetReadAheadThreads(m_bScanning ? CReadAhead::kFastPassThreads : CReadAhead::kDefaultThreads);
  m_pRecordFile->Rewind();
}

bool CSorvaleDoc::ReadHeaderPass() {
  m_bHeaderRead = false;
  m_nPosition = 0;
  int64_t offset = 0;
  const EHeaderPass pass = WalkToSystemRecord(*m_pRecordFile, offset, [this](const SRecordView& record) {
    if (record.Type() != 'h') return;
    const maprec::SMapHeader header = maprec::ReadHeaderRecord(record);
    m_nMapFormat = header.mapFormat;
    m_wAppVersion = static_cast<uint16_t>(header.appVersion);
    m_sRecordingProgram = header.program;
    m_bHeaderRead = true;
    m_abRecTime = header.time;
    m_abRecDate = header.date;
    m_wWeekday = header.weekday;
    m_dStartTime = header.startTime;
    m_dEndTime = header.endTime;
    m_nEraseRows = header.eraseRows;
  });
  m_sOpenError = pass == EHeaderPass::eNotAMapFile ? kNotAMapFile : kDamagedDefinitions;
  if (pass != EHeaderPass::eFound) return false;
  const SRecordResult system = m_pRecordFile->GetRecordAt(offset);
  if (!system || system.view.Type() != '0') return false;

  m_pBoards = std::make_unique<CSetBoards>();
  m_pBoards->m_pPath = &m_sSourcePath;
  m_pBoards->m_bFullScan = true;
  m_pBoards->SetAppVersion(static_cast<int16_t>(m_wAppVersion));
  m_pBoards->Context().SetRecordingProgram(m_sRecordingProgram);
  m_pBoards->m_dRecordingStart = m_dStartTime;
  m_pBoards->m_dRecordingEnd = m_dEndTime;
  m_pBoards->m_dExportStart = m_dStartTime;
  m_pBoards->m_dExportEnd = m_dEndTime;
  m_pBoards->m_nEraseCount = 0;
  int64_t firstData = offset;
  m_pBoards->ReadDefinitions(system.view, *m_pRecordFile, firstData, m_nMapFormat);
  // Definitions that cannot describe the data would have it read wrongly.
  if (!m_pBoards->DefinitionError().empty()) {
    m_sOpenError = std::string(kDamagedDefinitions) + ": " + m_pBoards->DefinitionError();
    m_pBoards.reset();
    return false;
  }
  // The span every reader of the recording trusts (header times, or the data's).
  const STrustedSpan span = SettledTrustedSpan(m_sSourcePath);
  m_pBoards->SetTrustedSpan(span.bounded ? span.start : -1.0, span.bounded ? span.end : -1.0);
  m_nPosition = firstData;
  m_sOpenError.clear();
  return true;
}

void CSorvaleDoc::BuildChannelTable() {
  m_aChannelTable = m_pBoards->MakeScanTable();
  m_nChannelTableCount = static_cast<int16_t>(std::min<size_t>(m_aChannelTable.size(), INT16_MAX));
}

void CSorvaleDoc::ComputeMaxSamplingRate() {
  if (!m_pBoards) return;
  for (int b = 0; b < m_pBoards->GetBoardCount(); ++b) {
    const CBoard* board = m_pBoards->GetBoard(b);
    for (int c = 0; c < board->GetChannelCount(); ++c) {
      m_fMaxRateKHz = std::max(m_fMaxRateKHz, board->GetChannel(c)->m_fRate);
    }
  }
}

int CSorvaleDoc::CountChannelsAndPorts() const {
  int count = 0;
  if (!m_pBoards) return 0;
  for (int b = 0; b < m_pBoards->GetBoardCount(); ++b) {
    const CBoard* board = m_pBoards->GetBoard(b);
    count += board->GetChannelCount() + board->GetPortCount();
  }
  return count;
}

void CSorvaleDoc::ClearChannelMarks() {
  if (!m_pBoards) return;
  for (int b = 0; b < m_pBoards->GetBoardCount(); ++b) {
    const CBoard* board = m_pBoards->GetBoard(b);
    for (int c = 0; c < board->GetChannelCount(); ++c) board->GetChannel(c)->ClearMarks();
  }
}

void CSorvaleDoc::UpdateProgress(int percent) {
  if (percent == m_nShownProgress) return;
  m_nShownProgress = percent;
  GetShell().Progress(percent);
  if (m_pHost) m_pHost->SetFileProgress(m_nStatusId, percent);
}

void CSorvaleDoc::OnStepsEnd() { UpdateProgress(m_nProgress); }

void CSorvaleDoc::RequestNextBatchFile() {
  if (m_pLoop && m_pHost && m_pHost->GetMainFrameWindow() != kNoWindow) {
    m_pLoop->PostMessage(m_pHost->GetMainFrameWindow(), WM_BATCH_NEXT_FILE, 0, 0);
  }
}

// ---- channel selection ------------------------------------------------------

void CSorvaleDoc::ApplyConverterChannels() {
  if (!m_pBoards || m_request.start != EOutputStart::eConverter) return;
  for (const auto& [check, number] : m_request.channels) {
    if (AChannel* channel = m_pBoards->FindChannel(static_cast<int16_t>(number))) {
      channel->m_bSelected = check != 0;
    } else if (CPort* port = m_pBoards->FindPort(static_cast<int16_t>(number))) {
      port->m_bSelected = check != 0;
    }
  }
}

void CSorvaleDoc::ApplyBatchPinLists() {
  const SBatchOptions* options = m_pHost ? m_pHost->GetBatchOptions() : nullptr;
  if (!options || !m_pBoards) return;
  if (options->analogPins.empty() && options->digitalPins.empty()) return;
  for (int b = 0; b < m_pBoards->GetBoardCount(); ++b) {
    const CBoard* board = m_pBoards->GetBoard(b);
    for (int c = 0; c < board->GetChannelCount(); ++c) {
      AChannel* channel = board->GetChannel(c);
      const std::vector<int>& pins = channel->IsAnalog() ? options->analogPins : options->digitalPins;
      if (pins.empty()) continue;
      const int index = channel->m_nNumber % 1000;
      if (std::none_of(pins.begin(), pins.end(), [&](int p) { return index == p + 1; })) channel->m_bSelected = false;
    }
  }
}

int CSorvaleDoc::ApplyCommandLineChannels(const std::vector<uint32_t>& numbers) {
  if (!m_pBoards) return 0;
  if (numbers.empty()) return CountExportedItems();
  auto listed = [&](int64_t n) {
    return n >= 0 && std::find(numbers.begin(), numbers.end(), static_cast<uint32_t>(n)) != numbers.end();
  };
  for (int b = 0; b < m_pBoards->GetBoardCount(); ++b) {
    CBoard* board = m_pBoards->GetBoard(b);
    for (int c = 0; c < board->GetChannelCount(); ++c) {
      AChannel* channel = board->GetChannel(c);
      if (channel->m_bSelected && !listed(channel->m_nNumber)) channel->m_bSelected = false;
    }
    for (int p = 0; p < board->GetPortCount(); ++p) {
      CPort* port = board->GetPort(p);
      if (port->m_bSelected && !listed(port->m_nCode)) port->m_bSelected = false;
    }
  }
  return CountExportedItems();
}

int CSorvaleDoc::CountExportedItems() const {
  int count = 0;
  for (int b = 0; b < m_pBoards->GetBoardCount(); ++b) {
    CBoard* board = m_pBoards->GetBoard(b);
    for (int c = 0; c < board->GetChannelCount(); ++c) count += board->GetChannel(c)->m_bSelected ? 1 : 0;
    for (int p = 0; p < board->GetPortCount(); ++p) count += board->GetPort(p)->m_bSelected ? 1 : 0;
  }
  return count;
}

// ---- closing ----------------------------------------------------------------

bool CSorvaleDoc::AnyOutput() const {
  for (const std::unique_ptr<IDocumentOutput>& output : m_outputs)
    if (output && output->IsActive()) return true;
  return false;
}

bool CSorvaleDoc::IsIdle() const {
  if (m_bAskingToClose) return true;
  if (m_bScanning) return false;
  const CTextOutput* text = FindOutput<CTextOutput>();
  if ((text && text->IsRetrying()) || m_bCloseRequested) return false;
  if (IsMatrixToText()) return false;  // the text stage writes its rows
  return !(m_bOutputsReady && AnyOutput());
}

bool CSorvaleDoc::SaveModified() {
  // A conversion that runs is asked about even where it keeps no modified mark (WAVE).
  const bool converting = m_bOutputsReady && AnyOutput();
  if (m_bCloseRequested || (!IsModified() && !converting)) return true;
  auto closedByUser = [this] {
    if (BatchMode()) {
      Log("Window was closed by user ", m_sSourcePath);
      g_bBatchRunning = 0;
      g_bValidateBatch = 0;
    }
  };
  if (m_bScanning) {
    m_bAskingToClose = true;
    const int answer = GetShell().Prompt(
        "Scanning data of the file  " + m_sSourcePath,
        "Do you wish to quit?\nTo close the window , press 'YES'\nTo continue the scanning , press 'NO'\n"
        "To stop the scanning , press 'CANCEL'\n",
        EPromptKind::eYesNoCancel, eAnswerYes);
    m_bAskingToClose = false;
    if (answer == eAnswerYes || (answer == eAnswerCancel && BatchMode())) {
      closedByUser();
      return true;
    }
    if (answer == eAnswerNo) return false;
    m_bScanning = false;
    m_bScanned = false;
    ForgetTextFiles();
    m_bConverting = false;
    SetModifiedFlag(false);
    return false;
  }
  if (!AnyOutput()) return true;
  const CMatrixOutput* matrix = FindOutput<CMatrixOutput>();
  const bool matrixToText = matrix && matrix->IsWritingText();
  std::string caption = HasTextFile()        ? "Creating txt file from "
                        : matrixToText       ? "Creating txt matrix file from "
                        : MatlabActive()     ? "Creating MatLab file from "
                                             : "Creating mtc file from ";
  caption += matrixToText ? matrix->MatrixPath() : m_sSourcePath;
  // The conversion waits for the answer.
  m_bAskingToClose = true;
  const int answer = GetShell().Prompt(caption, "Do you wish to quit?", EPromptKind::eYesNo, eAnswerYes);
  m_bAskingToClose = false;
  if (answer != eAnswerYes) return false;
  closedByUser();
  if (IsInStep()) {
    // A step that pumps messages is on the stack: the next step stops the
    // conversion and closes the document.
    m_bCloseRequested = true;
    return false;
  }
  AbandonConversion();
  return true;
}

void CSorvaleDoc::AbandonConversion() {
  // Outputs being written go without taking their names; finished ones stay.
  AbandonOutputs();
  m_bConverting = false;
  m_bScanning = false;
  if (CTextOutput* text = FindOutput<CTextOutput>()) text->EndSoundMode();
  m_bOutputsReady = false;
  ClearTextMatrixStage();
  SetModifiedFlag(false);
}

// ---- commands ---------------------------------------------------------------

bool CSorvaleDoc::OnCommand(uint32_t id) {
  // The conversions to an output format, from the menu or the menu batch.
  if (const SOutputFormat* format = FindOutputFormatByCommand(id)) {
    StartOutput(*format, id == format->command ? EOutputStart::eMenu : EOutputStart::eMenuBatch);
    return true;
  }
  switch (id) {
    case ID_MATRIX_TO_TEXT: OnMatrixToText(); return true;
    case ID_MAP_TO_TEXT_MATRIX: OnMapToTextMatrix(); return true;
    case ID_SPLIT_CONVERT: OnSplitConvert(); return true;
    case ID_SAVE_AS_SOUND: OnSaveAsSound(); return true;
    case ID_ANALOG_INPUT: OnAnalogInput(); return true;
    case ID_INPUT_DEFINITION: OnInputDefinition(); return true;
    case ID_SCANNING: OnScanning(); return true;
    case ID_MATLAB_OPTIONS: OnMatlabOptions(); return true;
    case 32813: case 32816: case 32819: case 32820: return true;
    default: return false;
  }
}

bool CSorvaleDoc::OnUpdateCommand(uint32_t id, SCommandState& state) {
  const bool outputsA = m_bOutputsReady && (HasMatrixFile() || HasTextFile() || HasEngine() || HasWaveSet());
  const bool outputsB = m_bOutputsReady && (HasMatrixFile() || HasTextFile() || HasEngine());
  const bool sound = IsSoundOutput();
  const bool busy = m_bConverting || m_bScanning || sound || MatlabActive();
  bool enabled = true;
  switch (id) {
    case ID_CONVERT_TO_TEXT: case ID_MATRIX_TO_TEXT: case ID_SAVE_AS_SOUND: case ID_CONVERT_TO_WAVE:
      enabled = m_pRecordFile && !busy && !outputsA;
      break;
    case ID_CONVERT_TO_PLEXON: case ID_CONVERT_TO_CED: case ID_SPLIT_CONVERT:
    case 32813: case 32816: case 32819: case 32820:
      enabled = m_pRecordFile && !busy && !outputsB;
      break;
    case ID_SAVE_BINARY_MATRIX: case ID_MAP_TO_TEXT_MATRIX:
      enabled = m_bScanned && !m_bConverting && !HasMatrixFile() && !MatlabActive() && !sound;
      break;
    case ID_CONVERT_TO_MATLAB:
      enabled = m_dStartTime != -1.0 && m_dEndTime != -1.0 && !m_bConverting && !MatlabActive() &&
                !m_bScanning && !HasMatrixFile() && !sound;
      break;
    case ID_INPUT_DEFINITION: case ID_MATLAB_OPTIONS:
      enabled = !m_bScanning && !m_bConverting && !HasMatrixFile() && !MatlabActive() && !sound;
      break;
    case ID_ANALOG_INPUT: case ID_SCANNING:
      break;
    default:
      return false;
  }
  state.enabled = enabled && !BatchMode();
  return true;
}
