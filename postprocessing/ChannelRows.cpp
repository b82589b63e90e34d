#include "postprocessing/ChannelRows.h"

#include "platform/FormatText.h"
#include "platform/Paths.h"
#include "platform/ProgramFolder.h"
#include "postprocessing/ConversionWorkspace.h"
#include "postprocessing/DefinitionRecords.h"
#include "recording/MapRecordWalk.h"

namespace {

// The row of a '2' record that is recorded (input flag set); false otherwise.
bool RowFromChannelRecord(const le::SBoundedView& r, const maprec::SMapVersion& layouts, CPostProcessingChannel& row) {
  // A zero value at offset 10 gives no row.
  if (r.I16(10) == 0) return false;
  // The 16-bit value is sign-extended before the unsigned cast, so -1 becomes 4294967295.
  const uint32_t id = static_cast<uint32_t>(static_cast<int32_t>(r.I16(12)));
  // A non-zero value at offset 8 selects one of the windowed or continuous kinds by the value at
  // offset 18, each with its own name offset; zero gives a digital row whose name offset comes
  // from the layouts.
  if (r.I16(8) != 0) {
    // The stored value is multiplied by 1000, so 30.0 becomes 30000.0.
    const double rate = double(r.F32(24)) * 1000.0;
    switch (r.I16(18)) {
      case 0:
        row = CPostProcessingChannel::Continuous(id, r.Text(38), rate, r.I16(28));
        break;
      case 1:
        row = CPostProcessingChannel::Windowed(ERowKind::eLevel, id, r.Text(48), rate, r.F32(32), r.F32(36));
        break;
      case 3:
        row = CPostProcessingChannel::Windowed(ERowKind::eWinDis, id, r.Text(82), rate, r.F32(32), r.F32(36));
        break;
      default:
        row = CPostProcessingChannel::Windowed(ERowKind::eExtTrigger, id, r.Text(42), rate, r.F32(32), r.F32(36));
        break;
    }
  } else {
    row = CPostProcessingChannel::Digital(id, r.Text(layouts.DigitalNameOffset()), double(r.F32(18)) * 1000.0);
  }
  return true;
}

CPostProcessingChannel RowFromPortRecord(const le::SBoundedView& r, int mapFormat, uint32_t id) {
  if (mapFormat >= 4) return CPostProcessingChannel::Port(id, r.Text(18), r.F32(12));  // kHz, as stored
  // Below format 4 a port gets rate 0 here, which ReadMapChannels fills in afterwards.
  return CPostProcessingChannel::Port(id, r.Text(mapFormat == 1 ? 12 : 14), 0.0);
}

}  // namespace

int CChannelRows::ReadMapChannels(const std::string& path) {
  // Stays 1 when no record is visited; otherwise the layout of the last record visited wins.
  int mapFormat = 1;
  std::vector<CPostProcessingChannel> found;
  const bool opened = ForEachDefinitionRecord(
      path, [&](EMapDefinition role, const SRecordView& r, const CMapRecordWalk& walk) {
        const maprec::SMapVersion& layouts = walk.Version();
        CPostProcessingChannel row;
        mapFormat = layouts.mapFormat;
        switch (role) {
          case EMapDefinition::eChannel:
            if (layouts.IsCompactDigital(static_cast<char>(r.U8(2)))) break;  // compact digital channels have no row
            if (RowFromChannelRecord(r, layouts, row)) found.push_back(row);
            break;
          case EMapDefinition::ePort:
            found.push_back(RowFromPortRecord(r, mapFormat, static_cast<uint32_t>(walk.VisitedPortCode(r))));
            break;
          default:
            break;
        }
      });
  // A file that cannot be opened returns 0, adds no rows and is not added to m_aSources.
  if (!opened) return 0;
  m_aSources.push_back(path);
  if (mapFormat < 4) {
    // A port takes the rate of its first digital line.
    for (CPostProcessingChannel& port : found) {
      if (!port.IsPort()) continue;
      const uint32_t p = port.GetChannelId();
      // Example: port id 20003 gives 20000 + 48 + 1001 = 21049; the first digital row with that id
      // lends its rate, and a port with no match keeps 0.
      const uint32_t line = 10000 * (p / 10000) + 16 * (p % 1000) + 1001;
      for (const CPostProcessingChannel& d : found) {
        if (d.IsDigital() && d.GetChannelId() == line) {
          port.SetSamplingRate(d.GetSamplingRate());
          break;
        }
      }
    }
  }
  // Rows are added only after the port rates are settled; AddChannelRow skips ids already present.
  for (const CPostProcessingChannel& row : found) AddChannelRow(row);
  return 1;
}

void CChannelRows::ReadMapChannelsAnew(const std::vector<std::string>& paths) {
  // Both the rows and the workspace headers are emptied first, so only the listed files
  // contribute.
  Clear();
  m_workspace.RemoveAllChannelHeaders();
  for (const std::string& path : paths) ReadMapChannels(path);
}

int CChannelRows::AddChannelRow(const CPostProcessingChannel& row) {
  SInfoChannelHeader header;
  header.sChannelName = row.GetName();
  header.uChannelId = row.GetChannelId();
  header.nChannelType = row.GetWriterCode();
  header.fSamplingRate = static_cast<float>(row.GetSamplingRate());
  header.nMaxBlockSize = row.GetMaxBlockSize();
  // The header is written before the duplicate check, so a repeated id still updates the workspace
  // header but adds no row.
  m_workspace.SetChannelHeader(header);
  if (FindRowByChannelId(row.GetChannelId())) return -1;

  CPostProcessingChannel added = row;
  const int record = m_workspace.FindChannelParams(row.GetChannelId());
  if (added.IsContinuous()) {
    // Without stored parameters a continuous row takes the workspace defaults, a segmented name of
    // its own name plus "_s" (for example "EMG" gives "EMG_s"), and sort and convert set to 1.
    if (record < 0) {
      added.SetParams(m_workspace.GetDefaults());
      added.SetSegmentedName(row.GetName() + "_s");
      added.SetSortFlag(1);
      added.SetConvert(1);
    } else {
      const SConversionChannelParams stored = m_workspace.GetChannelParams(record);
      added.SetParams(stored.GetParams());
      added.SetSegmentedName(stored.GetParams().sSegmentedChannelName);
      added.SetSortFlag(stored.GetSort());
      added.SetConvert(stored.GetConvert());
    }
  } else if (added.IsDigital()) {
    // A digital row with no stored record maps to analog id 0.
    added.SetMappedAnalogId(record < 0 ? 0 : m_workspace.GetChannelParams(record).GetAnalogChannelId());
  }
  m_rows.push_back(added);
  // Returns the index of the new row; -1 means the id was already present.
  return static_cast<int>(m_rows.size()) - 1;
}

CPostProcessingChannel* CChannelRows::FindRowByChannelId(uint32_t id) {
  for (CPostProcessingChannel& row : m_rows)
    if (row.GetChannelId() == id) return &row;
  return nullptr;
}

const CPostProcessingChannel* CChannelRows::FindRowByChannelId(uint32_t id) const {
  for (const CPostProcessingChannel& row : m_rows)
    if (row.GetChannelId() == id) return &row;
  return nullptr;
}

void CChannelRows::ApplyMappingDefaults(const std::vector<SDefaultMappingEntry>& entries) {
  for (const SDefaultMappingEntry& e : entries) {
    // Ids with no row, and rows that are not digital, are left alone.
    CPostProcessingChannel* row = FindRowByChannelId(e.digitalId);
    if (row && row->IsDigital()) row->SetMappedAnalogId(e.analogId);
  }
}

void CChannelRows::WriteComparisonLog(const std::string& path, const std::string& block) {
  // When the log cannot be opened, nothing is written.
  if (!m_comparisonLog.Open(path)) return;
  m_comparisonLog.StartAnew();
  m_comparisonLog.Append(block);
}

std::string ConvertLogPath() { return ProgramFilePath("ConvertLog.txt"); }

std::vector<const CPostProcessingChannel*> CompareTemplateNow(CChannelRows& rows, bool& mismatch) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // The POSIX localtime_r fills the caller's struct instead of a shared static one.
  localtime_r(&now, &local);
  return CompareTemplate(rows, ConvertLogPath(), local, mismatch);
}

std::string TemplateMismatchText(const std::string& workspacePath) {
  return FormatText("The workspace %s does not match the recordings: see %s.", workspacePath.c_str(),
                    ConvertLogPath().c_str());
}

std::vector<const CPostProcessingChannel*> CompareTemplate(CChannelRows& rows, const std::string& logPath,
                                                           const std::tm& now, bool& mismatch) {
  // The fields are not zero-padded, so five past nine prints as 9:5:0.
  std::string log = FormatText("Convert Log File\nDate %d-%d-%d\nTime %d:%d:%d\n", now.tm_mon + 1, now.tm_mday,
                               now.tm_year + 1900, now.tm_hour, now.tm_min, now.tm_sec);
  mismatch = false;
  std::vector<const CPostProcessingChannel*> listed;
  const CConversionWorkspace& w = rows.Workspace();
  for (const CPostProcessingChannel& row : rows.Rows()) {
    // Rows with no stored parameters are not compared but can still be listed below.
    const int index = w.FindChannelParams(row.GetChannelId());
    if (index >= 0) {
      const SConversionChannelParams record = w.GetChannelParams(index);
      // The names are compared without regard to case, so "emg" matches "EMG".
      if (!EqualsNoCase(record.GetChannelName(), row.GetName())) {
        mismatch = true;
        log += FormatText("Channel %u - Original name in template %-15s and the original name in map file is %-15s\n",
                          row.GetChannelId(), record.GetChannelName().c_str(), row.GetName().c_str());
      }
      if (record.GetChannelType() != row.GetWriterCode()) {
        mismatch = true;
        log += FormatText("Channel %u - Type in template %-15s and the type in map file is %-15s\n",
                          row.GetChannelId(), WriterCodeName(record.GetChannelType()),
                          WriterCodeName(row.GetWriterCode()));
      }
    }
    // A row is listed whenever it is continuous with a segmented name, whether or not it
    // mismatched.
    if (row.IsContinuous() && !row.GetSegmentedName().empty()) listed.push_back(&row);
  }
  // The log is written even when nothing mismatched, holding only the header lines.
  rows.WriteComparisonLog(logPath, log);
  return listed;
}

std::string OutputNameOf(const CConversionWorkspace& workspace, const CPostProcessingChannel& row) {
  const int index = workspace.FindChannelParams(row.GetChannelId());
  // A row without stored parameters is output under its own name.
  return index >= 0 ? workspace.GetChannelParams(index).GetOutputChannelName() : row.GetName();
}

// 30000 Hz gives "30.000 KHz".
std::string RateKHzText(double rateHz) { return FormatText("%.3f KHz", rateHz / 1000.0); }
