/*
 * Writes one mono 16-bit WAVE file per channel and keeps a set of them keyed by channel number.
 * Each CWaveFileChannel places blocks by time stamp: the first block fixes the origin, and a block
 * starting past the next expected stamp is preceded by zero samples for the gap. A gain other than
 * 1 scales the samples into a reusable buffer, so the caller's data is untouched. The set looks
 * files up through a hash table, and a vector owns them.
 */
#include "recording/WaveFileChannels.h"

#include <cmath>
#include <new>

#include "platform/Paths.h"
#include "recording/OutputFormats.h"

namespace {

// truncated(sample × gain), held at the 16-bit range instead of wrapping.
int16_t ScaleSample(int16_t sample, float gain) {
  // For example, 20000 × 2.0 gives 40000, which is held at 32767, and -3 × 1.5 gives -4 after
  // truncation.
  const double v = std::trunc(static_cast<double>(sample) * static_cast<double>(gain));
  if (std::isnan(v)) return 0;
  if (v <= -32768.0) return INT16_MIN;
  if (v >= 32767.0) return INT16_MAX;
  return static_cast<int16_t>(v);
}

}  // namespace

CWaveFileChannel::~CWaveFileChannel() { Close(); }

int CWaveFileChannel::Create(const std::string& name, int channel, int rateHz, const std::string& path) {
  m_sName = name;
  m_nChannel = channel;
  m_nRate = rateHz;
  m_sPath = path;
  m_uNextTime = 0;
  // m_bFirst makes the stamp of the next AddBlock the file's time origin.
  m_bFirst = true;
  if (rateHz <= 0) return 0;
  if (!m_file.Open(path)) return 0;
  // The format is set after Open, which marks the header dirty so Close writes the real format and
  // size.
  m_file.SetFormat(static_cast<uint32_t>(rateHz), 16, 1);
  return 1;
}

int CWaveFileChannel::AddBlock(const int16_t* samples, int n, uint32_t t) {
  if (n < 0 || (n > 0 && !samples)) return 0;
  if (m_bFirst) {
    m_uNextTime = t;
    m_bFirst = false;
  }
  // Only a forward gap is filled; a block stamped at or before the expected time is appended
  // directly. E.g. expected 1000 and block at 1200 give 200 zero samples, 400 bytes.
  const uint64_t gap = m_uNextTime < t ? t - m_uNextTime : 0;
  // Refuse the whole block rather than stop inside it at the size limit.
  if (!m_file.HasRoom((gap + static_cast<uint64_t>(n)) * 2)) return 0;
  if (gap > 0 && !m_file.WriteZeros(gap * 2)) return 0;
  const int16_t* out = samples;
  if (m_fGain != 1.0f && n > 0) {
    m_scaled.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) m_scaled[static_cast<size_t>(i)] = ScaleSample(samples[i], m_fGain);
    out = m_scaled.data();
  }
  if (n > 0 && !m_file.Write16Frames(out, static_cast<size_t>(n))) return 0;
  // The next expected stamp is the block's start plus its sample count, so stamps count samples at
  // the channel rate.
  m_uNextTime = t + static_cast<uint32_t>(n);
  return 1;
}

int CWaveFileChannel::Close() {
  m_file.Close();
  return IsGood();
}

CSetWaveFileChannels::~CSetWaveFileChannels() { RemoveAll(); }

int CSetWaveFileChannels::Init(int capacity) { return m_table.Create(capacity).m_eCode == eOK ? 1 : 0; }

int CSetWaveFileChannels::AddChannel(const std::string& name, int channel, int rateHz, const std::string& path,
                                     float gain) {
  const auto key = static_cast<int16_t>(channel);
  // A set with no capacity, because Init was not called or failed, or a full set accepts nothing.
  if (m_table.GetCapacity() == 0 || m_table.GetCount() >= static_cast<uint32_t>(m_table.GetCapacity())) return 0;
  if (m_table.Find(key)) return 0;
  for (const auto& existing : m_channels)
    if (existing->GetPath() == path) return 0;

  std::unique_ptr<CWaveFileChannel> file(new (std::nothrow) CWaveFileChannel);
  if (!file) return 0;
  try {
    if (!file->Create(name, channel, rateHz, path)) return 0;
    file->SetGain(gain);
    // The table holds only a raw pointer. If push_back throws, the catch removes the key, so the
    // table never keeps a pointer to the file the unique_ptr then deletes.
    if (m_table.Add(key, file.get()).m_eCode != eOK) return 0;
    m_channels.push_back(std::move(file));
  } catch (const std::bad_alloc&) {
    m_table.Remove(key);
    return 0;
  }
  return 1;
}

int CSetWaveFileChannels::WriteBlock(int channel, const int16_t* samples, int n, uint32_t timeStamp) {
  auto* file = static_cast<CWaveFileChannel*>(m_table.Find(static_cast<int16_t>(channel)));
  if (!file) return 0;
  return file->AddBlock(samples, n, timeStamp);
}

CWaveFileChannel* CSetWaveFileChannels::GetChannelAt(int index) const {
  return static_cast<CWaveFileChannel*>(m_table.GetAt(index));
}

std::string CSetWaveFileChannels::GetFileName(int index) const {
  const CWaveFileChannel* file = GetChannelAt(index);
  return file ? file->GetPath() : std::string();
}

int CSetWaveFileChannels::CloseAll() {
  int ok = 1;
  for (auto& file : m_channels)
    if (!file->Close()) ok = 0;
  return ok;
}

void CSetWaveFileChannels::AbandonAll() {
  for (auto& file : m_channels) file->Abandon();
  while (m_table.GetCount() > 0) m_table.RemoveAt(0);
  m_channels.clear();
}

int CSetWaveFileChannels::RemoveAll() {
  const int ok = CloseAll();
  while (m_table.GetCount() > 0) m_table.RemoveAt(0);
  m_channels.clear();
  return ok;
}

std::string MakeWaveFilePath(const std::string& folder, const std::string& baseName,
                             const std::string& channelName) {
  // The extension comes from the WAVE entry of the output format table.
  return JoinPath(folder, MakeSafeFileName(baseName + channelName) + OutputFormatData(EOutputFormat::eWave).extension);
}
