// The writer engine sits below the formats table (recording/OutputFormats.h)
// and names its files itself: the extensions it gives its slots and its list
// files are those the table gives every other layer.

#include <gtest/gtest.h>

#include <string>

#include "engine/LoggingHandler.h"
#include "engine/OutputSet.h"
#include "recording/OutputFormats.h"

TEST(EngineExtensions, TheEnginesOwnExtensionsAreTheTables) {
  CLoggingHandler engine(nullptr, nullptr);
  int slots = 0;
  for (const SOutputFormatData& row : kOutputFormatData) {
    if (row.engineSlot < 0) continue;
    ++slots;
    EXPECT_EQ(engine.GetOutputSlotParams(row.engineSlot).GetFileExt(), row.extension) << row.name;
  }
  EXPECT_EQ(slots, CLoggingHandler::kSlotCount);
  // The list beside a compact map file is a ".lsx", beside any other a ".lsm".
  EXPECT_EQ(ListFileOfDataFile(std::string("/d/rec") + kCompactMapExtension), "/d/iec.lsx");
  EXPECT_EQ(ListFileOfDataFile(std::string("/d/rec") + OutputFormatData(EOutputFormat::eMap).extension), "/d/iec.lsm");
  EXPECT_EQ(ListFileOfDataFile(std::string("/d/rec") + OutputFormatData(EOutputFormat::ePlexon).extension),
            "/d/iec.lsm");
}
