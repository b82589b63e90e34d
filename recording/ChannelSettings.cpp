// The channels' sections of a model settings file ("CHANNEL <number>").
// Besides the keys each kind has always kept, the keys "ItemLength", "Gain",
// "Pair", "WindowFlags" and "Status" keep what a definition record holds and
// those keys leave out, so that a saved model loads back whole.
#include "recording/Board.h"
#include "recording/ChanAnalExtTrigger.h"
#include "recording/ChanDigital.h"
#include "recording/ChannelLevel.h"
#include "recording/ContinAnalog.h"
#include "recording/ModelSettings.h"
#include "recording/WindowDisc.h"

namespace {

using S = CModelSettings;

// The section is "CHANNEL" plus the channel number. The write path renumbers the channel before
// asking for it.
std::string Section(const AChannel& channel) { return SettingsSection("CHANNEL", channel.m_nNumber); }

// Gives 0 for a channel without a board.
int BoardNumberOf(const AChannel& channel) { return channel.GetBoard() ? channel.GetBoard()->m_nBoardNumber : 0; }

// Chooses the digital key layout from the map format and the application version.
bool NewDigitalLayout(const AChannel& channel) {
  return maprec::SMapVersion{channel.MapFormat(), channel.AppVersion()}.NewDigitalLayout();
}

// The pre and post windows, item length, level and level mode of "Level" and
// "Discriminator".
void ReadLevelKey(CModelSettings& in, const std::string& section, const char* key, AChannelSpike& c, int16_t& level,
                  int& levelMode) {
  // Each value's default is its current one, so a missing key leaves the channel unchanged.
  const std::vector<double> v = in.Numbers(
      section, key, 5, {c.m_fPreWindow, c.m_fPostWindow, double(c.m_uItemLength), double(level), double(levelMode)});
  c.m_fPreWindow = static_cast<float>(v[0]);
  c.m_fPostWindow = static_cast<float>(v[1]);
  c.m_uItemLength = static_cast<uint16_t>(WholeOf(v[2]));
  level = static_cast<int16_t>(WholeOf(v[3]));
  levelMode = static_cast<int>(WholeOf(v[4]));
}

// Writes the same five values in the order ReadLevelKey reads them.
std::string LevelKey(const AChannelSpike& c, int16_t level, int levelMode) {
  return S::Float(c.m_fPreWindow, 3) + "  " + S::Float(c.m_fPostWindow, 3) + "  " +
         S::Format("%d  %d  %d", c.m_uItemLength, level, levelMode);
}

}  // namespace

void AChannel::WriteSettings(CModelSettings& /*out*/) {
  // Channel numbers follow the (renumbered) board.
  m_nNumber = static_cast<int16_t>(BoardNumberOf(*this) * 10000 + m_nNumber % 10000);
}

void AChanAnalog::ReadSettings(CModelSettings& in) {
  const std::string s = Section(*this);
  // The default name comes from board and number: board 1 and number 10007 give "1-AI007".
  m_sName = in.Text(s, "Name", S::Format("%d-AI%.3d", BoardNumberOf(*this), m_nNumber % 1000));
  // The export rate is reset to the rate just read.
  m_fRate = m_fExportRate = static_cast<float>(in.Number(s, "SampleRate", m_fRate));
  // The negated test also catches a NaN rate.
  if (!(m_fRate >= 0.0f)) in.Fail("[" + s + "] SampleRate is negative");
  m_fAmplitude = static_cast<float>(in.Number(s, "Amplitude", m_fAmplitude));
  // An amplitude of 0 is read back as 1.
  if (m_fAmplitude == 0.0f) m_fAmplitude = 1.0f;
  m_nAutoScale = in.Int(s, "AutoScale", m_nAutoScale);
  m_nSpikeColor = in.Int(s, "SpikeColor", m_nSpikeColor);
  m_fGain = static_cast<float>(in.Number(s, "Gain", m_fGain));
}

void AChanAnalog::WriteSettings(CModelSettings& out) {
  AChannel::WriteSettings(out);
  const std::string s = Section(*this);
  out.Put(s, "Name", m_sName);
  out.Put(s, "SampleRate", S::Float(m_fRate, 8));
  out.Put(s, "Amplitude", S::Float(m_fAmplitude, 3));
  out.Put(s, "AutoScale", S::Format("%d", m_nAutoScale));
  out.Put(s, "SpikeColor", S::Format("%d", m_nSpikeColor));
  out.Put(s, "Gain", S::Float(m_fGain, 3));
}

void CContinAnalog::ReadSettings(CModelSettings& in) {
  AChanAnalog::ReadSettings(in);
  const std::string s = Section(*this);
  m_fSegmentMs = static_cast<float>(in.Number(s, "Cont", m_fSegmentMs));
  m_uItemLength = static_cast<uint16_t>(in.Int(s, "ItemLength", m_uItemLength, 0, 65535));
  // Pair holds pairing, interleave and partner in that order, as WriteSettings writes them.
  const std::vector<double> pair =
      in.Numbers(s, "Pair", 3, {double(m_uPairing), double(m_nInterleave), double(m_uPartner)});
  m_uPairing = static_cast<uint16_t>(WholeOf(pair[0]));
  m_nInterleave = static_cast<int>(WholeOf(pair[1]));
  m_uPartner = static_cast<uint16_t>(WholeOf(pair[2]));
}

void CContinAnalog::WriteSettings(CModelSettings& out) {
  AChanAnalog::WriteSettings(out);
  const std::string s = Section(*this);
  // Mode is 0 here, 1 for level, 2 for external trigger and 3 for window discriminator; digital
  // channels also write 1.
  out.Put(s, "Mode", "0");
  out.Put(s, "Cont", S::Float(m_fSegmentMs, 3));
  out.Put(s, "ItemLength", S::Format("%d", m_uItemLength));
  const uint16_t partner =
      m_uPartner == 0xFFFF ? 0xFFFF : static_cast<uint16_t>((m_nNumber / 10000) * 10000 + m_uPartner % 10000);
  out.Put(s, "Pair", S::Format("%d %d %d", m_uPairing, m_nInterleave, partner));
}

void CChannelLevel::ReadSettings(CModelSettings& in) {
  AChanAnalog::ReadSettings(in);
  const std::string s = Section(*this);
  ReadLevelKey(in, s, "Level", *this, m_nLevel, m_nLevelMode);
  m_bRms = in.Text(s, "RMS", "NO") == "YES" ? 1 : 0;
  ComputeBoardSamples();
}

void CChannelLevel::WriteSettings(CModelSettings& out) {
  AChanAnalog::WriteSettings(out);
  const std::string s = Section(*this);
  out.Put(s, "Mode", "1");
  out.Put(s, "Level", LevelKey(*this, m_nLevel, m_nLevelMode));
  out.Put(s, "RMS", m_bRms ? "YES" : "NO");
}

void CChanAnalExtTrigger::ReadSettings(CModelSettings& in) {
  AChanAnalog::ReadSettings(in);
  const std::string s = Section(*this);
  const int id = m_pTrigger ? m_pTrigger->m_nId : 0;
  const std::vector<double> v =
      in.Numbers(s, "ExtTrig", 4, {double(id), m_fPreWindow, m_fPostWindow, double(m_uItemLength)});
  // The trigger is looked up by id on the board; without a board it becomes null.
  m_pTrigger = m_pBoard ? m_pBoard->FindTriggerById(static_cast<int16_t>(WholeOf(v[0]))) : nullptr;
  m_fPreWindow = static_cast<float>(v[1]);
  m_fPostWindow = static_cast<float>(v[2]);
  m_uItemLength = static_cast<uint16_t>(WholeOf(v[3]));
  ComputeBoardSamples();
}

void CChanAnalExtTrigger::WriteSettings(CModelSettings& out) {
  AChanAnalog::WriteSettings(out);
  const std::string s = Section(*this);
  out.Put(s, "Mode", "2");
  // The fifth number has no meaning; it is written as 0.
  out.Put(s, "ExtTrig",
          S::Format("%d ", m_pTrigger ? m_pTrigger->m_nId : 0) + S::Float(m_fPreWindow, 3) + "  " +
              S::Float(m_fPostWindow, 3) + S::Format("  %d  0", m_uItemLength));
}

void CWindowDisc::ReadSettings(CModelSettings& in) {
  AChanAnalog::ReadSettings(in);
  const std::string s = Section(*this);
  ReadLevelKey(in, s, "Discriminator", *this, m_nLevel, m_nLevelMode);
  const std::vector<double> x0 = in.Numbers(s, "X0", 2, {double(m_nX0[0]), double(m_nX0[1])});
  const std::vector<double> y1 = in.Numbers(s, "Y1", 3, {double(m_nY1[0]), double(m_nY1[1]), double(m_nY1[2])});
  const std::vector<double> y2 = in.Numbers(s, "Y2", 3, {double(m_nY2[0]), double(m_nY2[1]), double(m_nY2[2])});
  const std::vector<double> flags = in.Numbers(
      s, "WindowFlags", 3, {double(m_uWindowFlags[0]), double(m_uWindowFlags[1]), double(m_uWindowFlags[2])});
  // Values are read as doubles and narrowed to each field's type.
  for (size_t i = 0; i < 2; ++i) m_nX0[i] = static_cast<int32_t>(WholeOf(x0[i]));
  for (size_t i = 0; i < 3; ++i) {
    m_nY1[i] = static_cast<int32_t>(WholeOf(y1[i]));
    m_nY2[i] = static_cast<int32_t>(WholeOf(y2[i]));
    m_uWindowFlags[i] = static_cast<uint16_t>(WholeOf(flags[i]));
  }
  m_bRms = in.Text(s, "RMS", "NO") == "YES" ? 1 : 0;
  ComputeBoardSamples();
}

void CWindowDisc::WriteSettings(CModelSettings& out) {
  AChanAnalog::WriteSettings(out);
  const std::string s = Section(*this);
  out.Put(s, "Mode", "3");
  out.Put(s, "Discriminator", LevelKey(*this, m_nLevel, m_nLevelMode));
  out.Put(s, "X0", S::Format("%d %d", m_nX0[0], m_nX0[1]));
  out.Put(s, "Y1", S::Format("%d %d %d", m_nY1[0], m_nY1[1], m_nY1[2]));
  out.Put(s, "Y2", S::Format("%d %d %d", m_nY2[0], m_nY2[1], m_nY2[2]));
  out.Put(s, "WindowFlags", S::Format("%d %d %d", m_uWindowFlags[0], m_uWindowFlags[1], m_uWindowFlags[2]));
  out.Put(s, "RMS", m_bRms ? "YES" : "NO");
}

void CChanDigital::ReadSettings(CModelSettings& in) {
  const std::string s = Section(*this);
  // The default name for board 1 and number 10007 is "1-DI007".
  m_sName = in.Text(s, "Name", S::Format("%d-DI%.3d", BoardNumberOf(*this), m_nNumber % 1000));
  m_fRate = m_fExportRate = static_cast<float>(in.Number(s, "SampleRate", m_fRate));
  if (!(m_fRate >= 0.0f)) in.Fail("[" + s + "] SampleRate is negative");
  // The new layout has separate SaveTrigger and Duration keys. The old layout packs duration and
  // save trigger into "Digital Input". In both, the defaults are the fixed 0 and 1000, not the
  // current values.
  if (NewDigitalLayout(*this)) {
    m_nSaveTrigger = in.Int(s, "SaveTrigger", 0);
    m_fDuration = static_cast<float>(in.Number(s, "Duration", 1000.0));
  } else {
    const std::vector<double> v = in.Numbers(s, "Digital Input", 2, {1000.0, 0.0});
    m_fDuration = static_cast<float>(v[0]);
    m_nSaveTrigger = static_cast<int>(WholeOf(v[1]));
  }
  m_nSpikeColor = in.Int(s, "SpikeColor", m_nSpikeColor);
  m_uStatus = static_cast<uint16_t>(in.Int(s, "Status", m_uStatus, 0, 65535));
}

void CChanDigital::WriteSettings(CModelSettings& out) {
  // Digital channels call AChannel's renumbering directly, not through AChanAnalog.
  AChannel::WriteSettings(out);
  const std::string s = Section(*this);
  out.Put(s, "Name", m_sName);
  out.Put(s, "Mode", "1");
  if (NewDigitalLayout(*this)) {
    out.Put(s, "SaveTrigger", S::Format("%d", m_nSaveTrigger));
    out.Put(s, "Duration", S::Float(m_fDuration, 3));
  } else {
    // The old layout writes duration first and save trigger second, the order ReadSettings
    // expects.
    out.Put(s, "Digital Input", S::Float(m_fDuration, 3) + S::Format(" %d", m_nSaveTrigger));
  }
  out.Put(s, "SampleRate", S::Float(m_fRate, 8));
  out.Put(s, "SpikeColor", S::Format("%d", m_nSpikeColor));
  out.Put(s, "Status", S::Format("%d", m_uStatus));
}
