// The document's outputs: started by the output-format table's rows and the
// output-command table's, one object per family, and what the drivers and
// the view ask of them.

#include "app/OpenRecordings.h"
#include "app/RecordingChanges.h"
#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "app/outputs/CommandGroups.h"
#include "dialogs/CreateOptions.h"
#include "platform/ShellServices.h"
#include "platform/window/EventLoop.h"
#include "ui/TargetFolderPicker.h"

// Returns false only when the format does not offer this start. A start that gave up still returns
// true after being settled.
bool CSorvaleDoc::Convert(const SConversionRequest& request) {
  const SOutputFormat& format = OutputFormat(request.format);
  if (!format.Offers(request.start)) return false;
  m_request = request;
  JoinRun(request.outputs);
  if (!request.path.empty()) m_run.Target(request.path);
  // A converter job's file is converted with the channels it chose.
  if (request.start == EOutputStart::eConverter && m_pBoards) ApplyChannelChoice(*m_pBoards, request);
  // The family is chosen from the source path, and its output object is made on first use.
  const SRunOutcome outcome = OutputOf(format.FamilyFor(m_sSourcePath)).Start(format.id, request.start);
  // A "Convert all" run is over once its starts returned: later stages and
  // retries run as any other conversion.
  m_request.convertingAll = false;
  SettleStart(outcome, format.dropsWhenGivenUp);
  return true;
}

void CSorvaleDoc::JoinRun(std::shared_ptr<COutputRegister> outputs) {
  // Without a shared register the run gets its own. The source and, with a document manager, every
  // open recording are added as inputs.
  m_pOutputs = outputs ? std::move(outputs) : std::make_shared<COutputRegister>();
  m_pOutputs->AddInput(m_sSourcePath);
  if (m_pDocManager) AddOpenRecordings(*m_pOutputs, *m_pDocManager);
}

std::shared_ptr<COutputRegister> CSorvaleDoc::Outputs() {
  // The register is made lazily, so callers always get one.
  if (!m_pOutputs) JoinRun(nullptr);
  return m_pOutputs;
}

void CSorvaleDoc::SettleStart(const SRunOutcome& outcome, const SOutputFamily* drops) {
  // Only a given-up start of a format that names a family to drop abandons that family's output;
  // the run is settled in every case.
  if (outcome.givenUp && drops)
    if (IDocumentOutput* output = FindOutputOf(drops->id)) output->Abandon();
  m_run.Settle(outcome);
}

const SProgramSettings& CSorvaleDoc::Settings() const {
  // A document the main frame gave no settings writes the defaults, and
  // strobes no port.
  static const SProgramSettings kDefaults = [] {
    SProgramSettings settings;
    settings.m_nStrobeEvent = 0;
    return settings;
  }();
  return m_pSettings ? *m_pSettings : kDefaults;
}

void CSorvaleDoc::SetProgramSettings(const SProgramSettings* settings) {
  m_pSettings = settings;
  // Reapplied so the boards' context points at the export options of the settings now in use, or
  // of the defaults when settings is null.
  ApplyExportOptions();
}

void CSorvaleDoc::ApplyExportOptions() {
  if (m_pBoards) m_pBoards->Context().exportOptions = &Settings().exports;
}

IDocumentOutput& CSorvaleDoc::OutputOf(const SOutputFamily& family) {
  // m_outputs is indexed by family id. A slot is filled with family.make(m_context) on first
  // request and reused afterwards.
  std::unique_ptr<IDocumentOutput>& slot = m_outputs[static_cast<size_t>(family.id)];
  if (!slot) slot = family.make(m_context);
  return *slot;
}

bool CSorvaleDoc::IsWriting(EOutputFamily family) const {
  const IDocumentOutput* output = FindOutputOf(family);
  return output && output->IsActive();
}

int CSorvaleDoc::Prompt(const std::string& caption, const std::string& text, EPromptKind kind, int unattended) {
  return GetShell().Prompt(caption, text, kind, unattended);
}

std::optional<std::string> CSorvaleDoc::ChooseFile(const std::string& title, const std::string& filter,
                                                   bool forSaving, const std::string& proposed) {
  return GetShell().ChooseFileFrom(title, filter, forSaving, proposed);
}

std::optional<std::string> CSorvaleDoc::ChooseFolder(const std::string& title, const std::string& initialFolder) {
  std::string folder;
  // Browse returning 1 means a folder was chosen; any other result gives no folder.
  if (CTargetFolderPicker(folder, 0).Browse(title.c_str(), initialFolder) != 1) return std::nullopt;
  return folder;
}

bool CSorvaleDoc::PumpOnce() { return GetShell().PumpOnce(); }

// ---- what the outputs see of the recording, and what a run changes in it -----

SRecordingEnd CSorvaleDoc::ReadEnd() const {
  SRecordingEnd end;
  if (m_pRecordFile) {
    // CheckClosed fills end.closed through its reference argument. Without a record file the
    // default end is returned.
    end.length = m_pRecordFile->CheckClosed(end.closed);
    end.readError = m_pRecordFile->EndMarkReadError();
  }
  return end;
}

void CSorvaleDoc::ClearChannelMarks() { ::ClearChannelMarks(m_pBoards.get()); }

std::optional<std::string> CSorvaleDoc::RunSoundDialog() { return ::RunSoundDialog(m_pBoards.get(), m_pHost); }

// Without a host the splitter dialog counts as accepted.
bool CSorvaleDoc::RunSplitterDialog(CDlgSplitterData& data) { return !m_pHost || m_pHost->RunSplitterDialog(data); }

void CSorvaleDoc::SetSoundMode(bool on) {
  if (m_pBoards) ::SetSoundMode(*m_pBoards, on);
}

int CSorvaleDoc::BeginChannelExport(const AChannel* only) {
  if (!m_pBoards) return 0;
  const auto pump = [this] { PumpOnce(); };
  return ::BeginChannelExport(*m_pBoards, only, pump, UserMessagesOf(*this));
}

void CSorvaleDoc::KeepChannelMark(int16_t number, uint32_t timeStamp) {
  if (m_pBoards) ::KeepChannelMark(*m_pBoards, number, timeStamp);
}

int CSorvaleDoc::WriteChannelExport(MATFile* file, const AChannel* only) {
  return m_pBoards ? ::WriteChannelExport(*m_pBoards, file, only, [this] { PumpOnce(); }) : 0;
}

void CSorvaleDoc::FileFinished() {
  // The message comes from the format of the last stored request, and a zero message posts
  // nothing.
  if (const uint32_t message = OutputFormat(m_request.format).finishedMessage) PostToMainFrame(message);
}

void CSorvaleDoc::PostToMainFrame(uint32_t message) {
  const WindowHandle frame = m_pHost ? m_pHost->GetMainFrameWindow() : kNoWindow;
  // Nothing is posted without both an event loop and a main frame window.
  if (m_pLoop && frame != kNoWindow) m_pLoop->PostMessage(frame, message, 0, 0);
}

void CSorvaleDoc::SetConversionQueue(IConversionQueue* queue, bool closeWhenDone) {
  m_pQueue = queue;
  m_bCloseWhenListDone = closeWhenDone;
  // A queue handed over after the scan finished to a document with nothing running starts its next
  // request at once.
  if (m_pQueue && m_bScanDone && !IsBusy()) StartNextRequest();
}

bool CSorvaleDoc::IsBusy() const {
  if (m_run.IsScanning() || m_run.IsConverting()) return true;
  for (const std::unique_ptr<IDocumentOutput>& output : m_outputs)
    if (output && output->IsBusy()) return true;
  return false;
}

void CSorvaleDoc::PrepareMenuBatchOutput(EOutputFormat format) {
  // The step starts on a run that no earlier step keeps converting.
  m_run.StopConverting();
  // A format without a family only stops the earlier run.
  if (const SOutputFamily* family = OutputFormat(format).family) OutputOf(*family).PrepareForMenuBatch(format);
}

std::string CSorvaleDoc::StatusText(EStatusPane pane) const {
  // The scan's state text comes first. After it comes the first non-empty text from the outputs in
  // slot order, then the defaults.
  if (pane == EStatusPane::eState && m_run.IsScanning()) return "Scanning input file for matrix";
  // The output that writes says what it does, in the families' order.
  for (const std::unique_ptr<IDocumentOutput>& output : m_outputs) {
    if (!output) continue;
    std::string text = output->StatusText(pane);
    if (!text.empty()) return text;
  }
  if (pane == EStatusPane::eChannel) return "All channels";
  return m_run.IsSound() ? "Converting data file" : "Ready";
}

void CSorvaleDoc::AbandonOutputs() {
  // Abandoning takes the stream first and then each output; CloseUnreported below takes them in
  // the reverse order.
  m_stream.Abandon();
  for (const std::unique_ptr<IDocumentOutput>& output : m_outputs)
    if (output) output->Abandon();
}

void CSorvaleDoc::CloseUnreported() {
  for (const std::unique_ptr<IDocumentOutput>& output : m_outputs)
    if (output) output->CloseUnreported();
  m_stream.Close();
}

bool CSorvaleDoc::OutputStopsAtDiskFull() const {
  for (const std::unique_ptr<IDocumentOutput>& output : m_outputs)
    if (output && output->StopsAtDiskFull()) return true;
  return false;
}

// ---- commands ---------------------------------------------------------------

bool CSorvaleDoc::OnCommand(uint32_t id) {
  // The conversions to an output format, from the menu or the menu batch.
  if (const SOutputFormat* format = FindOutputFormatByCommand(id)) {
    // One format answers two command ids: its own id starts it from the menu, and any other
    // matching id starts it from the menu batch.
    StartOutput(*format, id == format->command ? EOutputStart::eMenu : EOutputStart::eMenuBatch);
    return true;
  }
  // The commands an output runs in a way of its own.
  if (const SOutputCommand* command = FindOutputCommand(id)) {
    JoinRun(nullptr);
    // Each such command joins a run of its own before it starts.
    SettleStart(OutputOf(*command->family).RunCommand(command->id), command->dropsWhenGivenUp);
    return true;
  }
  switch (id) {
    case ID_ANALOG_INPUT:
      OnAnalogInput();
      return true;
    case ID_INPUT_DEFINITION:
      OnInputDefinition();
      return true;
    case ID_SCANNING:
      OnScanning();
      return true;
    case ID_MATLAB_OPTIONS:
      OnMatlabOptions();
      return true;
    default:
      // Any other id counts as handled only when it is an empty engine command.
      return IsEmptyEngineCommand(id);
  }
}

bool CSorvaleDoc::OnUpdateCommand(uint32_t id, SCommandState& state) {
  // Each group has its own enabling rule. The matrix group needs a finished scan and does not test
  // scanning, while the Matlab group needs both header times set, neither being -1.
  const bool converting = m_run.IsConverting();
  const bool scanning = m_run.IsScanning();
  const bool sound = m_run.IsSound();
  bool enabled = true;
  switch (CommandGroup(id)) {
    case ECommandGroup::eTextLike:
    case ECommandGroup::eEngineLike:
      enabled = m_pRecordFile && !converting && !scanning && !sound;
      break;
    case ECommandGroup::eMatrixStart:
      enabled = m_bScanned && !converting && !sound;
      break;
    case ECommandGroup::eMatlabStart:
      enabled = m_header.startTime != -1.0 && m_header.endTime != -1.0 && !converting && !scanning && !sound;
      break;
    case ECommandGroup::eOptions:
      enabled = !scanning && !converting && !sound;
      break;
    case ECommandGroup::eInformation:
      break;
    case ECommandGroup::eNone:
      // Ids in no group are reported as not handled here.
      return false;
  }
  // A conversion that writes keeps the commands it would clash with disabled.
  for (const std::unique_ptr<IDocumentOutput>& output : m_outputs)
    if (enabled && output && output->BlocksCommand(id)) enabled = false;
  // In batch mode every command handled here is disabled.
  state.enabled = enabled && !BatchMode();
  return true;
}
