// The workspace's scan of the channel definitions of map files, and the
// records it adds for the channels found.

#include <cmath>
#include <limits>

#include "engine/ChannelParams.h"
#include "platform/BoundedView.h"
#include "postprocessing/ConversionWorkspace.h"
#include "postprocessing/DefinitionRecords.h"
#include "postprocessing/IniValues.h"
#include "recording/MapRecordWalk.h"

namespace {

// The layouts of the file scanned.
using SScanState = maprec::SMapVersion;

// A rate in Hz from a map record's kHz; a damaged value that is not finite reads as 0.
float RateHz(float kHz) {
  const float hz = kHz * 1000.0f;
  return std::isfinite(hz) ? hz : 0.0f;
}

// trunc(a × b), 0 when the product does not fit an int.
int TruncatedProduct(float a, float b) {
  const double product = std::trunc(double(a) * double(b));
  if (!std::isfinite(product) || product < std::numeric_limits<int>::min() || product > std::numeric_limits<int>::max())
    return 0;
  return static_cast<int>(product);
}

// A '2' record as a channel record; false for analog modes without a header.
bool ChannelFromRecord(const le::SBoundedView& r, const SScanState& state, SConversionChannelParams& c) {
  // The channel number is a 16-bit field read as signed, as every reader of the workspace does.
  c.SetChannelId(static_cast<uint32_t>(static_cast<int32_t>(r.I16(12))));
  size_t nameAt = 0;
  if (r.I16(8) == 1) {
    const float rateKHz = r.F32(24);
    c.SetSamplingRate(RateHz(rateKHz));
    const int windows = TruncatedProduct(rateKHz, r.F32(36)) + TruncatedProduct(rateKHz, r.F32(32));
    switch (r.I16(18)) {
      case 0:
        c.SetChannelType(eChannelContinuous);
        c.SetMaxBlockSize(r.I16(28) - 2);
        nameAt = 38;
        break;
      case 1:
        c.SetChannelType(eChannelLevel);
        c.SetMaxBlockSize(windows);
        nameAt = 48;
        break;
      case 2:
        c.SetChannelType(eChannelExternalTrigger);
        c.SetMaxBlockSize(windows);
        nameAt = 42;
        break;
      case 3:
        c.SetChannelType(eChannelWindowDiscriminator);
        c.SetMaxBlockSize(windows);
        nameAt = 82;
        break;
      default:
        return false;
    }
  } else {
    c.SetChannelType(eChannelDigital);
    c.SetSamplingRate(RateHz(r.F32(18)));
    c.SetMaxBlockSize(1);
    nameAt = state.DigitalNameOffset();
  }
  const std::string name = r.Text(nameAt);
  c.SetChannelName(name);
  c.SetOutputChannelName(name);
  if (c.GetChannelType() == eChannelContinuous) c.SetSegmentedChannelName(CutName(name + "_s"));
  return true;
}

// A 'b' record as a port record.
void PortFromRecord(const le::SBoundedView& r, const SScanState& state, uint32_t code, SConversionChannelParams& c) {
  c.SetChannelType(eChannelPort);
  c.SetChannelId(code);
  c.SetMaxBlockSize(1);
  size_t nameAt = 14;
  if (state.mapFormat == 1) {
    nameAt = 12;
  } else if (state.mapFormat >= 4) {
    // Stored as it is (kHz), unlike the rates of the other kinds.
    const float rate = r.F32(12);
    c.SetSamplingRate(std::isfinite(rate) ? rate : 0.0f);
    nameAt = 18;
  }
  const std::string name = r.Text(nameAt);
  c.SetChannelName(name);
  c.SetOutputChannelName(name);
}

}  // namespace

int CConversionWorkspace::ReadChannelHeaders(const std::string& path) {
  SScanState state;
  const bool opened = ForEachDefinitionRecord(
      path, [&](EMapDefinition role, const SRecordView& view, const CMapRecordWalk& walk) {
        SConversionChannelParams c;
        state = walk.Version();
        switch (role) {
          case EMapDefinition::eChannel:
            if (state.IsCompactDigital(static_cast<char>(view.U8(2))))
              break;  // compact digital channels have no header
            if (ChannelFromRecord(view, state, c)) AddChannelHeaderFromParams(c);
            break;
          case EMapDefinition::ePort:
            PortFromRecord(view, state, static_cast<uint32_t>(walk.VisitedPortCode(view)), c);
            AddChannelHeaderFromParams(c);
            break;
          default:
            break;
        }
      });
  if (!opened) return 0;

  if (state.mapFormat < 4) {
    // Ports of older files take the rate of the first of their sixteen digital lines.
    for (SInfoChannelHeader& port : m_headers) {
      if (port.nChannelType != eChannelPort) continue;
      const int64_t first = int64_t(port.uChannelId / 10000) * 10000 + 16 * int64_t(port.uChannelId % 1000) + 1001;
      for (const SInfoChannelHeader& line : m_headers) {
        if (line.nChannelType == eChannelDigital && int64_t(line.uChannelId) >= first && int64_t(line.uChannelId) <= first + 15) {
          port.fSamplingRate = line.fSamplingRate;
          break;
        }
      }
    }
  }
  return 1;
}

void CConversionWorkspace::AddMissingChannels() {
  for (const SInfoChannelHeader& header : m_headers) {
    // Plain comparison over every record: id 0 matches id 0 here.
    bool known = false;
    for (const SConversionChannelParams& c : m_channels) known = known || c.GetChannelId() == header.uChannelId;
    if (known) continue;
    SConversionChannelParams c;
    c.SetChannelId(header.uChannelId);
    c.SetSamplingRate(header.fSamplingRate);
    c.SetChannelType(header.nChannelType);
    // A new continuous record runs on the workspace's defaults, all of them.
    if (IsContinuousType(header.nChannelType)) c.SetParams(m_defaults);
    ResetChannelParams(c);
    c.SetOutputChannelName(header.sChannelName);
    c.SetSegmentedChannelName(CutName(header.sChannelName + "_s"));
    c.SetSort(1);
    c.SetMaxBlockSize(header.nMaxBlockSize);
    c.SetChannelName(header.sChannelName);
    SetChannelParams(c, 1);
  }
}
