// The worker side of the MATLAB import: reading the variables, checking
// them and writing the map file.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "dialogs/DlgMatlabFile.h"
#include "dialogs/ImportedMapFile.h"
#include "platform/FileCause.h"
#include "platform/FormatText.h"
#include "platform/LeBytes.h"
#include "platform/mat/Windows1252.h"
#include "recording/NumericHelpers.h"

namespace {

constexpr const char* kNoValidData = "The file doesn't contain valid data.";
constexpr float kClockPeriodUs = 1.25f;
constexpr float kLowestRateStartKHz = 800.0f;
// Rates above this cannot be told apart by the block rule (and are no recording's).
constexpr double kMaxRateKHz = 1.0e6;
// Below one sample a second a rate is no recording's (and times made from it
// overflow what the map file's header holds).
constexpr double kMinRateKHz = 0.001;
// Channel numbers are 16-bit and the board record counts them in 15 bits.
constexpr size_t kMaxChannels = 32767;

// Windows-1252 bytes as UTF-8, for showing.
std::string ShownName(const char* name) {
  std::string text;
  for (const char* p = name; *p; ++p) {
    const uint16_t unit = Windows1252ToUtf16(static_cast<unsigned char>(*p));
    if (unit < 0x80) {
      text += static_cast<char>(unit);
    } else if (unit < 0x800) {
      text += static_cast<char>(0xC0 | (unit >> 6));
      text += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      text += static_cast<char>(0xE0 | (unit >> 12));
      text += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return text;
}

// A MAT value as the user would write it.
std::string Shown(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  return FormatText("%g", value);
}

// "The file doesn't contain valid data: " and what is wrong.
std::string Invalid(const std::string& what) {
  return std::string(kNoValidData, std::strlen(kNoValidData) - 1) + ": " + what;
}

}  // namespace

bool CDlgMatlabFile::Aborted() {
  if (!m_bAbort) return false;
  m_eOutcome = EOutcome::eAborted;
  return true;
}

CDlgMatlabFile::SChannel& CDlgMatlabFile::ChannelAt(size_t index) {
  if (m_aChannels.size() <= index) m_aChannels.resize(index + 1);
  return m_aChannels[index];
}

void CDlgMatlabFile::ImportMatFile() {
  // Cleared as the worker's very last action, whatever way it ends.
  struct SLastAction {
    std::atomic<bool>& running;
    ~SLastAction() { running = false; }
  } last{m_bRunning};
  m_eOutcome = EOutcome::eFailed;
  Notify({SNotice::EKind::eClearRows, {}, {}});
  if (Aborted()) return;
  m_aChannels.clear();
  m_pDataVariable.reset();
  m_sBadValue.clear();
  try {
    SCounts counts;
    if (!ReadVariables(counts) || !CheckChannels(counts)) return;
    ComputeTimes();
    if (WriteMapFile()) m_eOutcome = EOutcome::eWritten;
  } catch (const std::bad_alloc&) {
    m_aChannels.clear();
    ShowError("Could not allocate memory.");
  }
}

bool CDlgMatlabFile::ReadVariables(SCounts& counts) {
  size_t index = 0;
  while (true) {
    if (Aborted()) return false;
    const char* rawName = nullptr;
    MxArrayPtr array(matGetNextVariable(m_hMatFile.get(), &rawName));
    if (Aborted()) return false;
    if (!array) break;
    const std::string name = rawName ? rawName : "";
    // A variable without a name is named in messages by its place.
    ++index;
    const std::string shown = name.empty() ? FormatText("variable %zu, which has no name", index) : name;
    const mxArray* a = array.get();
    if (mxIsEmpty(a)) continue;
    const size_t m = mxGetM(a);
    // One row per channel: a map file numbers at most kMaxChannels.
    const bool perChannel = name == "ch_name" || name == "samplingrate" || name == "starttime" || name == "sizes";
    if (perChannel && m > kMaxChannels) {
      ShowError(Invalid(FormatText("<%s> has %zu rows, one per channel; a map file takes at most %zu channels.",
                                   name.c_str(), m, kMaxChannels)));
      return false;
    }
    if (mxIsChar(a)) {
      if (name != "ch_name") {
        ShowError("Unknown array <" + shown + ">.");
        continue;
      }
      const size_t n = mxGetN(a);
      const mxChar* chars = mxGetChars(a);
      for (size_t row = 0; row < m; ++row) {
        SChannel& channel = ChannelAt(row);
        const size_t length = std::min(n, kNameChars);
        for (size_t column = 0; column < length; ++column)
          channel.m_szName[column] = Utf16ToWindows1252(chars[column * m + row]);
        channel.m_szName[length] = '\0';
      }
      counts.names += m;
      continue;
    }
    if (!mxIsDouble(a)) {
      ShowError("Unknown array <" + shown + ">");
      continue;
    }
    const double* values = mxGetPr(a);
    if (name == "data") {
      // Held until the map file is closed: the channels read their samples from it.
      m_pDataVariable = std::move(array);
    } else if (name == "samplingrate") {
      for (size_t j = 0; j < m; ++j) ChannelAt(j).m_dRate = values[j];
      counts.rates += m;
    } else if (name == "starttime") {
      for (size_t j = 0; j < m; ++j) ChannelAt(j).m_dStartTime = values[j];
      counts.startTimes += m;
    } else if (name == "sizes") {
      for (size_t j = 0; j < m; ++j) {
        const double size = std::trunc(values[j]);
        if (size >= 0.0 && size <= 4294967295.0) {
          ChannelAt(j).m_uSampleCount = static_cast<uint32_t>(size);
        } else {
          ChannelAt(j).m_uSampleCount = 0;
          if (m_sBadValue.empty())
            m_sBadValue = FormatText("<sizes> entry %zu is %s; a number of samples must be from 0 to 4294967295.",
                                     j + 1, Shown(values[j]).c_str());
        }
      }
      counts.sizes += m;
    } else {
      ShowError("Unknown array <" + shown + ">");
    }
  }
  // A damaged file ends the reading early: what was read cannot be trusted whole.
  if (const std::string why = MatFileErrorText(m_hMatFile.get()); !why.empty()) {
    ShowError(Invalid(why));
    return false;
  }
  return true;
}

bool CDlgMatlabFile::CheckChannels(const SCounts& counts) {
  if (m_aChannels.empty()) {
    ShowError(kNoValidData);
    return false;
  }
  if (counts.names != counts.sizes || counts.sizes != counts.rates || counts.rates != counts.startTimes) {
    ShowError("The matrixes does not contains the same channels number");
    return false;
  }
  // Every sample must lie inside "data", wherever it stands in the file, and
  // every time must fit the map file's 32-bit time stamps.
  const double* samples = m_pDataVariable ? mxGetPr(m_pDataVariable.get()) : nullptr;
  const uint64_t available = m_pDataVariable ? mxGetNumberOfElements(m_pDataVariable.get()) : 0;
  uint64_t offset = 0;
  std::string problem = m_sBadValue;
  if (problem.empty() && m_aChannels.size() > kMaxChannels)
    problem =
        FormatText("the file holds %zu channels; a map file takes at most %zu.", m_aChannels.size(), kMaxChannels);
  for (size_t j = 0; j < m_aChannels.size() && problem.empty(); ++j) {
    SChannel& channel = m_aChannels[j];
    const double rate = channel.m_dRate;
    const double start = channel.m_dStartTime;
    if (!(rate > 0.0 && rate <= kMaxRateKHz)) {
      problem = FormatText("<samplingrate> entry %zu is %s; a sampling rate must be above 0 and at most %.0f kHz.",
                           j + 1, Shown(rate).c_str(), kMaxRateKHz);
      break;
    }
    if (!(start >= 0.0 && std::isfinite(start))) {
      problem = FormatText("<starttime> entry %zu is %s; a start time must be a number of seconds from 0 on.", j + 1,
                           Shown(start).c_str());
      break;
    }
    // Below one sample a second the map file's float keeps no rate, and the
    // times made from it are no recording's.
    if (rate < kMinRateKHz) {
      problem = FormatText("<samplingrate> entry %zu is %s; a sampling rate must be at least %g kHz.", j + 1,
                           Shown(rate).c_str(), kMinRateKHz);
      break;
    }
    const double firstStamp = std::trunc(start * rate * 1000.0);
    if (firstStamp + channel.m_uSampleCount > 4294967295.0) {
      problem = FormatText(
          "channel %zu (<starttime> %g s, <sizes> %u at %g kHz) would end after the last time stamp a "
          "map file can hold.",
          j + 1, start, channel.m_uSampleCount, rate);
      break;
    }
    if (offset + channel.m_uSampleCount > available) {
      uint64_t counted = 0;
      for (const SChannel& c : m_aChannels) counted += c.m_uSampleCount;
      problem = m_pDataVariable
                    ? FormatText("<data> holds %llu samples, fewer than the %llu that <sizes> counts.",
                                 static_cast<unsigned long long>(available), static_cast<unsigned long long>(counted))
                    : FormatText("there is no <data> of doubles for the %llu samples that <sizes> counts.",
                                 static_cast<unsigned long long>(counted));
      break;
    }
    channel.m_pData = channel.m_uSampleCount ? samples + offset : nullptr;
    // A sample that is no number would be stored as some other number.
    for (uint32_t i = 0; i < channel.m_uSampleCount; ++i) {
      if (std::isfinite(channel.m_pData[i])) continue;
      problem =
          FormatText("<data> sample %llu (channel %zu, sample %u) is %s; every sample must be a finite number.",
                     static_cast<unsigned long long>(offset + i + 1), j + 1, i + 1, Shown(channel.m_pData[i]).c_str());
      break;
    }
    offset += channel.m_uSampleCount;
  }
  if (!problem.empty()) {
    ShowError(Invalid(problem));
    return false;
  }
  return true;
}

void CDlgMatlabFile::ComputeTimes() {
  float lowestRate = kLowestRateStartKHz;
  for (const SChannel& channel : m_aChannels) lowestRate = std::min(lowestRate, static_cast<float>(channel.m_dRate));
  const int lowestExponent = GetRateDividerExponent(lowestRate, kClockPeriodUs);
  uint32_t largestCount = 0;
  for (size_t j = 0; j < m_aChannels.size(); ++j) {
    SChannel& channel = m_aChannels[j];
    channel.m_dEndTime = channel.m_uSampleCount / (channel.m_dRate * 1000.0) + channel.m_dStartTime;
    channel.m_nFirstTimeStamp =
        static_cast<int32_t>(static_cast<uint32_t>(std::trunc(channel.m_dStartTime * channel.m_dRate * 1000.0)));
    channel.m_uPosition = 0;
    channel.m_uChannelNumber = kFirstChannelNumber + static_cast<uint32_t>(j);
    channel.m_aBlock.clear();
    int companion = 1;
    FitBlockLength(companion, channel.m_nBlockSize,
                   static_cast<int16_t>(GetRateDividerExponent(static_cast<float>(channel.m_dRate), kClockPeriodUs)),
                   static_cast<int16_t>(lowestExponent));
    m_dEarliestStart = std::min(m_dEarliestStart, channel.m_dStartTime);
    m_dLatestEnd = std::max(m_dLatestEnd, channel.m_dEndTime);
    largestCount = std::max(largestCount, channel.m_uSampleCount);
  }
  m_fProgressDivisor = static_cast<float>(largestCount) / 1000.0f;
}

bool CDlgMatlabFile::WriteMapFile() {
  CImportedMapFile file;
  if (const EFileCause cause = file.Create(m_sTargetPath); cause != eCauseNone) {
    ShowError("Could not create the map file " + m_sTargetPath + ": " + GetFileExceptionText(cause));
    return false;
  }
  for (SChannel& channel : m_aChannels) {
    channel.m_aBlock.assign(static_cast<size_t>(std::max(channel.m_nBlockSize, 1)), 0);
    Notify({SNotice::EKind::eRow,
            {ShownName(channel.m_szName), FormatText("%f", channel.m_dRate), FormatText("%f", channel.m_dStartTime),
             FormatText("%f", channel.m_dEndTime)},
            {}});
  }
  EFileCause cause = WriteHeadersNow(file);
  if (cause == eCauseNone) cause = WriteBlocks(file);
  for (SChannel& channel : m_aChannels) channel.m_aBlock = {};
  if (Aborted()) return false;  // the file goes with the writer
  if (cause == eCauseNone) cause = UpdateHeadersNow(file, m_dEarliestStart, m_dLatestEnd);
  if (cause != eCauseNone) {
    ShowError("Could not write the map file " + m_sTargetPath + ": " + GetFileExceptionText(cause));
    return false;
  }
  return true;
}

EFileCause CDlgMatlabFile::WriteBlocks(CImportedMapFile& file) {
  bool left = true;
  while (left) {
    left = false;
    for (SChannel& channel : m_aChannels) {
      if (m_bAbort) return eCauseNone;
      if (channel.m_uPosition >= channel.m_uSampleCount) continue;
      const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(std::max(channel.m_nBlockSize, 1)),
                                            channel.m_uSampleCount - channel.m_uPosition);
      if (channel.m_pData) {
        const double* from = channel.m_pData + channel.m_uPosition;
        for (uint32_t i = 0; i < n; ++i) channel.m_aBlock[i] = ImportedSample(from[i]);
        const uint32_t stamp = channel.m_uPosition + static_cast<uint32_t>(channel.m_nFirstTimeStamp);
        const EFileCause cause =
            file.WriteBlock(static_cast<uint16_t>(channel.m_uChannelNumber), channel.m_aBlock.data(), n, stamp);
        if (cause != eCauseNone) return cause;
      }
      if (m_fProgressDivisor > 0.0f) {
        const double value = (static_cast<double>(channel.m_uPosition) + n) / m_fProgressDivisor;
        if (value > m_nProgress.load() && value <= kProgressRange) m_nProgress = static_cast<int>(value);
      }
      channel.m_uPosition += n;
      if (channel.m_uPosition < channel.m_uSampleCount) left = true;
      if (m_blockWritten) m_blockWritten();
    }
  }
  return eCauseNone;
}

EFileCause CDlgMatlabFile::WriteHeadersNow(CImportedMapFile& file) {
  SImportedMapHeader header;
  for (const SChannel& channel : m_aChannels)
    header.channels.push_back({static_cast<uint16_t>(channel.m_uChannelNumber), channel.m_dRate, channel.m_nBlockSize});
  header.startTime = m_dEarliestStart;
  header.endTime = m_dLatestEnd;
  header.placement = m_Placement;
  CFileSerializable::GetHeaderDateTime(header.date, header.time);
  const std::vector<uint8_t> records = BuildImportedMapHeader(header);
  return file.Write(records.data(), records.size());
}

EFileCause CDlgMatlabFile::UpdateHeadersNow(CImportedMapFile& file, double startSeconds, double endSeconds) {
  uint8_t times[20];
  le::PutF64(times, 0, startSeconds);
  le::PutF64(times, 8, endSeconds);
  le::PutI32(times, 16, 0);
  return file.Finish(kHeaderTimesOffset, times, sizeof times);
}
