// Per-block text lines and Info lines of the channel kinds, and their hand-off
// of blocks to the writer engine and the WAVE output.
//
// Time stamps and other 32-bit values go through %lu / %ld formats: they are
// cast from their 32-bit types so that they print as on a 32-bit long.

#include <vector>

#include "recording/Board.h"
#include "recording/BoardBlockItems.h"
#include "recording/ChanAnalExtTrigger.h"
#include "recording/ChanDigital.h"
#include "recording/ChannelLevel.h"
#include "recording/ContinAnalog.h"
#include "recording/ExportOptions.h"
#include "recording/WaveFileChannels.h"
#include "recording/WindowDisc.h"

namespace {

unsigned long AsULong(uint32_t v) { return static_cast<unsigned long>(v); }

// The words of one item, held to the item length.
SMapWords ItemWords(const SMapWords& item, int itemLength) {
  return item.Sub(0, itemLength > 0 ? static_cast<uint32_t>(itemLength) : 0u);
}

void WriteSamples(std::FILE* text, const SMapWords& samples, const char* format) {
  for (uint32_t i = 0; i < samples.count; ++i) std::fprintf(text, format, samples.I16(i));
}

}  // namespace

void AChannel::WriteKindWord(std::FILE* text, const char* kindWord) {
  if (!g_bMatlabCompatibleText) std::fputs(kindWord, text);
}

void AChannel::WriteInfoPrefix(std::FILE* text) {
  if (g_bMatlabCompatibleText) std::fputs("%", text);
}

// ---- spike kinds -----------------------------------------------------------

void AChannelSpike::SendSpikeToEngine(IEngineSink* engine, const SMapWords& item, int itemLength, int unit) {
  const SMapWords block = ItemWords(item, itemLength);
  if (!engine || block.count < 2) return;
  const SMapWords samples = maprec::AnalogItemSamples(block);
  engine->SetData(static_cast<uint16_t>(m_nNumber), samples.bytes, samples.count, maprec::AnalogItemTimeStamp(block),
                  static_cast<uint8_t>(unit));
  m_bDataSent = 1;
}

// ---- continuous ------------------------------------------------------------

AChannel* CContinAnalog::FindPartner() const {
  if (m_nInterleave == 0 || !m_pBoard) return nullptr;
  return m_pBoard->FindChannel(static_cast<int16_t>(m_uPartner));
}

void CContinAnalog::OnDataBlock(IEngineSink* engine, CSetWaveFileChannels* wave, std::FILE* text, const SMapWords& item,
                                int itemLength, int /*unit*/) {
  const SMapWords block = ItemWords(item, itemLength);
  if (block.count < 2) return;
  const SMapWords samples = maprec::AnalogItemSamples(block);
  const uint32_t timeStamp = maprec::AnalogItemTimeStamp(block);
  if (engine) {
    engine->SetData(static_cast<uint16_t>(m_nNumber), samples.bytes, samples.count, timeStamp, 0);
    m_bDataSent = 1;
  }
  if (wave && samples.count > 0) {
    std::vector<int16_t> values(samples.count);
    for (uint32_t i = 0; i < samples.count; ++i) values[i] = samples.I16(i);
    wave->WriteBlock(m_nNumber, values.data(), static_cast<int>(values.size()), timeStamp);
  }
  if (!text || !m_bSelected) return;

  if (AppVersion() <= 10 && MapFormat() <= 3) {
    WriteOldBlockLines(text, block);
    return;
  }
  if (SRecordingContext* context = Context()) context->lastTimeStamp = timeStamp;
  if (m_nInterleave == 0) {
    WriteKindWord(text, "Contin \t");
    std::fprintf(text, "%.1d \t%11.1lu \t \t", m_nNumber, AsULong(timeStamp));
    WriteSamples(text, samples, " %6.1d");
    std::fputs("\n", text);
    return;
  }
  WriteKindWord(text, "Contin \t");
  std::fprintf(text, "%.1d \t%11.1lu \t \t", m_nNumber, AsULong(timeStamp));
  for (uint32_t i = 0; i < samples.count; i += 2) std::fprintf(text, " %.1d", samples.I16(i));
  std::fputs("\n", text);
  const AChannel* partner = FindPartner();
  if (!partner || !partner->m_bSelected) return;
  WriteKindWord(text, "Contin \t");
  std::fprintf(text, "%.1d \t%11.1lu \t \t", partner->m_nNumber, AsULong(timeStamp));
  for (uint32_t i = 1; i < samples.count; i += 2) std::fprintf(text, " %.1d", samples.I16(i));
  std::fputs("\n", text);
}

void CContinAnalog::WriteOldBlockLines(std::FILE* text, const SMapWords& words) {
  const SNextBlock next = TakeNextBlock();
  // Never more samples than the block holds.
  const int held = std::min<int>(m_nOldBlockSamples, static_cast<int>(words.count));
  const int count = next.count;
  if (count != 0) {
    WriteKindWord(text, "Contin \t");
    std::fprintf(text, "%.1d \t%.1lu \t \t", m_nNumber, AsULong(m_uRunningIndex));
    for (int i = 0; i < std::min(count, held); ++i) std::fprintf(text, " %.1d", words.I16(uint32_t(i)));
    std::fputs("\n", text);
  }
  m_uRunningIndex = next.nextIndex;
  if (count < m_nOldBlockSamples) {
    // An erase interval began inside the block: the rest goes after it. An
    // interval that began before the block leaves the whole block there.
    const int first = std::max(count, 0);
    WriteKindWord(text, "Contin \t");
    std::fprintf(text, "%.1d \t%.1lu \t \t", m_nNumber, AsULong(next.nextIndex));
    for (int i = first; i < held; ++i) std::fprintf(text, " %.1d", words.I16(uint32_t(i)));
    std::fputs("\n", text);
    m_uRunningIndex = next.nextIndex + static_cast<uint32_t>(m_nOldBlockSamples - first);
  }
}

void CContinAnalog::WriteInfoLine(std::FILE* text, float /*dapTime*/) {
  m_uRunningIndex = 0;
  if (!text || !m_bSelected) return;
  WriteInfoPrefix(text);
  const int itemLength = GetItemLength();
  if (m_nInterleave != 0)
    std::fprintf(text, "Info Contin \t%.1d \t%.8f  \t%d \t%s \t%0.5f \t%0.3f \n", m_nNumber,
                 static_cast<double>(m_fRate), (itemLength - 2) / 2 + 2, m_sName.c_str(), GetBitResolution(),
                 static_cast<double>(m_fGain));
  else
    std::fprintf(text, "Info Contin \t%.1d \t%.8f  \t%d \t%s \t%0.5f \t%0.3f\n", m_nNumber,
                 static_cast<double>(m_fRate * 1000), itemLength, m_sName.c_str(), GetBitResolution(),
                 static_cast<double>(m_fGain));
}

// ---- level -----------------------------------------------------------------

void CChannelLevel::OnDataBlock(IEngineSink* engine, CSetWaveFileChannels* /*wave*/, std::FILE* text,
                                const SMapWords& item, int itemLength, int unit) {
  SendSpikeToEngine(engine, item, itemLength, unit);
  const SMapWords block = ItemWords(item, itemLength);
  if (!text || !m_bSelected || block.count < 2) return;
  WriteKindWord(text, "Level \t");
  std::fprintf(text, "%.1d \t%.1d \t%.1d \t%.1d \t%.1lu", m_nNumber, GetPreTriggerCount(), GetPostTriggerCount(),
               m_nLevel, AsULong(maprec::AnalogItemTimeStamp(block)));
  WriteSamples(text, maprec::AnalogItemSamples(block), " %6.1d");
  if (unit == 0)
    std::fputs(" Level ", text);
  else if (unit != -1)
    std::fprintf(text, " UnitNumber %1d", unit);
  std::fputs("\n", text);
}

void CChannelLevel::WriteInfoLine(std::FILE* text, float /*dapTime*/) {
  if (!text || !m_bSelected) return;
  WriteInfoPrefix(text);
  std::fprintf(text, "Info Level   \t%.1d \t%.8f  \t%d \t%s \t%0.5f \t%0.3f\n", m_nNumber, static_cast<double>(m_fRate),
               GetItemLength(), m_sName.c_str(), GetBitResolution(), static_cast<double>(m_fGain));
}

// ---- external trigger ------------------------------------------------------

void CChanAnalExtTrigger::OnDataBlock(IEngineSink* engine, CSetWaveFileChannels* /*wave*/, std::FILE* text,
                                      const SMapWords& item, int itemLength, int /*unit*/) {
  SendSpikeToEngine(engine, item, itemLength);
  const SMapWords block = ItemWords(item, itemLength);
  if (!text || !m_bSelected || block.count < 2) return;
  WriteKindWord(text, "ExtTrg \t");
  std::fprintf(text, "%.1d \t%.1d \t%.1d \t%.1lu", m_nNumber, GetPreTriggerCount(), GetPostTriggerCount(),
               AsULong(maprec::AnalogItemTimeStamp(block)));
  WriteSamples(text, maprec::AnalogItemSamples(block), " %6.1d");
  std::fputs("\n", text);
}

void CChanAnalExtTrigger::WriteInfoLine(std::FILE* text, float /*dapTime*/) {
  if (!text || !m_bSelected) return;
  WriteInfoPrefix(text);
  std::fprintf(text, "Info ExtTrg \t%.1d \t%.8f \t%d \t%s\n", m_nNumber, static_cast<double>(m_fRate), GetItemLength(),
               m_sName.c_str());
}

// ---- window discriminator --------------------------------------------------

void CWindowDisc::WriteInfoLine(std::FILE* text, float /*dapTime*/) {
  if (!text || !m_bSelected) return;
  WriteInfoPrefix(text);
  std::fprintf(text, "Info WinDis   \t%.1d \t%.8f  \t%d \t%s \n", m_nNumber, static_cast<double>(m_fRate),
               GetItemLength(), m_sName.c_str());
}

void CWindowDisc::OnDataBlock(IEngineSink* engine, CSetWaveFileChannels* /*wave*/, std::FILE* /*text*/,
                              const SMapWords& item, int itemLength, int unit) {
  SendSpikeToEngine(engine, item, itemLength, unit);
}

void CWindowDisc::FormatBlockLine(IEngineSink* engine, std::FILE* text, const SMapWords& item, int itemLength) {
  SendSpikeToEngine(engine, item, itemLength);
  const SMapWords block = ItemWords(item, itemLength);
  if (!text || !m_bSelected || block.count < 2) return;
  WriteKindWord(text, "WindowDisc \t");
  std::fprintf(text,
               "%.1d \t%.1d \t%.1d \t%9.1lu \t%6.1d \t%6.1d \t%4.1d \t%6.1d \t%6.1d \t %2.1d\t%4.1d \t%6.1d \t%6.1d "
               "\t %2.1d\t",
               m_nNumber, GetPreTriggerCount(), GetPostTriggerCount(), AsULong(maprec::AnalogItemTimeStamp(block)),
               m_nY1[0], m_nY2[0], m_nX0[0], m_nY1[1], m_nY2[1], m_uWindowFlags[1], m_nX0[1], m_nY1[2], m_nY2[2],
               m_uWindowFlags[2]);
  WriteSamples(text, maprec::AnalogItemSamples(block), " %6.1d");
  std::fputs("\n", text);
}

// ---- digital ---------------------------------------------------------------

void CChanDigital::OnDataBlock(IEngineSink* engine, CSetWaveFileChannels* /*wave*/, std::FILE* text,
                               const SMapWords& item, int itemLength, int /*unit*/) {
  const SMapWords block = ItemWords(item, itemLength);
  if (block.count < 3) return;
  const maprec::SDigitalItem digital = maprec::ReadDigitalItem(block);
  if (engine) {
    engine->SetData(static_cast<uint16_t>(m_nNumber), block.bytes + 4, 1, digital.timeStamp, 0);
    m_bDataSent = 1;
  }
  if (!text || !m_bSelected) return;
  WriteKindWord(text, "Digital \t");
  std::fprintf(text, "%.1d \t%.1d \t%.1lu\n", m_nNumber, digital.value, AsULong(digital.timeStamp));
}

void CChanDigital::WriteInfoLine(std::FILE* text, float /*dapTime*/) {
  if (!text || !m_bSelected) return;
  WriteInfoPrefix(text);
  const maprec::SMapVersion version{MapFormat(), AppVersion()};
  if (version.NewDigitalLayout())
    std::fprintf(text, "Info Digital \t%.1d \t%.8f  \t%d \tStatus=%d \t%s\n", m_nNumber, static_cast<double>(m_fRate),
                 GetItemLength(), static_cast<int16_t>(m_uStatus), m_sName.c_str());
  else
    std::fprintf(text,
                 "Info Digital \t%.1d \t%.8f  \t%d \tStatus=(File was created in older versions. No status available) "
                 "\t%s\n",
                 m_nNumber, static_cast<double>(m_fRate), GetItemLength(), m_sName.c_str());
}
