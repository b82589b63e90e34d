/*
 * Scans the recordings of the merge rows one step at a time before a merge. For each file, its
 * definitions are read and checked against the other recordings: same application, same map format
 * and same channel setup. Its data records then widen the start and end times kept per recording
 * and per channel. ScanStep drives the scan: the first call builds m_aScanned from the rows, and
 * later calls open the file at m_nScanIndex, read up to kRecordsPerStep records and close it,
 * which advances the index. StartRun must come before a run, because the application identity, the
 * format and the stored definitions persist across all its recordings; ScanFinish writes times and
 * shifts back into the rows and empties the scan state.
 */
#include "merging/MergeScan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/FormatText.h"
#include "platform/ProgramVersion.h"
#include "platform/ShellServices.h"
#include "recording/Channel.h"
#include "recording/RecordFile.h"

namespace {

constexpr const char* kMergeError = "Merge Error";

// A non-owning view over stored definition bytes: it stays valid only while that vector is neither
// changed nor destroyed.
SRecordView ViewOf(const std::vector<uint8_t>& bytes) {
  SRecordView view;
  view.data = bytes.data();
  view.length = static_cast<uint32_t>(bytes.size());
  return view;
}

}  // namespace

// Shows the error and marks the run failed; the caller goes on, so each caller decides whether the
// scan stops.
void CMergeScan::Error(const std::string& caption, const std::string& text) {
  GetShell().Prompt(caption, text, EPromptKind::eError, eAnswerOk);
  m_bError = true;
}

// Clears what spans every recording of a run, so the first header read afterwards sets the
// application name, version and map format that the later recordings must match.
void CMergeScan::StartRun() {
  m_definitions.clear();
  m_nMapFormat = 0;
  m_uAppVersion = 0;
  m_sAppName.clear();
  m_bError = false;
}

// One entry per row, in row order, so m_nScanIndex indexes both m_aScanned and each channel's
// m_aFiles; m_nRow carries the times back to their row in ScanFinish. m_bFirstData is reset only
// here, so port rates are fixed once per scan.
void CMergeScan::PrepareScanList() {
  m_nScanIndex = 0;
  m_bFirstData = false;
  m_aScanned.clear();
  for (size_t i = 0; i < m_rows.size(); ++i) {
    SDataSorvaleInfo info;
    info.m_nRow = static_cast<int>(i);
    info.m_sPath = m_rows[i].m_sPath;
    m_aScanned.push_back(info);
  }
}

// Closing is what moves the scan to the next recording; when no file is open, the index stays as
// it is.
void CMergeScan::CloseScanFile() {
  if (!m_file.IsOpen()) return;
  PlaceBySpan();
  m_file.Close();
  ++m_nScanIndex;
}

void CMergeScan::PlaceBySpan() {
  const STrustedSpan& span = m_file.TrustedSpan();
  // The header span counts only for a recording that was closed and whose span came from its
  // header.
  if (m_bUnclosed || !span.fromHeader || m_nScanIndex >= static_cast<int>(m_aScanned.size())) return;
  SDataSorvaleInfo& scanned = m_aScanned[static_cast<size_t>(m_nScanIndex)];
  const uint64_t lost = m_file.LossCount();
  // Losses before the first data, or losses with no data at all (m_nLossAtFirst still -1), mean
  // the data may miss the start, so the header's start is taken; losses after the last timed data
  // likewise take the header's end.
  const bool start = m_nLossAtFirst > 0 || (m_nLossAtFirst < 0 && lost > 0);
  const bool end = lost > m_nLossAtLast;
  if (start) scanned.m_dStartTime = std::min(scanned.m_dStartTime, span.start);
  if (end) scanned.m_dEndTime = std::max(scanned.m_dEndTime, span.end);
  // The channels' times in it move by whole samples toward the span's ends,
  // so that a recording placed one after another falls on the same grids.
  const size_t i = static_cast<size_t>(m_nScanIndex);
  for (SChannelInfo& channel : m_aChannels) {
    const double rate = channel.m_fRate * 1000.0;
    if (channel.m_aFiles.size() <= i || !(rate > 0)) continue;
    SChannelInfoInFile& in = channel.m_aFiles[i];
    if (in.m_dFirst == -1.0) continue;
    // Example: m_fRate 1 gives 1000 samples/s; with first 1.0035 and span start 1.0 the gap is 3.5
    // samples, floored to 3, so first becomes 1.0005. The 1e-6 keeps an exact 3 that was computed
    // as 2.9999999 from losing a sample.
    if (start && in.m_dFirst > span.start) in.m_dFirst -= std::floor((in.m_dFirst - span.start) * rate + 1e-6) / rate;
    if (end && in.m_dLast < span.end) in.m_dLast += std::floor((span.end - in.m_dLast) * rate + 1e-6) / rate;
  }
}

// Returns 1 while more steps are needed and 0 once ScanFinish has run; percent is written only
// while a file is open.
int CMergeScan::ScanStep(int& percent) {
  if (m_aScanned.empty()) {
    // With no rows the scan finishes at once; otherwise the first step only builds the list.
    if (m_rows.empty()) {
      ScanFinish();
      return 0;
    }
    PrepareScanList();
    return 1;
  }
  const int n = static_cast<int>(m_aScanned.size());
  bool more = n > m_nScanIndex;
  if (!m_file.IsOpen() && more) {
    const std::string& path = m_aScanned[static_cast<size_t>(m_nScanIndex)].m_sPath;
    if (!m_file.Open(path, ShowOnShell)) {
      // Merging without this recording would give its row no times at all.
      ++m_nScanIndex;
      more = false;
      Error(kMergeError, "Can't open " + path + " for merging. Canceling...");
    } else {
      // Asked as when the recording is opened, once its definitions are
      // read; going on, its times come from its data.
      m_bUnclosed = !IsMapFileClosed(path);
      // The recording is judged unclosed before its definitions are read, so ReadScanDefinitions
      // leaves its header span out.
      if (!ReadScanDefinitions(path)) {
        CloseScanFile();
        more = false;
      } else if (m_bUnclosed && !m_bError &&
                 GetShell().Prompt(path, "Error in the input file (the file is not closed).\nContinue?",
                                   EPromptKind::eYesNo, eAnswerNo) != eAnswerYes) {
        CloseScanFile();
        more = false;
        m_bError = true;
      }
    }
  }
  if (m_file.IsOpen() && more) {
    // A file already read to its end is closed in this step; the next step opens the next
    // recording.
    if (m_file.Position() >= m_file.Length()) CloseScanFile();
    for (int k = 0; k < kRecordsPerStep && m_file.IsOpen() && m_file.Position() < m_file.Length(); ++k)
      ReadScanRecord();
  }
  if (m_file.IsOpen()) {
    // Each recording gets an equal share of 100: with 4 recordings, the second one half read gives
    // 25 + 12.5, i.e. 37.
    const float share = 100.0f / static_cast<float>(n);
    const float position = m_file.Length() > 0 ? static_cast<float>(m_file.Position()) / m_file.Length() : 0.0f;
    percent = static_cast<int>(static_cast<float>(m_nScanIndex) * share + position * share);
  }
  // Any stop ends the whole scan: a failure, or closing the last file so that the index reaches n.
  if (!more) ScanFinish();
  return more ? 1 : 0;
}

bool CMergeScan::ReadScanDefinitions(const std::string& path) {
  // The definitions are few: they are read at once, as the reader reads them.
  const bool read = m_file.ReadDefinitions([this](EMapDefinition role, const SRecordView& record) {
    // The header goes to CheckHeader; every other definition goes to ReadChannelDefinition.
    if (role == EMapDefinition::eHeader) {
      CheckHeader(record);
    } else {
      ReadChannelDefinition(role, record);
    }
  });
  // Definitions that cannot describe the data are refused, as when the
  // recording is opened.
  const std::string& problem = !read ? m_file.Error() : m_file.DefinitionError();
  if (!read || !problem.empty()) {
    Error(kMergeError, "Can't merge " + path + ": " +
                           (read ? "the definitions of the recording are damaged: " + problem : problem) +
                           ". Canceling...");
    return false;
  }
  // Crossed on purpose: the data widen them. Times the data do not bear out
  // (or a recording never closed) give none: its times come from its data alone.
  m_nLossAtFirst = -1;
  m_nLossAtLast = 0;
  const STrustedSpan& span = m_file.TrustedSpan();
  if (!m_bUnclosed && span.fromHeader && m_nScanIndex < static_cast<int>(m_aScanned.size())) {
    SDataSorvaleInfo& scanned = m_aScanned[static_cast<size_t>(m_nScanIndex)];
    scanned.m_dStartTime = span.end;
    scanned.m_dEndTime = span.start;
  }
  return true;
}

void CMergeScan::ReadScanRecord() {
  SRecordView record;
  if (!m_file.NextData(record)) {
    CloseScanFile();
    return;
  }
  switch (record.Type()) {
    case '5':
    case '7':
      // '5' records carry one channel item and '7' records a board of items. The first record of
      // either kind fixes port rates, after every definition of the current recording has been
      // read.
      if (!m_bFirstData) {
        FixPortRates();
        m_bFirstData = true;
      }
      if (record.Type() == '5') {
        ReadChannelData(record);
      } else {
        ReadBoardData(record);
      }
      break;
    case 'E':
      // 'E' records with sub byte 'S' are timed only when a channel numbered 11999 was defined;
      // their words start after the first four bytes.
      if (record.SubByte() == 'S') UpdateChannelTimes(11999, SMapWords{record.data + 4, (record.length - 4) / 2}, 0);
      break;
    default:
      break;
  }
}

// Resets the recording's rate extrema, where -1 marks no minimum yet. A header of 40 bytes or
// fewer carries no identity and counts as format 1. The first header with an identity sets the
// name and version, and every later one must match them.
void CMergeScan::CheckHeader(const SRecordView& record) {
  if (m_nScanIndex < static_cast<int>(m_aScanned.size())) {
    SDataSorvaleInfo& scanned = m_aScanned[static_cast<size_t>(m_nScanIndex)];
    scanned.m_fMinRate = -1.0f;
    scanned.m_fMaxRate = 0.0f;
  }
  int format = 1;
  if (record.length > 40) {
    format = record.U8(40);
    const uint16_t version = record.U16(8);
    const std::string name = le::GetText(record.data, 41, std::min<size_t>(10, record.length - 41));
    if (m_uAppVersion == 0 && m_sAppName.empty()) {
      m_uAppVersion = version;
      m_sAppName = name;
    } else if (name != m_sAppName || version != m_uAppVersion) {
      Error(kSorvaleName, "Can't merge files created by different application versions. Canceling...");
    }
  }
  if (m_nMapFormat == 0) {
    m_nMapFormat = format;
  } else if (format != m_nMapFormat) {
    Error(kMergeError, "Can't merge files of different Map Format versions. Canceling...");
  }
}

// Builds the merge's view of one channel or port definition. Other roles, and analog modes outside
// 0 to 3, give none, so they are neither checked nor timed.
std::optional<SChannelInfo> MergeChannelInfoOf(EMapDefinition role, const SRecordView& r, const CMapRecordWalk& file,
                                               int mapFormat) {
  SChannelInfo info;
  if (role != EMapDefinition::eChannel && role != EMapDefinition::ePort) return std::nullopt;
  const char type = role == EMapDefinition::ePort ? 'b' : file.Version().IsCompactDigital(r.Type()) ? 'S' : '2';
  switch (type) {
    case '2':
      info.m_nNumber = r.I16(12);
      if (r.I16(8) == 1) {
        const int mode = r.I16(18);
        info.m_fRate = r.F32(24);
        if (mode == 0) {
          info.m_nKind = eMergeContinuous;
          info.m_nItemWords = r.I16(28) - 2;
          const int pairing = r.I16(30);
          // Example: number 10005 with pairing 4098 is paired with partner 10000 + 2 = 10002, and
          // its item words are halved.
          if (pairing / 4096 != 0) {
            info.m_bPaired = true;
            info.m_nPartner = (info.m_nNumber / 10000) * 10000 + pairing % 4096;
            info.m_nItemWords /= 2;
          }
        } else if (mode >= 1 && mode <= 3) {
          info.m_nKind = mode;
          // Damaged windows or rates give 0 or the bound; the definition
          // check refuses the recording.
          const int pre = WindowSampleCount(r.F32(32), info.m_fRate);
          // The item holds the samples of both windows; the count from offset 32 is also kept as
          // m_nPreSamples.
          info.m_nItemWords = WindowSampleCount(r.F32(36), info.m_fRate) + pre;
          info.m_nPreSamples = pre;
        } else {
          return std::nullopt;
        }
      } else {
        info.m_nKind = eMergeDigital;
        info.m_fRate = r.F32(18);
        info.m_nItemWords = 1;
      }
      break;
    case 'S':
      info.m_nKind = eMergeCompactDigital;
      info.m_nNumber = r.I16(8);
      info.m_fRate = r.F32(10);
      info.m_nItemWords = 500;
      break;
    default:  // 'b'
      info.m_nKind = eMergePort;
      info.m_nNumber = file.VisitedPortCode(r);
      // Formats up to 3 carry no port rate: it stays 0 until FixPortRates copies one from a
      // digital line.
      info.m_fRate = mapFormat <= 3 ? 0.0f : r.F32(12);
      info.m_nItemWords = 1;
      break;
  }
  return info;
}

void CMergeScan::ReadChannelDefinition(EMapDefinition role, const SRecordView& r) {
  if (std::optional<SChannelInfo> info = MergeChannelInfoOf(role, r, m_file, m_nMapFormat))
    CheckChannelConfiguration(std::move(*info), r);
}

// Definitions are keyed by the low 16 bits of the number. The first recording's bytes are kept,
// and each later definition must match them; the mismatch message is shown at most once per run.
// Every definition, matched or not, is appended to m_aChannels. FindChannelInfo returns the first
// entry of a number, so the times of later recordings go into that entry at their scan index.
void CMergeScan::CheckChannelConfiguration(SChannelInfo info, const SRecordView& record) {
  const uint16_t key = static_cast<uint16_t>(info.m_nNumber);
  const auto stored = m_definitions.find(key);
  if (stored == m_definitions.end()) {
    m_definitions.emplace(key, std::vector<uint8_t>(record.data, record.data + record.length));
  } else if (CompareChannelRecords(stored->second, record) != 0) {
    if (!m_bError) {
      char text[128];
      std::snprintf(text, sizeof text,
                    "Can't merge files with different configurations of same channel [%u]. Canceling...",
                    static_cast<unsigned>(key));
      Error(kMergeError, text);
    }
    m_bError = true;
  }
  m_aChannels.push_back(std::move(info));
}

// Returns 0 when two definitions describe the same channel and 1 otherwise. Only the fields that
// define the channel are compared, at offsets chosen by record type, analog mode and map format.
int CMergeScan::CompareChannelRecords(const std::vector<uint8_t>& storedBytes, const SRecordView& b) const {
  const SRecordView a = ViewOf(storedBytes);
  if (a.length != b.length || a.Type() != b.Type()) return 1;
  // The records as the reader reads them: an 'S' of the old layouts is a '2'.
  const maprec::SMapVersion& layouts = m_file.Version();
  // A stored 'S' of the old layouts is compared as a '2' definition.
  const char type = a.Type() == 'S' && !layouts.IsCompactDigital('S') ? '2' : a.Type();
  auto floats = [&](std::initializer_list<size_t> offsets) {
    for (size_t at : offsets)
      if (a.F32(at) != b.F32(at)) return false;
    return true;
  };
  auto sameName = [&](size_t at) { return a.Text(at) == b.Text(at); };
  switch (type) {
    case '2': {
      if (a.I16(8) != b.I16(8)) return 1;
      const bool analog = a.I16(8) == 1;
      if (analog && a.I16(18) != b.I16(18)) return 1;
      const int mode = a.I16(18);
      if (analog && (mode < 0 || mode > 3)) return 0;
      if (a.I16(10) != b.I16(10) || a.U16(12) != b.U16(12)) return 1;
      if (!analog) {
        return floats({18}) && sameName(layouts.DigitalNameOffset()) ? 0 : 1;
      }
      switch (mode) {
        case 0:
          return floats({24, 32}) && a.U16(28) == b.U16(28) && a.I16(30) == b.I16(30) && a.I16(36) == b.I16(36) &&
                         sameName(38)
                     ? 0
                     : 1;
        case 1:
          return floats({24, 32, 36}) && a.U16(46) == b.U16(46) && sameName(48) ? 0 : 1;
        case 2:
          return floats({24, 32, 36}) && sameName(42) ? 0 : 1;
        default:
          return floats({24, 32, 36}) && a.U16(46) == b.U16(46) && sameName(82) ? 0 : 1;
      }
    }
    case 'S':
      return floats({10}) && sameName(14) ? 0 : 1;
    case 'b':
      // Ports compare the field at 4, then their name, at an offset that depends on the map
      // format; formats above 3 also compare the rate.
      if (a.I32(4) != b.I32(4)) return 1;
      if (m_nMapFormat == 1) return sameName(12) ? 0 : 1;
      if (m_nMapFormat <= 3) return sameName(14) ? 0 : 1;
      return floats({12}) && sameName(18) ? 0 : 1;
    default:
      return 0;
  }
}

int CMergeScan::FindChannelInfo(int number) const {
  for (size_t i = 0; i < m_aChannels.size(); ++i)
    if (static_cast<uint16_t>(m_aChannels[i].m_nNumber) == static_cast<uint16_t>(number)) return static_cast<int>(i);
  return -1;
}

void CMergeScan::FixPortRates() {
  if (m_nMapFormat > 3) return;
  for (SChannelInfo& port : m_aChannels) {
    if (port.m_nKind != eMergePort) continue;
    const int c = port.m_nNumber;
    const int e = (c / 10000) * 10000 + (c % 1000) * 16;
    for (const SChannelInfo& line : m_aChannels) {
      if (line.m_nKind == eMergeDigital && line.m_nNumber >= e + 1001 && line.m_nNumber <= e + 1016) {
        port.m_fRate = line.m_fRate;
        break;
      }
    }
  }
}

void CMergeScan::ReadChannelData(const SRecordView& record) {
  // The item as every reader reads it: left out when its stamp is damaged.
  maprec::SBoardItem item;
  if (!m_file.ChannelRecordItem(record, item)) return;
  const int16_t id = item.code;
  const int index = FindChannelInfo(id);
  if (index < 0) return;
  const int kind = m_aChannels[static_cast<size_t>(index)].m_nKind;
  const SMapWords& data = item.words;
  int words = 0;
  // Kinds up to eMergeWindow take the whole item, digital and port items take 3 words, and compact
  // digital items are not timed here.
  if (kind <= eMergeWindow) {
    words = static_cast<int>(data.count);
  } else if (kind == eMergeDigital || kind == eMergePort) {
    words = 3;
  } else {
    return;
  }
  if (kind == eMergeContinuous && TimeOldBlock(id, data.count)) return;
  // A record shorter than the words to read is left out.
  if (static_cast<uint32_t>(words) > data.count) return;
  UpdateChannelTimes(id, data, words);
}

void CMergeScan::ReadBoardData(const SRecordView& record) {
  m_file.ForEachBoardItem(record, [this](const maprec::SBoardItem& item) {
    if (item.kind != maprec::EBoardItemKind::eChannel && item.kind != maprec::EBoardItemKind::ePort) return;
    if (item.kind == maprec::EBoardItemKind::eChannel && TimeOldBlock(item.code, item.words.count)) return;
    UpdateChannelTimes(item.code, item.words, static_cast<int>(item.words.count));
  });
}

// Returns true when the channel has a running index: its block is then timed from the old-block
// pieces rather than its stamp, and skipped when they hold none. False lets the caller time it by
// stamp. Example: 1000 samples/s with pieces 2000 to 3000 widens the times to 2.0–2.999 s.
bool CMergeScan::TimeOldBlock(int16_t number, uint32_t held) {
  CContinAnalog* old = m_file.RunningIndexChannel(number);
  if (old == nullptr) return false;
  const int index = FindChannelInfo(number);
  const CContinAnalog::SOldBlockPieces pieces = old->TakeOldBlockPieces(held);
  if (index < 0 || pieces.EndIndex() <= pieces.FirstIndex()) return true;
  const double rate = m_aChannels[static_cast<size_t>(index)].m_fRate * 1000.0;
  if (rate > 0)
    WidenChannelTimes(m_aChannels[static_cast<size_t>(index)], pieces.FirstIndex() / rate,
                      static_cast<double>(pieces.EndIndex() - 1) / rate);
  return true;
}

void CMergeScan::UpdateChannelTimes(int number, SMapWords words, int w) {
  const int index = FindChannelInfo(number);
  if (index < 0) return;
  SChannelInfo& channel = m_aChannels[static_cast<size_t>(index)];
  const double rate = channel.m_fRate * 1000.0;
  // A channel without a rate has no times.
  if (!(rate > 0)) return;
  double first = 0, last = 0;
  switch (channel.m_nKind) {
    // Example: w 102 at 1000 samples/s with stamp 5000 gives first 5.0 and last 5.099 (100
    // samples); if paired, n is 50 and last is 5.049.
    case eMergeContinuous: {
      if (w < 2) return;
      const double t = words.U32(static_cast<uint32_t>(w - 2));
      const int n = channel.m_bPaired ? (w - 2) / 2 : w - 2;
      first = t / rate;
      // max(n, 1) keeps last from falling before first when an item holds no samples.
      last = (t + std::max(n, 1) - 1) / rate;
      break;
    }
    case eMergeLevel:
    case eMergeTrigger:
    case eMergeWindow:
      if (w < 2) return;
      first = last = words.U32(static_cast<uint32_t>(w - 2)) / rate;
      break;
    case eMergePort:
      first = last = words.U32(1) / rate;
      break;
    default:  // digital and compact digital: the time stamp first
      first = last = words.U32(0) / rate;
      break;
  }
  WidenChannelTimes(channel, first, last);
}

void CMergeScan::WidenChannelTimes(SChannelInfo& channel, double first, double last) {
  if (m_nScanIndex >= static_cast<int>(m_aScanned.size())) return;
  SDataSorvaleInfo& scanned = m_aScanned[static_cast<size_t>(m_nScanIndex)];
  // Each timed item records the loss count reached so far: the first item sets m_nLossAtFirst and
  // the latest sets m_nLossAtLast, which PlaceBySpan compares with the file's final loss count.
  m_nLossAtLast = m_file.LossCountBeforeCut();
  if (m_nLossAtFirst < 0) m_nLossAtFirst = static_cast<int64_t>(m_nLossAtLast);
  scanned.m_dStartTime = std::min(scanned.m_dStartTime, first);
  scanned.m_dEndTime = std::max(scanned.m_dEndTime, last);
  if (scanned.m_fMinRate == -1.0f || scanned.m_fMinRate > channel.m_fRate) scanned.m_fMinRate = channel.m_fRate;
  if (channel.m_fRate > scanned.m_fMaxRate) scanned.m_fMaxRate = channel.m_fRate;
  if (channel.m_aFiles.size() <= static_cast<size_t>(m_nScanIndex))
    channel.m_aFiles.resize(static_cast<size_t>(m_nScanIndex) + 1);
  SChannelInfoInFile& in = channel.m_aFiles[static_cast<size_t>(m_nScanIndex)];
  // -1 in m_dFirst and m_dLast marks a channel not yet timed in this recording; PlaceBySpan skips
  // such entries.
  if (in.m_dFirst == -1.0 || in.m_dFirst > first) in.m_dFirst = first;
  if (in.m_dLast == -1.0 || in.m_dLast < last) in.m_dLast = last;
}

void CMergeScan::ScanFinish() {
  for (size_t i = 0; i < m_aScanned.size(); ++i) {
    const SDataSorvaleInfo& scanned = m_aScanned[i];
    if (scanned.m_nRow < 0 || scanned.m_nRow >= static_cast<int>(m_rows.size())) continue;
    SDataFileInfo& row = m_rows[static_cast<size_t>(scanned.m_nRow)];
    // A recording without header times or data keeps the times it had.
    const bool timed = scanned.m_dStartTime != SDataSorvaleInfo().m_dStartTime;
    if (timed) row.m_dStartTime = scanned.m_dStartTime;
    if (timed) row.m_dEndTime = scanned.m_dEndTime;
    // In consecutive mode each recording is aligned by AlignConsecutiveStart. Side by side, an
    // untyped shift moves the recording's start to 0: a start of 12.5 s gives a shift of -12.5.
    if (m_eMode == EMergeMode::eConsecutive) {
      row.m_dShift = AlignConsecutiveStart(static_cast<int>(i), row.m_dEnteredShift);
    } else if (!row.m_bShiftTyped) {
      row.m_dShift = row.m_dEnteredShift = -scanned.m_dStartTime;
    }
  }
  m_aChannels.clear();
  m_aScanned.clear();
  // Closing after the clear makes PlaceBySpan do nothing, because its index check fails, so a file
  // left open changes no times.
  CloseScanFile();
}
