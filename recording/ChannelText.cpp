// Per-block text lines and Info lines of the channel kinds, and their hand-off
// of blocks to the writer engine and the WAVE output.
//
// Time stamps and other 32-bit values go through %lu / %ld formats: they are
// cast from their 32-bit types so that they print as on a 32-bit long.

#include <algorithm>
#include <cstring>
#include <initializer_list>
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

// Widens the value to unsigned long for the %lu format.
unsigned long AsULong(uint32_t v) { return static_cast<unsigned long>(v); }

// The words of one item, held to the item length.
SMapWords ItemWords(const SMapWords& item, int itemLength) {
  // A zero or negative length gives an empty block, which the callers' size checks skip.
  return item.Sub(0, itemLength > 0 ? static_cast<uint32_t>(itemLength) : 0u);
}

// " %6.1d" per sample.
void WriteSamples(CTextWriter* text, const SMapWords& samples) {
  text->PutPaddedSamples(samples.bytes, samples.count);
}

// " %.1d" for every step-th sample from first, up to end.
void WritePlainSamples(CTextWriter* text, const SMapWords& samples, uint32_t first, uint32_t end, uint32_t step) {
  // Only words inside the item are printed from it.
  const uint32_t held = std::min(end, samples.count);
  text->PutPlainSamples(samples.bytes, first, held, step);
  // Words past the item read as 0.
  uint32_t i = first < held ? first + (held - first + step - 1) / step * step : first;
  for (; i < end; i += step) text->Put(" 0");
}

// "%.1d \t%11.1lu \t \t" (or "%.1lu" with width 0): the head of a continuous
// line, formed in place. Channel numbers and the time stamps a block's
// channels share recur line after line.
void WriteContinuousHead(CTextWriter* text, int number, uint32_t index, int width, const SExportOptions& options) {
  // Kind word, two fields of at most 24 characters each and their tabs.
  constexpr size_t kHeadRoom = 8 + 24 + 2 + 24 + 4;
  // Reserves room for the longest possible head. When the writer gives no room, the head is left
  // out.
  char* const start = text->RoomFor(kHeadRoom);
  if (!start) return;
  char* out = start;
  // MATLAB-compatible text has no kind word, so its lines hold only numbers.
  if (!options.matlabCompatibleText) {
    std::memcpy(out, "Contin \t", 8);
    out += 8;
  }
  // Negative numbers go through plain decimal formatting.
  out += number >= 0 ? text->FormatRecurring(out, static_cast<uint64_t>(number)) : FormatDecimal(out, number);
  std::memcpy(out, " \t", 2);
  out += 2;
  // Width 11 pads the index as %11.1lu; width 0, used for old blocks, prints it bare.
  out += text->FormatRecurring(out, index, width);
  std::memcpy(out, " \t \t", 4);
  out += 4;
  // Only the characters actually formed are committed.
  text->Advance(static_cast<size_t>(out - start));
}

// "%.1d \t" for each field, then the time stamp's "%.1lu": the head of a spike
// or event line, formed in place. The fields (channel number, trigger counts)
// recur line after line.
void WriteEventHead(CTextWriter* text, std::initializer_list<int> fields, uint32_t timeStamp) {
  // Each field's copy of up to 24 characters and its tab, then the stamp.
  char* const start = text->RoomFor(fields.size() * 26 + 20);
  // Without room, nothing of the head is written.
  if (!start) return;
  char* out = start;
  for (const int field : fields) {
    out += field >= 0 ? text->FormatRecurring(out, static_cast<uint64_t>(field)) : FormatDecimal(out, field);
    std::memcpy(out, " \t", 2);
    out += 2;
  }
  // The time stamp is printed unsigned and without padding.
  out += FormatUnsigned(out, timeStamp);
  text->Advance(static_cast<size_t>(out - start));
}

}  // namespace

void AChannel::WriteKindWord(CTextWriter* text, const char* kindWord, const SExportOptions& options) {
  if (!options.matlabCompatibleText) text->Put(kindWord);
}

void AChannel::WriteInfoPrefix(CTextWriter* text, const SExportOptions& options) {
  // MATLAB-compatible text starts Info lines with %, MATLAB's comment marker.
  if (options.matlabCompatibleText) text->Put("%");
}

// ---- spike kinds -----------------------------------------------------------

void AChannelSpike::SendSpikeToEngine(IEngineSink* engine, const SMapWords& item, int itemLength, int unit) {
  const SMapWords block = ItemWords(item, itemLength);
  // Blocks shorter than two words hold no time stamp and are not sent.
  if (!engine || block.count < 2) return;
  const SMapWords samples = maprec::AnalogItemSamples(block);
  engine->SetData(static_cast<uint16_t>(m_nNumber), samples.bytes, samples.count, maprec::AnalogItemTimeStamp(block),
                  static_cast<uint8_t>(unit));
  m_bDataSent = true;
}

// ---- continuous ------------------------------------------------------------

AChannel* CContinAnalog::FindPartner() const {
  // Null when the channel is not interleaved or has no board.
  if (m_nInterleave == 0 || !m_pBoard) return nullptr;
  return m_pBoard->FindChannel(static_cast<int16_t>(m_uPartner));
}

void CContinAnalog::OnDataBlock(const SBlockOutputs& out, const SMapWords& item, int itemLength, int /*unit*/) {
  IEngineSink* const engine = out.engine;
  CSetWaveFileChannels* const wave = out.wave;
  CTextWriter* const text = out.text;
  const SMapWords block = ItemWords(item, itemLength);
  if (!HasTimeStampedItems()) {
    OnOldBlock(out, block);
    return;
  }
  if (block.count < 2) return;
  const SMapWords samples = maprec::AnalogItemSamples(block);
  const uint32_t timeStamp = maprec::AnalogItemTimeStamp(block);
  // The engine and the WAVE output get every block, selected or not; only the text is limited to
  // selected channels.
  if (engine) {
    engine->SetData(static_cast<uint16_t>(m_nNumber), samples.bytes, samples.count, timeStamp, 0);
    m_bDataSent = true;
  }
  if (wave) WriteWaveBlock(*wave, samples, timeStamp);
  if (!text || !m_bSelected) return;

  // The last time stamp is updated only on the text path.
  if (SRecordingContext* context = Context()) context->lastTimeStamp = timeStamp;
  if (m_nInterleave == 0) {
    WriteContinuousHead(text, m_nNumber, timeStamp, 11, ExportOptions());
    WriteSamples(text, samples);
    text->PutChar('\n');
    return;
  }
  WriteContinuousHead(text, m_nNumber, timeStamp, 11, ExportOptions());
  // Even words (0, 2, ...) go on this channel's line and odd words on the partner's line.
  WritePlainSamples(text, samples, 0, samples.count, 2);
  text->PutChar('\n');
  const AChannel* partner = FindPartner();
  if (!partner || !partner->m_bSelected) return;
  WriteContinuousHead(text, partner->m_nNumber, timeStamp, 11, ExportOptions());
  WritePlainSamples(text, samples, 1, samples.count, 2);
  text->PutChar('\n');
}

void CContinAnalog::WriteWaveBlock(CSetWaveFileChannels& wave, const SMapWords& samples, uint32_t timeStamp) {
  if (samples.count == 0) return;
  std::vector<int16_t> values(samples.count);
  // Reads the words one by one as int16 into a contiguous buffer for WriteBlock.
  for (uint32_t i = 0; i < samples.count; ++i) values[i] = samples.I16(i);
  wave.WriteBlock(m_nNumber, values.data(), static_cast<int>(values.size()), timeStamp);
}

void CContinAnalog::OnOldBlock(const SBlockOutputs& out, const SMapWords& words) {
  // Every output places the block where the text prints it: by the running
  // index, one piece or two around an erase.
  if (!out.engine && !out.wave && !(out.text && m_bSelected)) return;
  const SOldBlockPieces pieces = TakeOldBlockPieces(words.count);
  for (int i = 0; i < pieces.pieces; ++i) {
    const SMapWords samples = words.Sub(pieces.first[i], pieces.count[i]);
    if (out.engine && samples.count > 0) {
      out.engine->SetData(static_cast<uint16_t>(m_nNumber), samples.bytes, samples.count, pieces.index[i], 0);
      m_bDataSent = true;
    }
    if (out.wave) WriteWaveBlock(*out.wave, samples, pieces.index[i]);
    if (out.text && m_bSelected) {
      WriteContinuousHead(out.text, m_nNumber, pieces.index[i], 0, ExportOptions());
      // The text gets the whole item with the piece's range, so positions past the item print as "
      // 0".
      WritePlainSamples(out.text, words, pieces.first[i], pieces.first[i] + pieces.count[i], 1);
      out.text->PutChar('\n');
    }
  }
}

void CContinAnalog::WriteInfoLine(CTextWriter* text, float /*dapTime*/) const {
  if (!text || !m_bSelected) return;
  WriteInfoPrefix(text, ExportOptions());
  const int itemLength = GetItemLength();
  // Interleaved lines print m_fRate unscaled and (itemLength - 2) / 2 + 2 words, so 66 gives 34.
  // Other lines print the rate times 1000 and the full item length.
  if (m_nInterleave != 0)
    text->Printf("Info Contin \t%.1d \t%.8f  \t%d \t%s \t%0.5f \t%0.3f \n", m_nNumber, static_cast<double>(m_fRate),
                 (itemLength - 2) / 2 + 2, m_sName.c_str(), GetBitResolution(), static_cast<double>(m_fGain));
  else
    text->Printf("Info Contin \t%.1d \t%.8f  \t%d \t%s \t%0.5f \t%0.3f\n", m_nNumber,
                 static_cast<double>(m_fRate * 1000), itemLength, m_sName.c_str(), GetBitResolution(),
                 static_cast<double>(m_fGain));
}

// ---- level -----------------------------------------------------------------

void CChannelLevel::OnDataBlock(const SBlockOutputs& out, const SMapWords& item, int itemLength, int unit) {
  IEngineSink* const engine = out.engine;
  CTextWriter* const text = out.text;
  // The engine gets the spike whatever the selection or text output.
  SendSpikeToEngine(engine, item, itemLength, unit);
  const SMapWords block = ItemWords(item, itemLength);
  if (!text || !m_bSelected || block.count < 2) return;
  WriteKindWord(text, "Level \t", ExportOptions());
  WriteEventHead(text, {m_nNumber, GetPreTriggerCount(), GetPostTriggerCount(), m_nLevel},
                 maprec::AnalogItemTimeStamp(block));
  WriteSamples(text, maprec::AnalogItemSamples(block));
  // Unit 0 ends the line with " Level ", -1 adds nothing, and any other unit adds its UnitNumber.
  if (unit == 0)
    text->Put(" Level ");
  else if (unit != -1)
    text->Printf(" UnitNumber %1d", unit);
  text->Put("\n");
}

void CChannelLevel::WriteInfoLine(CTextWriter* text, float /*dapTime*/) const {
  if (!text || !m_bSelected) return;
  WriteInfoPrefix(text, ExportOptions());
  text->Printf("Info Level   \t%.1d \t%.8f  \t%d \t%s \t%0.5f \t%0.3f\n", m_nNumber, static_cast<double>(m_fRate),
               GetItemLength(), m_sName.c_str(), GetBitResolution(), static_cast<double>(m_fGain));
}

// ---- external trigger ------------------------------------------------------

void CChanAnalExtTrigger::OnDataBlock(const SBlockOutputs& out, const SMapWords& item, int itemLength, int /*unit*/) {
  IEngineSink* const engine = out.engine;
  CTextWriter* const text = out.text;
  SendSpikeToEngine(engine, item, itemLength);
  const SMapWords block = ItemWords(item, itemLength);
  if (!text || !m_bSelected || block.count < 2) return;
  WriteKindWord(text, "ExtTrg \t", ExportOptions());
  WriteEventHead(text, {m_nNumber, GetPreTriggerCount(), GetPostTriggerCount()}, maprec::AnalogItemTimeStamp(block));
  WriteSamples(text, maprec::AnalogItemSamples(block));
  text->Put("\n");
}

void CChanAnalExtTrigger::WriteInfoLine(CTextWriter* text, float /*dapTime*/) const {
  if (!text || !m_bSelected) return;
  WriteInfoPrefix(text, ExportOptions());
  text->Printf("Info ExtTrg \t%.1d \t%.8f \t%d \t%s\n", m_nNumber, static_cast<double>(m_fRate), GetItemLength(),
               m_sName.c_str());
}

// ---- window discriminator --------------------------------------------------

void CWindowDisc::WriteInfoLine(CTextWriter* text, float /*dapTime*/) const {
  if (!text || !m_bSelected) return;
  WriteInfoPrefix(text, ExportOptions());
  text->Printf("Info WinDis   \t%.1d \t%.8f  \t%d \t%s \n", m_nNumber, static_cast<double>(m_fRate), GetItemLength(),
               m_sName.c_str());
}

// This hands the spike to the engine only; the text line comes from FormatBlockLine.
void CWindowDisc::OnDataBlock(const SBlockOutputs& out, const SMapWords& item, int itemLength, int unit) {
  SendSpikeToEngine(out.engine, item, itemLength, unit);
}

void CWindowDisc::FormatBlockLine(IEngineSink* engine, CTextWriter* text, const SMapWords& item, int itemLength) {
  SendSpikeToEngine(engine, item, itemLength);
  const SMapWords block = ItemWords(item, itemLength);
  if (!text || !m_bSelected || block.count < 2) return;
  WriteKindWord(text, "WindowDisc \t", ExportOptions());
  // After the number, the trigger counts and the time stamp come window 0's Y1, Y2 and X0, then
  // window 1's Y1, Y2, flag and X0, then window 2's Y1, Y2 and flag.
  text->Printf(
      "%.1d \t%.1d \t%.1d \t%9.1lu \t%6.1d \t%6.1d \t%4.1d \t%6.1d \t%6.1d \t %2.1d\t%4.1d \t%6.1d \t%6.1d "
      "\t %2.1d\t",
      m_nNumber, GetPreTriggerCount(), GetPostTriggerCount(),
      AsULong(maprec::AnalogItemTimeStamp(block)), m_nY1[0], m_nY2[0], m_nX0[0], m_nY1[1], m_nY2[1], m_uWindowFlags[1],
      m_nX0[1], m_nY1[2], m_nY2[2], m_uWindowFlags[2]);
  WriteSamples(text, maprec::AnalogItemSamples(block));
  text->Put("\n");
}

// ---- digital ---------------------------------------------------------------

void CChanDigital::OnDataBlock(const SBlockOutputs& out, const SMapWords& item, int itemLength, int /*unit*/) {
  IEngineSink* const engine = out.engine;
  CTextWriter* const text = out.text;
  const SMapWords block = ItemWords(item, itemLength);
  // A digital item needs at least three words.
  if (block.count < 3) return;
  const maprec::SDigitalItem digital = maprec::ReadDigitalItem(block);
  if (engine) {
    // The engine gets one word, the one starting 4 bytes into the item.
    engine->SetData(static_cast<uint16_t>(m_nNumber), block.bytes + 4, 1, digital.timeStamp, 0);
    m_bDataSent = true;
  }
  if (!text || !m_bSelected) return;
  WriteKindWord(text, "Digital \t", ExportOptions());
  WriteEventHead(text, {m_nNumber, digital.value}, digital.timeStamp);
  text->PutChar('\n');
}

void CChanDigital::WriteInfoLine(CTextWriter* text, float /*dapTime*/) const {
  if (!text || !m_bSelected) return;
  WriteInfoPrefix(text, ExportOptions());
  const maprec::SMapVersion version{MapFormat(), AppVersion()};
  // The new layout prints the status as int16; older files have no status.
  if (version.NewDigitalLayout())
    text->Printf("Info Digital \t%.1d \t%.8f  \t%d \tStatus=%d \t%s\n", m_nNumber, static_cast<double>(m_fRate),
                 GetItemLength(), static_cast<int16_t>(m_uStatus), m_sName.c_str());
  else
    text->Printf(
        "Info Digital \t%.1d \t%.8f  \t%d \tStatus=(File was created in older versions. No status available) "
        "\t%s\n",
        m_nNumber, static_cast<double>(m_fRate), GetItemLength(), m_sName.c_str());
}
