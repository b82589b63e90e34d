/*
 * Reads the definition records at the start of a map file into a CSorvaleObject. It takes the
 * header's times, map format and application version, and one converter channel per channel or
 * port record. CBatchModeObject owns a list of such files with an output folder and a current
 * index, and AddFile keeps a file only when its records were read. Both CopyFrom methods append
 * deep copies of the other object's list to their own.
 */
#include "dialogs/BatchModeObject.h"

#include <cmath>
#include <unistd.h>

#include "platform/BoundedView.h"
#include "platform/FileChecks.h"
#include "platform/ShellServices.h"
#include "recording/MapRecordWalk.h"

namespace {

// Rate in kHz times each span in ms, each truncated toward zero, then summed and wrapped into 16
// bits; a non-finite sum gives 0. Example: 40 kHz with 0.4 ms before and 1.2 ms after gives 16 +
// 48 = 64, and a sum of 70000 gives 4464.
uint16_t WindowSamples(float rateKHz, float preMs, float postMs) {
  const double post = std::trunc(static_cast<double>(rateKHz) * postMs);
  const double pre = std::trunc(static_cast<double>(rateKHz) * preMs);
  const double sum = post + pre;
  if (!std::isfinite(sum)) return 0;
  return static_cast<uint16_t>(static_cast<int64_t>(std::fmod(sum, 65536.0)));
}

std::unique_ptr<SConverterChannel> ChannelOfRecord(const le::SBoundedView& r, const maprec::SMapVersion& layouts) {
  auto channel = std::make_unique<SConverterChannel>();
  channel->channelNumber = r.U16(12);
  // A value of 1 at position 8 marks a converter record, whose subtype at 18 picks the channel
  // type and where its name and window values lie; any other record is read as a digital input.
  if (r.I16(8) == 1) {
    channel->samplingRate = r.F32(24);
    switch (r.I16(18)) {
      case 0:
        channel->type = eConverterContinuous;
        // The count at 28 less 2, wrapped into 16 bits (0 gives 65534).
        channel->sampleCount = static_cast<uint16_t>(r.U16(28) - 2);
        channel->name = r.Text(38);
        break;
      case 1:
        channel->type = eConverterLevel;
        channel->sampleCount = WindowSamples(channel->samplingRate, r.F32(32), r.F32(36));
        channel->name = r.Text(48);
        break;
      case 2:
        channel->type = eConverterExtTrigger;
        channel->sampleCount = WindowSamples(channel->samplingRate, r.F32(32), r.F32(36));
        channel->name = r.Text(42);
        break;
      case 3:
        channel->type = eConverterWinDisc;
        channel->sampleCount = WindowSamples(channel->samplingRate, r.F32(32), r.F32(36));
        channel->name = r.Text(82);
        break;
      // An unknown subtype gives null, and the caller then adds no channel.
      default:
        return nullptr;
    }
    return channel;
  }
  channel->type = eConverterDigital;
  channel->samplingRate = r.F32(18);
  channel->sampleCount = 1;
  // The name's position differs between map versions, so the layouts supply it.
  channel->name = r.Text(layouts.DigitalNameOffset());
  return channel;
}

// A compact digital channel is a digital input, as the reader reads it.
std::unique_ptr<SConverterChannel> CompactDigitalOfRecord(const le::SBoundedView& r) {
  auto channel = std::make_unique<SConverterChannel>();
  channel->type = eConverterDigital;
  channel->channelNumber = r.U16(8);
  channel->samplingRate = r.F32(10);
  channel->sampleCount = 1;
  channel->name = r.Text(14);
  return channel;
}

// code: the one the reader gives the port (CMapRecordWalk::VisitedPortCode).
std::unique_ptr<SConverterChannel> PortOfRecord(const le::SBoundedView& r, int mapFormat, int32_t code) {
  auto port = std::make_unique<SConverterChannel>();
  port->type = eConverterPort;
  port->sampleCount = 1;
  port->channelNumber = static_cast<uint16_t>(code);
  // The name's position moves with the map format. Only format 4 and later carry a rate; older
  // formats leave it 0 for ReadMapHeaderRecords to fill in.
  if (mapFormat <= 1) {
    port->name = r.Text(12);
  } else if (mapFormat <= 3) {
    port->name = r.Text(14);
  } else {
    port->samplingRate = r.F32(12);
    port->name = r.Text(18);
  }
  return port;
}

}  // namespace

SConverterChannel* CSorvaleObject::GetChannel(int i) const {
  return i >= 0 && i < GetChannelCount() ? m_aChannels[static_cast<size_t>(i)].get() : nullptr;
}

int CSorvaleObject::AddChannel(std::unique_ptr<SConverterChannel> channel) {
  m_aChannels.push_back(std::move(channel));
  return GetChannelCount() - 1;
}

void CSorvaleObject::CopyFrom(const CSorvaleObject& other) {
  m_nChecked = other.m_nChecked;
  m_dStartTime = other.m_dStartTime;
  m_dEndTime = other.m_dEndTime;
  m_sPath = other.m_sPath;
  m_uFormatBits = other.m_uFormatBits;
  m_nMapFormat = other.m_nMapFormat;
  // Channels are deep-copied and appended after any this object already holds.
  for (const auto& channel : other.m_aChannels) AddChannel(std::make_unique<SConverterChannel>(*channel));
}

int CSorvaleObject::ReadMapHeaderRecords(const std::string& path, std::string* problem) {
  m_sPath = path;
  // Only a regular file is read: the open of a FIFO would wait for a writer.
  std::string why;
  int64_t size = 0;
  // The descriptor serves only for the check and is closed at once; the walk opens the file
  // itself.
  const int fd = OpenRegularFileForReading(path, why, size);
  if (fd < 0) {
    if (problem) *problem = why;
    return 0;
  }
  ::close(fd);
  // Format 1 holds until a header record says otherwise, so a port visited before the header is
  // read as format 1.
  m_nMapFormat = 1;
  // The definitions as the reader reads them; damage ends them with what was
  // read. A file that is no map file (empty, no header pass), which no
  // conversion could open, is refused now rather than at the run.
  CMapRecordWalk walk;
  if (!walk.Open(path, ShowOnShell)) {
    if (problem) *problem = size == 0 ? "the file is empty" : "it cannot be read";
    return 0;
  }
  {
    const bool read = walk.ReadDefinitions([&](EMapDefinition role, const SRecordView& view) {
      switch (role) {
        case EMapDefinition::eHeader:
          // A header of length 40 is format 1, and one of length 60 carries its format at position
          // 40. A header of any other length keeps the format so far but still gives the times.
          if (view.length == 40) {
            m_nMapFormat = 1;
            m_nAppVersion = view.I16(8);
          } else if (view.length == 60) {
            m_nMapFormat = view.U8(40);
            m_nAppVersion = view.I16(8);
          }
          m_dStartTime = view.F64(20);
          m_dEndTime = view.F64(28);
          break;
        case EMapDefinition::eChannel:
          if (walk.Version().IsCompactDigital(view.Type())) {
            AddChannel(CompactDigitalOfRecord(view));
          } else if (auto channel = ChannelOfRecord(view, walk.Version())) {
            AddChannel(std::move(channel));
          }
          break;
        case EMapDefinition::ePort:
          AddChannel(PortOfRecord(view, m_nMapFormat, walk.VisitedPortCode(view)));
          break;
        default:
          break;
      }
    });
    // Channels added before the damage stay in this object, and AddFile then discards it.
    if (!read) {
      if (problem) *problem = walk.Error();
      return 0;
    }
  }
  // Ports of old files run at the rate of their first digital line.
  if (m_nMapFormat < 4) {
    for (const auto& port : m_aChannels) {
      if (port->type != eConverterPort) continue;
      const int code = port->channelNumber;
      // Example: code 20003 gives 20000 + 1000 + 48 + 1 = 21049, so digital channels 21049 to
      // 21064 are searched. The first one found in list order gives the rate, and a port with none
      // keeps rate 0.
      const int first = (code / 10000) * 10000 + 1000 + 16 * (code % 1000) + 1;
      for (const auto& line : m_aChannels) {
        if (line->type == eConverterDigital && line->channelNumber >= first && line->channelNumber <= first + 15) {
          port->samplingRate = line->samplingRate;
          break;
        }
      }
    }
  }
  return 1;
}

CSorvaleObject* CBatchModeObject::GetAt(int i) const {
  return i >= 0 && i < GetCount() ? m_aEntries[static_cast<size_t>(i)].get() : nullptr;
}

int CBatchModeObject::Add(std::unique_ptr<CSorvaleObject> entry) {
  m_aEntries.push_back(std::move(entry));
  return GetCount() - 1;
}

CSorvaleObject* CBatchModeObject::AddFile(const std::string& path, std::string* problem) {
  auto entry = std::make_unique<CSorvaleObject>();
  // On failure the entry is destroyed and problem holds the reason; on success the returned
  // pointer is owned by the batch.
  if (!entry->ReadMapHeaderRecords(path, problem)) return nullptr;
  return GetAt(Add(std::move(entry)));
}

void CBatchModeObject::RemoveAt(int i) {
  if (i >= 0 && i < GetCount()) m_aEntries.erase(m_aEntries.begin() + i);
}

void CBatchModeObject::CopyFrom(const CBatchModeObject& other) {
  m_sOutputFolder = other.m_sOutputFolder;
  // Entries are deep-copied and appended to those already held, and the current index is copied as
  // it is.
  m_nCurrentIndex = other.m_nCurrentIndex;
  for (const auto& entry : other.m_aEntries) {
    auto copy = std::make_unique<CSorvaleObject>();
    copy->CopyFrom(*entry);
    Add(std::move(copy));
  }
}
