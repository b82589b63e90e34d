/*
 * Tests the display parameter classes and their storage: the defaults of the sorted-segment and
 * segmented adapter parameters, exact type-code matching, the static Copy, a save-and-load round
 * trip through CXmlStore under caret-separated paths, and CKVBase's identity string and event bus.
 * Edited() moves every field off its default and ExpectSameFields compares them all. A field
 * dropped by Copy, Save or Load therefore fails a comparison instead of passing on a matching
 * default.
 */
#include <gtest/gtest.h>

#include "display/AdapterParams.h"
#include "display/KVBase.h"
#include "display/KVEvents.h"
#include "display/XmlStore.h"

namespace {

// Compares every data field except type, so the test at 124 can check separately that Copy leaves
// the destination's type alone.
void ExpectSameFields(const CAdapterSegmentedParams& a, const CAdapterSegmentedParams& b) {
  EXPECT_EQ(a.ID, b.ID);
  EXPECT_EQ(a.ServerID, b.ServerID);
  EXPECT_EQ(a.Position, b.Position);
  EXPECT_EQ(a.AmplitudeCaption, b.AmplitudeCaption);
  EXPECT_EQ(a.AmplitudeMinDisplay, b.AmplitudeMinDisplay);
  EXPECT_EQ(a.AmplitudeMaxDisplay, b.AmplitudeMaxDisplay);
  EXPECT_EQ(a.AmplitudeMinValue, b.AmplitudeMinValue);
  EXPECT_EQ(a.AmplitudeMaxValue, b.AmplitudeMaxValue);
  EXPECT_EQ(a.AmplitudeMinAD, b.AmplitudeMinAD);
  EXPECT_EQ(a.AmplitudeMaxAD, b.AmplitudeMaxAD);
  EXPECT_EQ(a.AmplitudeScale, b.AmplitudeScale);
  EXPECT_EQ(a.AmplitudeText, b.AmplitudeText);
  EXPECT_EQ(a.DurationCaption, b.DurationCaption);
  EXPECT_EQ(a.DurationMinTime, b.DurationMinTime);
  EXPECT_EQ(a.DurationMaxTime, b.DurationMaxTime);
  EXPECT_EQ(a.DurationScale, b.DurationScale);
  EXPECT_EQ(a.DurationText, b.DurationText);
  EXPECT_EQ(a.ChannelID, b.ChannelID);
  EXPECT_EQ(a.ChannelName, b.ChannelName);
  EXPECT_EQ(a.Samplingrate, b.Samplingrate);
  EXPECT_EQ(a.MaxBlocksToHandle, b.MaxBlocksToHandle);
  EXPECT_EQ(a.MaxSamplesInBlock, b.MaxSamplesInBlock);
  EXPECT_EQ(a.ShowLevelLine, b.ShowLevelLine);
  EXPECT_EQ(a.LevelValue, b.LevelValue);
  EXPECT_EQ(a.LevelDirection, b.LevelDirection);
  EXPECT_EQ(a.Gain, b.Gain);
  EXPECT_EQ(a.reserved, b.reserved);
  EXPECT_EQ(a.EraseOldSpikes, b.EraseOldSpikes);
  EXPECT_EQ(a.CalcFiringrateTime, b.CalcFiringrateTime);
  EXPECT_EQ(a.DisplaySpikesCount, b.DisplaySpikesCount);
}

// Every field away from its default.
CAdapterSegmentedParams Edited() {
  CAdapterSegmentedParams p;
  p.ID = 12;
  p.ServerID = 3;
  p.Position = {0.1f, 0.2f, 0.6f, 0.9f};
  p.AmplitudeCaption = "mV";
  p.AmplitudeMinDisplay = -2.5;
  p.AmplitudeMaxDisplay = 2.25;
  p.AmplitudeMinValue = -3.125;
  p.AmplitudeMaxValue = 3.0625;
  p.AmplitudeMinAD = -1000;
  p.AmplitudeMaxAD = 999;
  p.AmplitudeScale = 0;
  p.AmplitudeText = 1;
  p.DurationCaption = "s";
  p.DurationMinTime = -0.4;
  p.DurationMaxTime = 1.7;
  p.DurationScale = 0;
  p.DurationText = 1;
  p.ChannelID = 10001;
  p.ChannelName = "Spikes 1";
  p.Samplingrate = 24000;
  p.MaxBlocksToHandle = 120;
  p.MaxSamplesInBlock = 123;
  p.ShowLevelLine = 0;
  p.LevelValue = -0.75;
  p.LevelDirection = 3;
  p.Gain = 7;
  p.reserved = 0.1;
  p.EraseOldSpikes = 0;
  p.CalcFiringrateTime = 250;
  p.DisplaySpikesCount = {8, 80, 1, 2, 3, 4, 5, 6, 100};
  return p;
}

// The sorted-segment defaults differ from those of the plain segmented parameters; the checks at
// 107 to 111 pin four fields where the two differ, such as the level line shown and 1200 blocks
// instead of 120.
TEST(AdapterParams, SortedSegmentDefaults) {
  const CAdapterSortedSegmentsParams p;
  EXPECT_EQ(p.type, 0x400);
  EXPECT_EQ(p.AmplitudeMinDisplay, -5.0);
  EXPECT_EQ(p.AmplitudeMaxDisplay, 5.0);
  EXPECT_EQ(p.AmplitudeMinValue, -5.0);
  EXPECT_EQ(p.AmplitudeMaxValue, 5.0);
  EXPECT_EQ(p.AmplitudeMinAD, -32768);
  EXPECT_EQ(p.AmplitudeMaxAD, 32767);
  EXPECT_EQ(p.AmplitudeScale, 0);
  EXPECT_EQ(p.AmplitudeText, 0);
  EXPECT_EQ(p.AmplitudeCaption, "V");
  EXPECT_EQ(p.DurationCaption, "mSec");
  EXPECT_EQ(p.DurationScale, 1);
  EXPECT_EQ(p.DurationText, 0);
  EXPECT_EQ(p.DurationMinTime, -0.3);
  EXPECT_EQ(p.DurationMaxTime, 1.5);
  EXPECT_EQ(p.MaxBlocksToHandle, 120);
  EXPECT_EQ(p.MaxSamplesInBlock, 123);
  EXPECT_EQ(p.ShowLevelLine, 0);
  EXPECT_EQ(p.LevelValue, 1.0);
  EXPECT_EQ(p.LevelDirection, 0);
  EXPECT_EQ(p.Gain, 1);
  EXPECT_EQ(p.EraseOldSpikes, 1);
  EXPECT_EQ(p.CalcFiringrateTime, 5000);
  for (int count : p.DisplaySpikesCount) EXPECT_EQ(count, 1);

  const CAdapterSegmentedParams segmented;
  EXPECT_EQ(segmented.ShowLevelLine, 1);
  EXPECT_EQ(segmented.AmplitudeMinAD, -2048);
  EXPECT_EQ(segmented.MaxBlocksToHandle, 1200);
  EXPECT_EQ(segmented.DurationMaxTime, 1000.0);
}

// IsType matches the code exactly, not as a bit mask: sorted parameters answer true to 0x400 only,
// not to 0x500 or 0x100.
TEST(AdapterParams, ExactTypeCodes) {
  const CAdapterSortedSegmentsParams sorted;
  EXPECT_TRUE(sorted.IsType(0x400));
  EXPECT_FALSE(sorted.IsType(0x500));
  EXPECT_FALSE(sorted.IsType(0x100));
  EXPECT_TRUE(CAdapterDisplaySpikeParams().IsType(0x500));
  EXPECT_TRUE(CAdapterDisplayParams().IsType(0x100));
  EXPECT_TRUE(CAdapterParams().IsType(0xFFF00));
}

TEST(AdapterParams, CopyTakesEveryFieldButTheTypeAndSurvivesItself) {
  const CAdapterSegmentedParams source = Edited();
  CAdapterSortedSegmentsParams copy;
  copy.type = 0x1234;
  // Copy takes (destination, source); the destination starts with type 0x1234 so that a copied
  // type would show.
  CAdapterSegmentedParams::Copy(copy, source);
  ExpectSameFields(copy, source);
  EXPECT_EQ(copy.type, 0x1234);

  // Copying an object onto itself must leave every field as it was.
  CAdapterSegmentedParams::Copy(copy, copy);
  ExpectSameFields(copy, source);

  // A direction of 4 is refused and the earlier value 3 stays, while 1 is taken.
  copy.SetLevelDirection(4);
  EXPECT_EQ(copy.LevelDirection, 3);
  copy.SetLevelDirection(1);
  EXPECT_EQ(copy.LevelDirection, 1);
}

TEST(SettingsStore, ParametersRoundTrip) {
  CXmlStore store;
  const CAdapterSegmentedParams saved = Edited();
  // Save writes one key per field under the given prefix, joined with '^'. The minimum display
  // lands under Amplitude^MinDisplay and DurationMinTime under Duration^Pre.
  saved.Save("Display^Adapter1", store);
  EXPECT_GT(store.Count(), 30u);
  EXPECT_DOUBLE_EQ(store.GetDouble("Display^Adapter1^Amplitude^MinDisplay"), -2.5);
  EXPECT_DOUBLE_EQ(store.GetDouble("Display^Adapter1^Duration^Pre"), -0.4);

  CAdapterSegmentedParams loaded;
  loaded.Load("Display^Adapter1", store);
  ExpectSameFields(loaded, saved);

  // Another path finds nothing: defaults stay, the status says absent.
  CAdapterSegmentedParams other;
  // Loading from a path with no keys leaves every field at its default and sets the store's status
  // to kAbsent.
  other.Load("Display^Adapter2", store);
  ExpectSameFields(other, CAdapterSegmentedParams());
  EXPECT_EQ(store.Status(), CXmlStore::kAbsent);
  // Reading an integer key as a string returns the given fallback and also reports kAbsent.
  EXPECT_EQ(store.GetString("Display^Adapter1^ID", "none"), "none");  // stored as an integer
  EXPECT_EQ(store.Status(), CXmlStore::kAbsent);

  CKVBase base;
  // Only the identity is compared after the round trip, since that string is what the test at 171
  // shows Save and Load carrying.
  base.SetIdentity("CAdapterSortedSegments", 0x400);
  base.Name = "Spikes 1";
  base.ID = 10001;
  base.Save("Display", "Base", store);
  CKVBase back;
  back.Load("Display", "Base", store);
  EXPECT_EQ(back.GetIdentity(), base.GetIdentity());
}

TEST(KVBase, IdentityAndSilentEventBus) {
  CKVBase base;
  EXPECT_EQ(base.GetIdentity(), "Name=&Class=&Type=0&ID=4294967295");
  base.Name = "x";
  base.ID = 5;
  base.SetIdentity("CAdapterSortedSegments", 1024);
  EXPECT_EQ(base.GetIdentity(), "Name=&Class=CAdapterSortedSegments&Type=1024&ID=4294967295");

  CKVEventListener listener;
  // Every event bus call answers with nothing: 0 from register, send and unregister, and nullptr
  // from CreateEvent.
  EXPECT_EQ(KVEventBus::RegisterEvent(&listener, 13), 0);
  EXPECT_EQ(KVEventBus::CreateEvent(13), nullptr);
  EXPECT_EQ(KVEventBus::SendEvent(nullptr), 0);
  EXPECT_EQ(KVEventBus::UnregisterListener(&listener), 0);
  EXPECT_EQ(CKVEventUni().category, 1);
}

}  // namespace
