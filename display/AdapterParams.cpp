/*
 * Saves the display adapter parameter chain to a CXmlStore, loads it back and copies it between
 * objects. Each Save writes its base class's fields first and then its own, under keys built from
 * the path prefix. Each Load reads the same keys in the same way, passing the field's current
 * value as the fallback. Spike fields sit under group subpaths (Amplitude, Duration, Channel,
 * Buffer, Level) built by Key, while segmented fields sit directly under the prefix. The Copy
 * functions move every field except type, so the destination keeps its own type code.
 */
#include "display/AdapterParams.h"

#include "display/XmlStore.h"

namespace {

// Nests the group and then the field under the prefix: prefix "P" with "Amplitude" and "Caption"
// gives Path(Path("P", "Amplitude"), "Caption").
std::string Key(const std::string& prefix, const char* group, const char* field) {
  return CXmlStore::Path(CXmlStore::Path(prefix, group), field);
}

}  // namespace

// Only ID is stored, never type, so a loaded object keeps the type code its constructor set.
void CAdapterParams::Save(const std::string& p, CXmlStore& store) const { store.SetInt(CXmlStore::Path(p, "ID"), ID); }

void CAdapterParams::Load(const std::string& p, CXmlStore& store) {
  ID = static_cast<int>(store.GetInt(CXmlStore::Path(p, "ID"), ID));
}

// Base fields come first; Load below must read ServerID and Position under the same keys.
void CAdapterDisplayParams::Save(const std::string& p, CXmlStore& store) const {
  CAdapterParams::Save(p, store);
  store.SetInt(CXmlStore::Path(p, "ServerID"), ServerID);
  store.SetRect(CXmlStore::Path(p, "Position"), Position);
}

void CAdapterDisplayParams::Load(const std::string& p, CXmlStore& store) {
  CAdapterParams::Load(p, store);
  ServerID = static_cast<int>(store.GetInt(CXmlStore::Path(p, "ServerID"), ServerID));
  Position = store.GetRect(CXmlStore::Path(p, "Position"), Position);
}

// The key names do not all follow the field names: DurationMinTime and DurationMaxTime go under
// "Pre" and "Post", and Gain goes under the Amplitude group although it is written after the Level
// fields. Load uses the same keys.
void CAdapterDisplaySpikeParams::Save(const std::string& p, CXmlStore& s) const {
  CAdapterDisplayParams::Save(p, s);
  s.SetString(Key(p, "Amplitude", "Caption"), AmplitudeCaption);
  s.SetDouble(Key(p, "Amplitude", "MinDisplay"), AmplitudeMinDisplay);
  s.SetDouble(Key(p, "Amplitude", "MaxDisplay"), AmplitudeMaxDisplay);
  s.SetDouble(Key(p, "Amplitude", "MinValue"), AmplitudeMinValue);
  s.SetDouble(Key(p, "Amplitude", "MaxValue"), AmplitudeMaxValue);
  s.SetInt(Key(p, "Amplitude", "MinAD"), AmplitudeMinAD);
  s.SetInt(Key(p, "Amplitude", "MaxAD"), AmplitudeMaxAD);
  // The uint8_t flags are stored as bools, so any nonzero value is saved as true.
  s.SetBool(Key(p, "Amplitude", "Scale"), AmplitudeScale != 0);
  s.SetBool(Key(p, "Amplitude", "Text"), AmplitudeText != 0);
  s.SetString(Key(p, "Duration", "Caption"), DurationCaption);
  s.SetDouble(Key(p, "Duration", "Pre"), DurationMinTime);
  s.SetDouble(Key(p, "Duration", "Post"), DurationMaxTime);
  s.SetBool(Key(p, "Duration", "Scale"), DurationScale != 0);
  s.SetBool(Key(p, "Duration", "Text"), DurationText != 0);
  s.SetInt(Key(p, "Channel", "ID"), ChannelID);
  s.SetString(Key(p, "Channel", "Name"), ChannelName);
  s.SetDouble(Key(p, "Channel", "Samplingrate"), Samplingrate);
  s.SetInt(Key(p, "Buffer", "MaxBlocksToHandle"), MaxBlocksToHandle);
  s.SetInt(Key(p, "Buffer", "MaxSamplesInBlock"), MaxSamplesInBlock);
  s.SetBool(Key(p, "Level", "ShowLine"), ShowLevelLine != 0);
  s.SetDouble(Key(p, "Level", "Value"), LevelValue);
  s.SetInt(Key(p, "Level", "Direction"), LevelDirection);
  s.SetInt(Key(p, "Amplitude", "Gain"), Gain);
  s.SetDouble(Key(p, "Level", "Reserved"), reserved);
}

void CAdapterDisplaySpikeParams::Load(const std::string& p, CXmlStore& s) {
  CAdapterDisplayParams::Load(p, s);
  // Each helper looks up Key(p, g, f) with the current value as the fallback. The bool helper maps
  // the result back to 0 or 1, so a flag that held 2 before the load holds 1 after it.
  auto i = [&](const char* g, const char* f, int v) { return static_cast<int>(s.GetInt(Key(p, g, f), v)); };
  auto b = [&](const char* g, const char* f, uint8_t v) -> uint8_t { return s.GetBool(Key(p, g, f), v != 0) ? 1 : 0; };
  auto d = [&](const char* g, const char* f, double v) { return s.GetDouble(Key(p, g, f), v); };
  AmplitudeCaption = s.GetString(Key(p, "Amplitude", "Caption"), AmplitudeCaption);
  AmplitudeMinDisplay = d("Amplitude", "MinDisplay", AmplitudeMinDisplay);
  AmplitudeMaxDisplay = d("Amplitude", "MaxDisplay", AmplitudeMaxDisplay);
  AmplitudeMinValue = d("Amplitude", "MinValue", AmplitudeMinValue);
  AmplitudeMaxValue = d("Amplitude", "MaxValue", AmplitudeMaxValue);
  AmplitudeMinAD = i("Amplitude", "MinAD", AmplitudeMinAD);
  AmplitudeMaxAD = i("Amplitude", "MaxAD", AmplitudeMaxAD);
  AmplitudeScale = b("Amplitude", "Scale", AmplitudeScale);
  AmplitudeText = b("Amplitude", "Text", AmplitudeText);
  DurationCaption = s.GetString(Key(p, "Duration", "Caption"), DurationCaption);
  // The "Pre" key fills DurationMinTime, matching Save.
  DurationMinTime = d("Duration", "Pre", DurationMinTime);
  DurationMaxTime = d("Duration", "Post", DurationMaxTime);
  DurationScale = b("Duration", "Scale", DurationScale);
  DurationText = b("Duration", "Text", DurationText);
  ChannelID = i("Channel", "ID", ChannelID);
  ChannelName = s.GetString(Key(p, "Channel", "Name"), ChannelName);
  Samplingrate = d("Channel", "Samplingrate", Samplingrate);
  MaxBlocksToHandle = i("Buffer", "MaxBlocksToHandle", MaxBlocksToHandle);
  MaxSamplesInBlock = i("Buffer", "MaxSamplesInBlock", MaxSamplesInBlock);
  ShowLevelLine = b("Level", "ShowLine", ShowLevelLine);
  LevelValue = d("Level", "Value", LevelValue);
  LevelDirection = i("Level", "Direction", LevelDirection);
  // Gain is read from the Amplitude group, as Save wrote it.
  Gain = i("Amplitude", "Gain", Gain);
  reserved = d("Level", "Reserved", reserved);
}

// The self-copy guard skips the whole copy. The type field is never assigned, so copying between
// objects of different classes leaves each with its own code.
void CAdapterDisplaySpikeParams::Copy(CAdapterDisplaySpikeParams& dst, const CAdapterDisplaySpikeParams& src) {
  if (&dst == &src) return;
  dst.ID = src.ID;
  dst.Position = src.Position;
  dst.ServerID = src.ServerID;
  dst.AmplitudeCaption = src.AmplitudeCaption;
  dst.AmplitudeMinDisplay = src.AmplitudeMinDisplay;
  dst.AmplitudeMaxDisplay = src.AmplitudeMaxDisplay;
  dst.AmplitudeMinValue = src.AmplitudeMinValue;
  dst.AmplitudeMaxValue = src.AmplitudeMaxValue;
  dst.AmplitudeMinAD = src.AmplitudeMinAD;
  dst.AmplitudeMaxAD = src.AmplitudeMaxAD;
  dst.AmplitudeScale = src.AmplitudeScale;
  dst.AmplitudeText = src.AmplitudeText;
  dst.DurationCaption = src.DurationCaption;
  dst.DurationMinTime = src.DurationMinTime;
  dst.DurationMaxTime = src.DurationMaxTime;
  dst.DurationScale = src.DurationScale;
  dst.DurationText = src.DurationText;
  dst.ChannelID = src.ChannelID;
  dst.ChannelName = src.ChannelName;
  dst.Samplingrate = src.Samplingrate;
  dst.MaxBlocksToHandle = src.MaxBlocksToHandle;
  dst.MaxSamplesInBlock = src.MaxSamplesInBlock;
  dst.Gain = src.Gain;
  // These four values go through the source's virtual getters, so an override in a derived class
  // decides what is copied. The fields above copy the stored values directly.
  dst.ShowLevelLine = src.GetShowLevelLine();
  dst.LevelValue = src.GetLevelValue();
  dst.LevelDirection = src.GetLevelDirection();
  dst.reserved = src.GetReserved();
}

// The nine counts are written under DisplaySpikesCount0 through DisplaySpikesCount8, directly
// under the prefix rather than in a group.
void CAdapterSegmentedParams::Save(const std::string& p, CXmlStore& s) const {
  CAdapterDisplaySpikeParams::Save(p, s);
  s.SetBool(CXmlStore::Path(p, "EraseOldSpikes"), EraseOldSpikes != 0);
  s.SetInt(CXmlStore::Path(p, "CalcFiringrateTime"), CalcFiringrateTime);
  for (int u = 0; u < kUnits; ++u) {
    s.SetInt(CXmlStore::Path(p, "DisplaySpikesCount" + std::to_string(u)), DisplaySpikesCount[u]);
  }
}

void CAdapterSegmentedParams::Load(const std::string& p, CXmlStore& s) {
  CAdapterDisplaySpikeParams::Load(p, s);
  // The value is normalised to 0 or 1 in the same way as the spike flags.
  EraseOldSpikes = s.GetBool(CXmlStore::Path(p, "EraseOldSpikes"), EraseOldSpikes != 0) ? 1 : 0;
  CalcFiringrateTime = static_cast<int>(s.GetInt(CXmlStore::Path(p, "CalcFiringrateTime"), CalcFiringrateTime));
  for (int u = 0; u < kUnits; ++u) {
    const std::string key = CXmlStore::Path(p, "DisplaySpikesCount" + std::to_string(u));
    DisplaySpikesCount[u] = static_cast<int>(s.GetInt(key, DisplaySpikesCount[u]));
  }
}

// The std::array assignment copies all nine per-unit counts at once, and EraseOldSpikes is read
// through the source's virtual getter.
void CAdapterSegmentedParams::Copy(CAdapterSegmentedParams& dst, const CAdapterSegmentedParams& src) {
  if (&dst == &src) return;
  CAdapterDisplaySpikeParams::Copy(dst, src);
  dst.DisplaySpikesCount = src.DisplaySpikesCount;
  dst.EraseOldSpikes = src.GetEraseOldSpikes();
  dst.CalcFiringrateTime = src.CalcFiringrateTime;
}

// This constructor sets no type, so the object keeps 0x400 from CAdapterSegmentedParams and
// inherits its IsType. The defaults are a ±5 V display and value range, the full signed 16-bit AD
// range, a hidden amplitude axis and a duration of -0.3 to 1.5.
CAdapterSortedSegmentsParams::CAdapterSortedSegmentsParams() {
  AmplitudeMinDisplay = AmplitudeMinValue = -5.0;
  AmplitudeMaxDisplay = AmplitudeMaxValue = 5.0;
  AmplitudeMinAD = -32768;
  AmplitudeMaxAD = 32767;
  AmplitudeScale = 0;
  AmplitudeText = 0;
  AmplitudeCaption = "V";
  DurationCaption = "mSec";
  DurationScale = 1;
  DurationText = 0;
  DurationMinTime = -0.3;
  DurationMaxTime = 1.5;
  MaxBlocksToHandle = 120;
  MaxSamplesInBlock = 123;
  Samplingrate = 1.0;
  ShowLevelLine = 0;
}
