#include "display/DisplaySpikesCounts.h"

#include "platform/FormatText.h"
#include "platform/Profile.h"

// Reads each unit's count from the display-counts section under the key DisplaySpikesCount plus
// the unit number, or the default.
std::string DisplaySpikesCountKey(int unit) { return FormatText("DisplaySpikesCount%d", unit); }

int ReadDisplaySpikesCount(const std::string& settingsFile, int unit, int defaultValue) {
  return GetPrivateProfileInt(kDisplayCountsSection, DisplaySpikesCountKey(unit), defaultValue, settingsFile);
}
