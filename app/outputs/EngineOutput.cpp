#include "app/outputs/EngineOutput.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/OutputFormats.h"
#include "app/SorvaleMessages.h"
#include "app/outputs/AskUser.h"
#include "app/outputs/CommandGroups.h"
#include "app/outputs/OutputRun.h"
#include "app/outputs/RecordingPass.h"
#include "app/outputs/RecordingView.h"
#include "app/outputs/RunServices.h"
#include "common/ReportError.h"
#include "common/StatusCodes.h"
#include "dialogs/CreateOptions.h"
#include "dialogs/SplitterOptions.h"
#include "engine/ChannelParams.h"
#include "engine/FileSavingParams.h"
#include "engine/FileSerializable.h"
#include "engine/KVEvent.h"
#include "engine/LoggingHandler.h"
#include "engine/OutputSet.h"
#include "platform/LeBytes.h"
#include "platform/Paths.h"
#include "recording/BlockOutputs.h"
#include "recording/Board.h"
#include "recording/BoardItemLookup.h"
#include "recording/ChanAnalExtTrigger.h"
#include "recording/ChanDigital.h"
#include "recording/Channel.h"
#include "recording/ContinAnalog.h"
#include "recording/MapRecordWalk.h"
#include "recording/Port.h"
#include "recording/RecordFile.h"
#include "recording/SetBoards.h"
#include "recording/TimeRange.h"
#include "recording/TraceFile.h"
#include "recording/Trigger.h"

namespace {

constexpr const char* kSourceName = "Sorvadoc";
// The writer engine's files of a recording, as the run's register knows them.
constexpr const char* kEngineOutput = "writer engine files";
constexpr double kTimeUnit = 1.2395833333333333e-6;
// The first application version whose map files have the board and digital
// channel layouts (and the time-stamped blocks) the engine writes.
constexpr int kFirstNewLayoutsVersion = 54;

// The question before a split replaces the files of an earlier one.
std::string ReplaceQuestion(const std::vector<std::string>& earlier) {
  constexpr size_t kNamed = 10;
  std::string text = "Files under this name already exist.\n";
  for (size_t i = 0; i < earlier.size() && i < kNamed; ++i) text += FileNameOfPath(earlier[i]) + "\n";
  if (earlier.size() > kNamed) text += "and " + std::to_string(earlier.size() - kNamed) + " more\n";
  return text + "Do you want to replace exist files?";
}

// A block, message or mark the engine refused: the output misses data.
SStatus RefusedBlockStatus(const CEngineSinkAdapter<CLoggingHandler>& sink) {
  return SStatus(static_cast<EStatusCode>(sink.FirstFailure()));
}

}  // namespace

// The document's header writer: the engine's files carry the recording's
// date, time and time range instead of the current ones.
class CDocHeaderWriter : public CFileSerializable {
 public:
  explicit CDocHeaderWriter(const IRecordingView& recording) : m_doc(recording) {}

  SStatus WriteHeadersNow(CLoggingHandler* engine, SOutputSlot* slots, uint32_t slotCount, uint32_t* fileOffset,
                          CHashTable* values) override {
    if (!engine || !slots || slotCount == 0) return SStatus(eNotCreated);
    SHeaderDate date = Date();
    SStatus result(eOK);
    for (uint32_t i = 0; i < slotCount; ++i) {
      if (!slots[i].IsServed()) continue;
      const SStatus status =
          slots[i].m_eType == eOutputMap && !m_definitions.empty()
              ? slots[i].m_pFileHandler->Write(m_definitions.data(), static_cast<uint32_t>(m_definitions.size()))
              : WriteHeaders(engine, &slots[i], 1, fileOffset, values, m_doc.Header().startTime, m_doc.Header().endTime,
                             &date, Time());
      if (result.IsOK() && !status.IsOK()) result = status;
    }
    return result;
  }

  // A new map file starts with the source's own definition section, which
  // holds what the engine's channel descriptions cannot (gains, levels,
  // trigger ids, window points, port codes and status, groups). The 'h'
  // record must reach offset 40: the engine patches the time range at 20.
  void KeepSourceDefinitions() {
    m_definitions.clear();
    if (m_doc.DataStart() < kHeaderPatchEnd || m_doc.DataStart() > kMaxDefinitionBytes) return;
    std::ifstream file(m_doc.SourcePath(), std::ios::binary);
    std::vector<uint8_t> bytes(static_cast<size_t>(m_doc.DataStart()));
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) return;
    if (bytes[2] != 'h' || le::GetU16(bytes.data(), 0) < kHeaderPatchEnd) return;
    // Definitions of blocks without time stamps do not describe the blocks
    // the engine writes.
    if (m_doc.Boards() && m_doc.Boards()->HasRunningIndexBlocks()) return;
    m_definitions = std::move(bytes);
  }
  SStatus UpdateHeadersNow(CLoggingHandler* engine, SOutputSlot* slots, uint32_t slotCount, double startSeconds,
                           double endSeconds, uint32_t startTimeStamp, uint32_t endTimeStamp) override {
    SHeaderDate date = Date();
    return UpdateHeaders(engine, slots, slotCount, startSeconds, endSeconds, startTimeStamp, endTimeStamp, &date,
                         Time());
  }

 private:
  SHeaderDate Date() const {
    const SRecordingHeader& header = m_doc.Header();
    SHeaderDate date;
    date.m_bDay = header.date[0];
    date.m_bMonth = header.date[1];
    date.m_wYear = header.Year();
    date.m_bWeekday = static_cast<uint8_t>(header.weekday);
    return date;
  }
  SHeaderTime Time() const {
    const SRecordingHeader& header = m_doc.Header();
    SHeaderTime time;
    time.m_bHour = header.time[0];
    time.m_bMinute = header.time[1];
    time.m_bSecond = header.time[2];
    time.m_bHundredths = header.time[3];
    return time;
  }

  static constexpr int64_t kHeaderPatchEnd = 40;
  static constexpr int64_t kMaxDefinitionBytes = 64 << 20;

  const IRecordingView& m_doc;
  std::vector<uint8_t> m_definitions;
};

// One engine conversion: the header writer outlives the engine that uses it.
struct SEngineRun {
  explicit SEngineRun(const IRecordingView& doc)
      : headers(doc), engine(std::make_unique<CLoggingHandler>(&headers, nullptr)), sink(*engine) {}

  CDocHeaderWriter headers;
  std::unique_ptr<CLoggingHandler> engine;
  CEngineSinkAdapter<CLoggingHandler> sink;
  SStatus failure;  // the first failure of the run
  // The rate (kHz) of the fastest channel or port the engine took: its
  // time stamps count at it.
  float masterKHz = 0.0f;

  void Keep(const SStatus& status) {
    if (failure.IsOK() && !status.IsOK()) failure = status;
  }
};

float CEngineOutput::EngineMasterKHz() const {
  return m_pRun && m_pRun->masterKHz > 0.0f ? m_pRun->masterKHz : m_recording.MaxRateKHz();
}

IEngineSink* CEngineOutput::EngineSink() const { return m_pRun ? &m_pRun->sink : nullptr; }

CLoggingHandler* CEngineOutput::GetLoggingHandler() const { return m_pRun ? m_pRun->engine.get() : nullptr; }

void CEngineOutput::PassStreamRecord(const SRecordView& record) {
  CLoggingHandler* engine = GetLoggingHandler();
  const uint16_t size = record.LengthField();
  if (!engine || size < kKVEventHeadBytes || size > record.length) return;
  // The record is an event as the engine keeps it: head, time stamp, data.
  // Event type 'S' hands the data by reference, any other inline.
  std::vector<uint64_t> storage((size + sizeof(SKVEvent) + 7) / 8, 0);
  auto* event = reinterpret_cast<SKVEvent*>(storage.data());
  if (record.SubByte() == static_cast<uint8_t>(kKVEventByReference)) {
    event->m_wSize = size;
    event->m_cBlockType = static_cast<char>(record.U8(2));
    event->m_cEventType = kKVEventByReference;
    event->m_pData = record.data + kKVEventHeadBytes;
  } else {
    std::memcpy(storage.data(), record.data, size);
  }
  m_pRun->Keep(engine->AddEventAt(event, record.U32(4)));
}

const SOutputFamily kEngineFamily{CEngineOutput::kFamily, &MakeOutput<CEngineOutput>};

CEngineOutput::CEngineOutput(const SOutputContext& context) : CContextOutput(context) {}

CEngineOutput::~CEngineOutput() = default;

void CEngineOutput::AddBlockTargets(SBlockOutputs& out, bool) const { out.engine = m_pRun ? EngineSink() : nullptr; }

void CEngineOutput::AddMark(const SRecordView& record) {
  if (IEngineSink* engine = EngineSink(); engine && record.length >= 14) engine->AddMark(record.data);
}

// ---- engine life ------------------------------------------------------------

int CEngineOutput::CreateLoggingHandler() {
  if (m_pRun) return 0;
  auto run = std::make_shared<SEngineRun>(m_recording);
  // Files the engine describes itself name the source's recording program,
  // which decides the bit resolution of channels with a small amplitude.
  SRecordingAppInfo info;
  if (m_recording.Boards()) {
    const SRecordingContext& context = m_recording.Boards()->Context();
    // A map file the engine describes has the newer layouts and time-stamped
    // blocks: its version must say so, or the reader would take it for an old one.
    if (context.appVersion >= kFirstNewLayoutsVersion) info.m_wAppVersion = static_cast<uint16_t>(context.appVersion);
    std::fill(std::begin(info.m_szProgram), std::end(info.m_szProgram), '\0');
    context.recordingProgram.copy(info.m_szProgram, sizeof info.m_szProgram);
  }
  const SStatus status = run->engine->Init(CountChannelsAndPorts(m_recording.Boards()), 1, &info);
  if (!status.IsOK()) {
    ReportError("", status.m_eCode, __LINE__, kSourceName);
    return 0;
  }
  if (m_recording.Boards() && m_recording.Boards()->GetBoardCount() > 0) run->engine->SetTimeUnit(kTimeUnit);
  run->headers.KeepSourceDefinitions();
  // The blocks come from the recording at its own pace and time stamps.
  run->engine->SetOfflineInput(1);
  // The files take their names when the conversion has written them all.
  run->engine->HoldClosedFiles(true);
  // Each file it makes, a piece of a split too, is one the run may write.
  run->engine->SetOutputRegister(m_services.Outputs(), SOutputOwner{m_recording.SourcePath(), kEngineOutput});
  m_pRun = std::move(run);
  m_pass.MarkModified(true);
  return 1;
}

int CEngineOutput::DeleteLoggingHandler() {
  m_fnEarlierSet = {};
  if (!m_pRun) return 0;
  m_pRun->engine->AbandonOutputFiles();
  m_pRun->engine->RemoveAllChannels();
  m_pRun.reset();
  m_pass.MarkModified(false);
  return 1;
}

int CEngineOutput::SetupSaving(const std::string& sourcePath, COutputFormatSet outputs, uint32_t sizeMB,
                               uint32_t minutes, int32_t index, uint16_t trigger, uint16_t advanced) {
  CLoggingHandler* engine = GetLoggingHandler();
  if (!engine) return 0;
  std::string folder = m_run.OutputFolder();
  if (folder.empty() || folder.back() != '/') folder += '/';
  CFileSavingParams params;
  params.SetType(eManual);
  params.SetTriggerChannel(trigger);
  params.SetAdvancedChannel(advanced);
  params.SetIndex(static_cast<uint32_t>(index));
  params.SetFilePath(folder);
  params.SetFileName(FileNameOfPath(WithoutExtension(sourcePath)));
  params.SetMaxFileSize(static_cast<uint16_t>(std::min<uint32_t>(sizeMB, 0xFFFF)));
  params.SetMaxFileTime(static_cast<uint16_t>(std::min<uint32_t>(minutes, 0xFFFF)));
  for (const int32_t slot : {eOutputMap, eOutputPlexon, eOutputCED}) {
    params.SetFileExt(FindOutputFormatByEngineSlot(slot)->extension);
    if (!engine->SetOutputSlot(slot, params).IsOK()) return 0;
  }
  for (const int32_t slot : {eOutputMap, eOutputPlexon, eOutputCED})
    engine->EnableOutput(slot, outputs.Has(FindOutputFormatByEngineSlot(slot)->id) ? 1 : 0);
  return 1;
}

int CEngineOutput::AddEngineChannels() {
  CLoggingHandler* engine = GetLoggingHandler();
  if (!engine || !m_recording.Boards()) return 0;
  const int strobe = m_services.Settings().m_nStrobeEvent;
  // A refused channel is told once all were added: a prompt lets the
  // document step.
  bool refused = false;
  auto add = [&](const CChannelParams& params, float rateKHz) {
    const double master = engine->GetMaxSamplingRate();
    const SStatus status = engine->AddChannel(params);
    if (engine->GetMaxSamplingRate() > master) m_pRun->masterKHz = rateKHz;
    if (!status.IsOK() && ReportError("", status.m_eCode, __LINE__, kSourceName)) refused = true;
  };
  for (int i = 0; i < m_recording.Boards()->GetBoardCount(); ++i) {
    const CBoard* board = m_recording.Boards()->GetBoard(i);
    const uint16_t boardNumber = static_cast<uint16_t>(i + 1);
    for (int c = 0; c < board->GetChannelCount(); ++c) {
      const AChannel* channel = board->GetChannel(c);
      CChannelParams params;
      params.SetBoard(boardNumber);
      int32_t type = eChannelNone;
      int32_t external = 0;
      // Old files' continuous blocks are samples only.
      const auto* continuous = dynamic_cast<const CContinAnalog*>(channel);
      const int stampWords = continuous ? continuous->StampWords() : 2;
      const uint32_t blockSize = static_cast<uint32_t>(std::max(0, channel->GetItemLength() - stampWords));
      if (channel->m_nAnalog) {
        const auto* analog = dynamic_cast<const AChanAnalog*>(channel);
        if (channel->m_nInput && analog) {
          static const int32_t kTypes[] = {eChannelContinuous, eChannelLevel, eChannelExternalTrigger,
                                           eChannelWindowDiscriminator};
          if (analog->m_nMode >= 0 && analog->m_nMode < 4) {
            type = kTypes[analog->m_nMode];
            params.SetBlockSize(blockSize);
          }
          if (const auto* spike = dynamic_cast<const AChannelSpike*>(channel); spike && analog->m_nMode != 0) {
            params.SetPreValue(spike->m_fPreWindow);
            params.SetPostValue(spike->m_fPostWindow);
          }
          params.SetGain(analog->m_fGain);
          params.SetBitResolution(analog->m_fAmplitude);
          if (const auto* ext = dynamic_cast<const CChanAnalExtTrigger*>(channel); ext && ext->m_pTrigger) {
            params.SetDigitalChannel(static_cast<uint32_t>(ext->m_pTrigger->m_nId));
          }
        }
      } else if (channel->m_nInput != 0) {
        type = eChannelDigital;
        external = (channel->m_nInput >> 1) & 1;
        params.SetBlockSize(blockSize);
      }
      params.SetType(type);
      params.SetExternal(external);
      params.SetID(static_cast<uint32_t>(static_cast<uint16_t>(channel->m_nNumber)));
      params.SetName(channel->m_sName);
      params.SetSaving(0);
      params.SetSamplingRate(channel->m_fRate * 1000.0f);
      params.SetFeedBack(3000);
      params.SetSave(channel->m_bSelected);
      add(params, channel->m_fRate);
    }
    for (int k = 0; k < board->GetPortCount(); ++k) {
      const CPort* port = board->GetPort(k);
      CChannelParams params;
      params.SetBoard(boardNumber);
      params.SetExternal(0);
      params.SetType(eChannelPort);
      // The document's time range counts the port's items at the same rate.
      const float rateKHz = port->EngineRateKHz();
      params.SetSamplingRate(rateKHz * 1000.0f);
      for (int c = 0; c < board->GetChannelCount(); ++c) {
        const AChannel* digital = board->GetChannel(c);
        if (digital->m_nAnalog || !digital->m_nInput) continue;
        if ((digital->m_nNumber % 1000 - 1) / 16 != k) continue;
        const int32_t external = (digital->m_nInput >> 1) & 1;
        params.SetExternal(external);
        TraceWrite(external ? "TRUE" : "FALSE", static_cast<float>(digital->m_nNumber),
                   static_cast<float>(port->m_nCode), digital->m_fRate * 1000.0f);
      }
      params.SetFeedBack(3000);
      params.SetName(port->m_sName);
      params.SetID(static_cast<uint32_t>(static_cast<uint16_t>(port->m_nCode)));
      params.SetSave(port->m_bSelected);
      params.SetSaving(0);
      params.SetMask(0xFFFF);
      params.SetStrobeForPlexon(port->m_nCode == strobe ? 1 : 0);
      add(params, rateKHz);
    }
  }
  engine->SetFeedBack(1000);
  if (refused && m_ask.Unattended())
    m_services.Log("Could not add channel to be converted.", m_recording.SourcePath());
  else if (refused)
    m_ask.Prompt("Error", "Could not add channel to be converted.", EPromptKind::eError, eAnswerOk);
  // The prompt may have let the conversion be given up.
  return GetLoggingHandler() ? 1 : 0;
}

// ---- commands ---------------------------------------------------------------

SRunOutcome CEngineOutput::Start(EOutputFormat format, EOutputStart start) {
  if (!m_recording.RecordFile()) return RunDeclined();
  if (format == EOutputFormat::eCED) {
    // The engine keeps a CED slot but writes no CED data.
    m_services.Log("CED data file is not created: CED output is not supported", m_recording.SourcePath());
    return RunDeclined();
  }
  if (!m_start.ChooseOutputFolder()) return RunDeclined();
  return StartConversion({EOutputFormat::ePlexon}, 0, 0, -1, kPlexonCaption);
}

SRunOutcome CEngineOutput::RunCommand(EOutputCommand command) {
  return command == EOutputCommand::eSplit ? Split() : RunDeclined();
}

std::string CEngineOutput::StatusText(EStatusPane pane) const {
  return pane == EStatusPane::eState && IsActive() ? "Converting data file" : "";
}

bool CEngineOutput::BlocksCommand(uint32_t id) const {
  const ECommandGroup group = CommandGroup(id);
  return (group == ECommandGroup::eTextLike || group == ECommandGroup::eEngineLike) && m_run.RecordsFlow() &&
         IsActive();
}

SRunOutcome CEngineOutput::Split() {
  if (!m_recording.RecordFile()) return RunDeclined();
  if (!m_start.ChooseTargetFolder()) return RunDeclined();
  CDlgSplitterData splitter;
  if (!m_ask.RunSplitterDialog(splitter)) return RunDeclined();
  if (const std::string error = splitter.Validate(); !error.empty()) {
    m_ask.Prompt("Splitter", error, EPromptKind::eError, eAnswerOk);
    return RunDeclined();
  }
  std::error_code code;
  if (!std::filesystem::is_directory(m_run.OutputFolder(), code)) {
    m_services.Log("The output folder does not exist", m_run.OutputFolder());
    return RunDeclined();
  }
  if (splitter.m_bCedFiles)
    m_services.Log("CED data files are not created: CED output is not supported", m_recording.SourcePath());
  COutputFormatSet outputs;
  if (splitter.m_bMapFiles) outputs.Add(EOutputFormat::eMap);
  if (splitter.m_bPlexonFiles) outputs.Add(EOutputFormat::ePlexon);
  if (outputs.Empty()) return RunDeclined();
  // The pieces replace an earlier split's set as a whole, once all are
  // written: its pieces beyond the new ones go then, none before. The set is
  // looked for again when the pieces take their names, as it stands then.
  const std::string folder = m_run.OutputFolder();
  const std::string base = FileNameOfPath(WithoutExtension(m_recording.SourcePath()));
  const std::string source = m_recording.SourcePath();
  const std::string ext = FindOutputFormatByEngineSlot(eOutputMap)->extension;
  auto withoutSource = [source](std::vector<std::string> set) {
    std::erase_if(set, [&source](const std::string& file) {
      std::error_code ec;
      return std::filesystem::equivalent(file, source, ec);
    });
    return set;
  };
  const std::vector<std::string> earlier = withoutSource(FindOutputSet(folder, base, ESetNumbering::eNumbered, ext));
  if (!earlier.empty() &&
      m_ask.Prompt("Warning", ReplaceQuestion(earlier), EPromptKind::eYesNo, eAnswerNo) != eAnswerYes)
    return RunDeclined();
  const SRunOutcome outcome = StartConversion(outputs, splitter.m_uSizeMB, splitter.m_uTimeMinutes, 0, kSplitCaption);
  if (m_pRun)
    m_fnEarlierSet = [=] { return withoutSource(ListOutputSet(folder, base, ESetNumbering::eNumbered, ext)); };
  return outcome;
}

SRunOutcome CEngineOutput::StartConversion(COutputFormatSet outputs, uint32_t sizeMB, uint32_t minutes,
                                           int32_t index, const char* caption) {
  DeleteLoggingHandler();
  // Nothing runs while the engine is set up (a prompt lets the document step).
  m_start.Begin(EOutputStart::eMenu);
  if (!CreateLoggingHandler()) {
    DeleteLoggingHandler();
    m_start.ReportNoMemory();
    return m_start.GiveUp();
  }
  if (!SetupSaving(m_recording.SourcePath(), outputs, sizeMB, minutes, index, 0, 0))
    return AbandonConversion("Could not set up the output files", m_run.OutputFolder());
  if (!OutputFilesCanBeMade(caption)) return m_start.GiveUp();
  m_pass.ClearChannelMarks();
  m_start.ToDataStart(false);
  if (TRunCheck end = m_start.CheckEngineEndMark(caption, [this] { DropSetUp(); })) return *end;
  if (!m_pRun) return RunEnded();  // given up while the question was open
  m_start.BeginPass();
  if (!AddEngineChannels())
    return AbandonConversion("Could not add the channels to be converted", m_recording.SourcePath());
  // A recording without data blocks gives an empty range: start and stop at 0.
  const CTimeRange& range = m_services.EngineTimeRange();
  CLoggingHandler* engine = GetLoggingHandler();
  // The files count their time from the recording's start: the header's
  // when the data bear it out (losing the first blocks never moves it), or
  // the first item's when earlier.
  const float master = EngineMasterKHz();
  uint32_t start = range.Min(master);
  if (const CSetBoards* boards = m_recording.Boards(); boards && boards->m_dHeaderStart >= 0.0)
    start = std::min(start, CTimeRange::ToMaster(boards->m_dHeaderStart * 1000.0, 1.0f, master));
  SStatus status = engine->StartAcquisitionAt(start);
  if (status.IsOK()) status = engine->OpenFileAt(start);
  if (!status.IsOK())
    return AbandonConversion("Could not start the writer engine (" + DescribeStatus(status) + ")",
                             m_recording.SourcePath());
  m_run.Write();
  return RunGoesOn();
}

bool CEngineOutput::OutputFilesCanBeMade(const char* caption) {
  CLoggingHandler* engine = GetLoggingHandler();
  if (!engine) return false;
  std::string causes;
  int refused = 0;
  for (const std::string& path : engine->GetOutputFileNames()) {
    if (m_start.TestCreatePath(path, kEngineOutput)) continue;
    const std::string cause = m_start.CannotCreateMessage();
    m_services.Log(cause, path);
    causes += "\n" + path + ": " + cause;
    ++refused;
  }
  if (refused == 0) return true;
  // Nothing was written: the engine goes without a file of its own.
  DeleteLoggingHandler();
  if (!m_ask.Unattended()) {
    m_ask.Prompt(
        caption,
        (refused == 1 ? "An output file could not be created:" : "Output files could not be created:") + causes,
        EPromptKind::eError, eAnswerOk);
  }
  return false;
}

void CEngineOutput::DropSetUp() { DeleteLoggingHandler(); }

SRunOutcome CEngineOutput::AbandonConversion(const std::string& message, const std::string& name) {
  return m_start.GiveUpEngineConversion([this] { DropSetUp(); }, message, name);
}

// ---- the step's part --------------------------------------------------------

void CEngineOutput::Step() {
  if (!m_pRun) return;
  CLoggingHandler& engine = *m_pRun->engine;
  SStatus status = engine.ControlStep();
  if (status.IsOK()) status = engine.Process();
  if (status.IsOK() && engine.HasFailed()) status = engine.GetLastFailure();
  if (status.IsOK()) status = RefusedBlockStatus(m_pRun->sink);
  if (status.IsOK()) status = m_pRun->failure;
  // A failure ends the data (EndsData); the end reports it.
  m_pRun->Keep(status);
}

bool CEngineOutput::EndsData() const { return m_pRun && !m_pRun->failure.IsOK(); }

void CEngineOutput::EndOfData(SOutputReport& report) {
  if (!IsActive()) return;
  CLoggingHandler& engine = *m_pRun->engine;
  std::vector<std::string> kinds;
  if (engine.IsPlxOutputEnabled()) kinds.push_back("Plexon");
  if (engine.IsSmrOutputEnabled()) kinds.push_back("CED");
  if (engine.IsMapOutputEnabled()) kinds.push_back("Corvent");
  std::string description;
  for (size_t i = 0; i < kinds.size(); ++i) description += (i ? " and " : "") + kinds[i];
  description += kinds.size() > 1 ? " data files" : " data file";

  SStatus status = m_pRun->failure;
  auto keep = [&status](const SStatus& next) {
    if (status.IsOK() && !next.IsOK()) status = next;
  };
  const uint32_t end = m_services.EngineTimeRange().Max(EngineMasterKHz());
  keep(engine.CloseFileAt(end));
  keep(engine.StopAcquisitionAt(end));
  keep(engine.ControlStep());
  keep(engine.Process());
  if (engine.HasFailed()) keep(engine.GetLastFailure());
  keep(RefusedBlockStatus(m_pRun->sink));
  // Every file written whole takes its name now, the list last, in place
  // of an earlier split's whole set.
  EFileCause named = eCauseNone;
  if (status.IsOK()) {
    engine.ReplaceOnCommit(std::exchange(m_fnEarlierSet, {}));
    named = engine.CommitHeldFiles();
    if (!TookItsName(named)) status = FileFailureStatus(named);
  }
  // The file the failure met, when one did.
  const std::string failed = status.IsOK() ? engine.GetUnsyncedSet() : engine.GetFailedFileName();
  const bool setNotNamed = !status.IsOK() && engine.SetNotNamed();
  // A name the run refused is told as such.
  const std::string failure = engine.HasFailed() ? engine.DescribeLastFailure() : DescribeStatus(status);
  // Events the engine could not place are missing from the files.
  m_run.NoteLoss(EventDataLoss(engine.GetEventLoss()));
  // The files that the last steps opened count: name the last one written.
  m_start.NameTarget(engine.GetCurrentFileName());
  // After a failure no file of the conversion takes its name: files of
  // those names from before stay as they were.
  if (!status.IsOK()) {
    engine.AbandonOutputFiles();
    engine.DiscardHeldFiles();
  }
  const std::string list = engine.GetListFileName();
  engine.RemoveAllChannels();
  const SSetNaming naming = engine.GetLastNaming();
  m_pRun.reset();
  m_fnEarlierSet = {};

  const std::string what = setNotNamed                            ? "the set of " + description + " of this list"
                           : !failed.empty() && failed == list ? "the list of the " + description
                                                               : description;
  const std::string lossNote = NamingNote(named, m_services.DataLossNote());
  report.message1 = OutputEndMessage(
      status.IsOK(), description, lossNote,
      setNotNamed ? "Error in the output file: " + what + " could not take its names (" + DescribeStatus(status) +
                        "); " + SetLeftText(naming, "the earlier files stay as they were")
                  : "Error in the output file: " + what + " could not be written (" + failure + ")");
  report.name1 = failed.empty() ? m_run.OutputPath() : failed;
}
