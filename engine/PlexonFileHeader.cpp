// Plexon (.plx) file and channel headers of the engine's Plexon output, in
// the published PLX layout (version 105).
#include <algorithm>
#include <string>
#include <vector>

#include "engine/ChannelFifo.h"
#include "engine/ChannelParams.h"
#include "engine/FifoWindow.h"
#include "engine/FileSerializable.h"
#include "engine/LoggingHandler.h"
#include "engine/OutputSlot.h"
#include "common/ReportError.h"
#include "platform/LeBytes.h"

namespace {

// Errors in this file are reported under this source name.
constexpr const char* kSource = "FileSerializable";
// Byte offsets in the file header of the spike time stamp counts, the waveform counts and the
// event counts.
constexpr size_t kTimeStampCounts = 256;
constexpr size_t kWaveformCounts = 2856;
constexpr size_t kEventCounts = 5456;
constexpr int32_t kUnitsPerChannel = 5;

// Level, window discriminator and external trigger channels become spike channels, digital and
// port channels become event channels, and continuous channels become slow channels; channels of
// any other kind are counted in none of these.
bool IsSpikeKind(int32_t type) {
  return type == eChannelLevel || type == eChannelWindowDiscriminator || type == eChannelExternalTrigger;
}
bool IsEventKind(int32_t type) { return type == eChannelDigital || type == eChannelPort; }

// A name cut to the 31 characters of a 32-byte field.
void PutName(uint8_t* base, size_t at, const std::string& name) {
  le::PutText(base, at, CFileSerializable::kPlxNameChars + 1, name);
}

struct SPlxCounts {
  int32_t spikes = 0, events = 0, slows = 0;
};

// A channel whose FIFO or parameters are missing is reported and left out of every count.
SPlxCounts CountChannels(CLoggingHandler* engine) {
  SPlxCounts counts;
  for (int32_t i = 0; i < engine->GetChannelCount(); ++i) {
    CChannelFifo* fifo = engine->GetChannelFifo(i);
    CChannelParams* p = fifo ? fifo->GetChannelParams() : nullptr;
    if (!p) {
      ReportError("Null Pointer", 1000, __LINE__, kSource);
      continue;
    }
    if (IsSpikeKind(p->GetType())) ++counts.spikes;
    if (IsEventKind(p->GetType())) ++counts.events;
    if (p->GetType() == eChannelContinuous) ++counts.slows;
  }
  return counts;
}

}  // namespace

// Zeroes the whole header, then fills the fixed fields, the A/D rate, the channel counts, and the
// date and time. Only a closing header also gets the per-channel counts, the waveform sizes and
// the duration.
void CFileSerializable::BuildPlxFileHeader(CLoggingHandler* engine, uint8_t* header, const SHeaderDate* date,
                                           SHeaderTime time, bool closing, uint32_t startTimeStamp,
                                           uint32_t endTimeStamp) {
  std::fill(header, header + kPlxFileHeaderBytes, 0);
  const SPlxCounts counts = CountChannels(engine);
  // The A/D frequency is the reference sampling rate truncated to an integer, as WritePlxHeader
  // also uses it.
  const int32_t adFrequency = TruncateToI32(engine->GetReferenceSamplingRate());
  le::PutU32(header, 0, 0x58454C50u);
  le::PutI32(header, 4, 105);
  le::PutText(header, 8, 128, "Corvent Eng. - Ostra");
  le::PutI32(header, 136, adFrequency);
  le::PutI32(header, 140, counts.spikes);
  le::PutI32(header, 144, counts.events);
  le::PutI32(header, 148, counts.slows);
  // Without a date the date fields stay zero; the time is always written.
  if (date) {
    le::PutI32(header, 160, date->m_wYear);
    le::PutI32(header, 164, date->m_bMonth);
    le::PutI32(header, 168, date->m_bDay);
  }
  le::PutI32(header, 172, time.m_bHour);
  le::PutI32(header, 176, time.m_bMinute);
  le::PutI32(header, 180, time.m_bSecond);
  le::PutU16(header, 208, 1);
  // The header written when a file opens stops here, leaving counts and duration zero for
  // UpdatePlxFile to fill in.
  if (!closing) return;

  // Waveform length and pre-samples are the largest values found over all spike channels.
  int32_t pointsPerWave = 0;
  int32_t pointsBefore = 0;
  for (int32_t i = 0; i < engine->GetChannelCount(); ++i) {
    CChannelFifo* fifo = engine->GetChannelFifo(i);
    CChannelParams* p = fifo ? fifo->GetChannelParams() : nullptr;
    if (!p) continue;
    const int32_t number = p->GetPlexonID();
    if (IsSpikeKind(p->GetType())) {
      pointsPerWave = std::max<int32_t>(pointsPerWave, static_cast<int32_t>(p->GetBlockSize()));
      pointsBefore = std::max<int32_t>(pointsBefore, static_cast<uint16_t>(p->GetPreSamples()));
      // Channels beyond the fixed count table keep no count.
      if (number >= 1 && number <= kPlxMaxSpikeRows) {
        // Each spike channel owns a row of kUnitsPerChannel i32 cells, and its count goes into the
        // row's first cell. For channel 2 that is offset 256 + 1*5*4 = 276, and 2876 in the
        // waveform table.
        const size_t cell = static_cast<size_t>(number - 1) * kUnitsPerChannel * 4;
        le::PutI32(header, kTimeStampCounts + cell, fifo->GetBlocksCount());
        le::PutI32(header, kWaveformCounts + cell, fifo->GetBlocksCount());
      }
    } else if (IsEventKind(p->GetType())) {
      // Event numbers outside 0 to kPlxMaxEventNumbers-1 keep no count.
      if (number >= 0 && number < kPlxMaxEventNumbers)
        le::PutI32(header, kEventCounts + 4 * static_cast<size_t>(number), fifo->GetBlocksCount());
    }
  }
  le::PutI32(header, 152, pointsPerWave);
  le::PutI32(header, 156, pointsBefore);
  header[200] = 1;
  header[201] = 0;
  header[202] = 14;
  header[203] = 14;
  le::PutU16(header, 204, 5000);
  le::PutU16(header, 206, 5000);
  // The stamp span is scaled by the reference-to-max rate ratio and rounded. For example,
  // reference 40000, max 20000 and a span of 1000 give 2*1000 + 0.5, truncated to 2000. A max rate
  // of 0 gives 0.
  const double maxRate = engine->GetMaxSamplingRate();
  const double ratio = maxRate > 0.0 ? engine->GetReferenceSamplingRate() / maxRate : 0.0;
  le::PutF64(header, 192, static_cast<double>(TruncateToU32(ratio * (endTimeStamp - startTimeStamp) + 0.5)));
}

// Numbers each channel for the PLX file, stores a time factor on its FIFO and builds all headers
// in one buffer written with a single Write. Returns 1 on success. Returns 0 without engine, slot
// or handler, or on a failed write, whose status is kept in m_WriteFailure unless an earlier
// failure is already there.
int CFileSerializable::WritePlxHeader(CLoggingHandler* engine, SOutputSlot* slot, uint32_t* /*fileOffset*/,
                                      CHashTable* /*values*/, double /*startTime*/, double /*endTime*/,
                                      SHeaderDate* date, SHeaderTime time) {
  if (!engine || !slot || !slot->m_pFileHandler) return 0;
  const double ad = static_cast<double>(TruncateToI32(engine->GetReferenceSamplingRate()));
  std::vector<uint8_t> spikeHeaders;
  std::vector<uint8_t> eventHeaders;
  std::vector<uint8_t> slowHeaders;
  std::vector<std::pair<size_t, int32_t>> slowSources;  // header offset, source channel id
  int32_t spikeNumber = 0, eventNumber = 0, slowNumber = 0;

  for (int32_t i = 0; i < engine->GetChannelCount(); ++i) {
    CChannelFifo* fifo = engine->GetChannelFifo(i);
    CChannelParams* p = fifo ? fifo->GetChannelParams() : nullptr;
    if (!p) {
      ReportError("Null Pointer", 1000, __LINE__, kSource);
      continue;
    }
    const double rate = p->GetSamplingRate();
    const std::string name = p->GetName();
    if (IsSpikeKind(p->GetType())) {
      // Spike and event channels are numbered from 1 in channel order, each kind separately; the
      // number goes into the parameters and the header.
      const int32_t k = ++spikeNumber;
      p->SetPlexonID(k);
      const int32_t wfRate = TruncateToI32(rate / 10.0);
      const double tenW = 10.0 * wfRate;
      // Both branches equal ad/rate up to floating-point rounding. The split form goes through the
      // rate truncated to tens of hertz; below 10 Hz wfRate is 0 and ad/rate is used directly.
      fifo->SetPlexonTimeFactor(wfRate > 0 ? (ad / tenW) * (tenW / rate) : ad / rate);
      const size_t at = spikeHeaders.size();
      spikeHeaders.resize(at + kPlxSpikeHeaderBytes, 0);
      uint8_t* h = spikeHeaders.data() + at;
      PutName(h, 0, name);
      PutName(h, 32, name);
      le::PutI32(h, 64, k);
      le::PutI32(h, 68, wfRate);
      le::PutI32(h, 72, k);
      le::PutI32(h, 80, 1);
      le::PutI32(h, 92, 1);
      le::PutI32(h, 96, 1);
    } else if (IsEventKind(p->GetType())) {
      const int32_t e = ++eventNumber;
      p->SetPlexonID(e);
      fifo->SetPlexonTimeFactor(ad / rate);
      const size_t at = eventHeaders.size();
      eventHeaders.resize(at + kPlxChannelHeaderBytes, 0);
      PutName(eventHeaders.data() + at, 0, name);
      le::PutI32(eventHeaders.data() + at, 32, e);
    } else if (p->GetType() == eChannelContinuous) {
      // Slow channels are numbered from 0, unlike spike and event channels.
      const int32_t s = slowNumber++;
      p->SetPlexonID(s);
      const int32_t f = TruncateToI32(rate);
      fifo->SetPlexonTimeFactor(f > 0 ? (ad / f) * (f / rate) : ad / rate);
      const size_t at = slowHeaders.size();
      slowHeaders.resize(at + kPlxChannelHeaderBytes, 0);
      uint8_t* h = slowHeaders.data() + at;
      PutName(h, 0, name);
      le::PutI32(h, 32, s);
      le::PutI32(h, 36, f);
      le::PutI32(h, 40, 1);
      le::PutI32(h, 44, 1);
      le::PutI32(h, 48, 1);
      // The source's spike number is filled in only after the loop, because the source channel may
      // come later in channel order and not yet have its Plexon ID.
      slowSources.emplace_back(at, p->GetSourceChannelId());
    }
  }
  for (const auto& [at, source] : slowSources) {
    int32_t spikeChannel = 0;
    // Source 0, or a source that cannot be found, leaves 0 in the field.
    if (source != 0) {
      CChannelFifo* fifo = engine->FindChannelFifo(static_cast<uint16_t>(source));
      CChannelParams* p = fifo ? fifo->GetChannelParams() : nullptr;
      if (p) spikeChannel = p->GetPlexonID();
    }
    le::PutI32(slowHeaders.data() + at, 52, spikeChannel);
  }

  // File layout: the opening file header, then every spike header, every event header and every
  // slow header, each group in channel order.
  std::vector<uint8_t> file(kPlxFileHeaderBytes, 0);
  BuildPlxFileHeader(engine, file.data(), date, time, false, 0, 0);
  file.insert(file.end(), spikeHeaders.begin(), spikeHeaders.end());
  file.insert(file.end(), eventHeaders.begin(), eventHeaders.end());
  file.insert(file.end(), slowHeaders.begin(), slowHeaders.end());
  const SStatus status = slot->m_pFileHandler->Write(file.data(), static_cast<uint32_t>(file.size()));
  if (!status.IsOK()) {
    if (m_WriteFailure.IsOK()) m_WriteFailure = status;
    return 0;
  }
  return 1;
}

// Rewrites the file header at offset 0 with the closing counts and duration. The write is tried
// even after a failed seek, and the seek's failure then takes precedence over the write's status.
SStatus CFileSerializable::UpdatePlxFile(CLoggingHandler* engine, SOutputSlot& slot, uint32_t startTimeStamp,
                                         uint32_t endTimeStamp, SHeaderDate* date, SHeaderTime time) {
  std::vector<uint8_t> header(kPlxFileHeaderBytes, 0);
  BuildPlxFileHeader(engine, header.data(), date, time, true, startTimeStamp, endTimeStamp);
  SStatus result = slot.m_pFileHandler->Seek(0, 0);
  const SStatus written = slot.m_pFileHandler->Write(header.data(), kPlxFileHeaderBytes);
  if (result.IsOK()) result = written;
  return result;
}
