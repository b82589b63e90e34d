// Old recordings merged both ways: their continuous blocks carry no time
// stamp and go where the running sample index puts them (around an erase),
// as the text conversion places them; the merged file keeps every sample.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "merging/MergeRun.h"
#include "platform/ShellServices.h"
#include "tests/filters/support/MapBlocks.h"
#include "tests/support/OldRecording.h"
#include "tests/support/TempDir.h"

using namespace oldrec;

namespace {

using CValues = std::map<uint32_t, int16_t>;
using CSamples = std::map<uint16_t, CValues>;

// Every value of the merged file by channel and sample index.
CSamples ReadSamples(const std::string& path) {
  CSamples samples;
  for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(path))
    for (size_t i = 0; i < b.samples.size(); ++i)
      EXPECT_TRUE(samples[b.id].emplace(b.timeStamp + uint32_t(i), b.samples[i]).second)
          << b.id << " placed twice at " << b.timeStamp + i;
  return samples;
}

CValues Shifted(const CValues& values, uint32_t by) {
  CValues out;
  for (const auto& [t, v] : values) out.emplace(t + by, v);
  return out;
}

class MergeOldRecording : public ::testing::TestWithParam<SOldForm> {
 protected:
  // Merges two copies of the old recording; the merged file's values.
  CSamples Merge(EMergeMode mode, SLateEvents late = {}) {
    std::vector<SDataFileInfo> rows;
    for (const std::string name : {"a", "b"}) {
      SDataFileInfo row;
      row.m_sPath = dir.File(name + std::string(".map"));
      OldRecording(kBlocks, GetParam(), true, late).Save(row.m_sPath);
      rows.push_back(row);
    }
    CScriptedShell shell;
    CMergeRun run(rows, shell);
    SMergeSettings settings;
    settings.m_sOutputFolder = dir.Path();
    settings.m_sOutputFile = "merged";
    settings.m_eMode = mode;
    EXPECT_TRUE(run.Start(settings));
    for (int tick = 0; tick < 5000 && run.IsRunning(); ++tick) run.OnTimer();
    EXPECT_FALSE(run.IsRunning());
    EXPECT_TRUE(shell.prompts.empty()) << shell.prompts.front().text;
    EXPECT_EQ(run.GetStatusText(), "Done");
    secondShift = rows[1].m_dShift;
    return ReadSamples(dir.File("merged.map"));
  }

  CTempDir dir;
  double secondShift = 0;
};

}  // namespace

TEST_P(MergeOldRecording, SideBySideKeepsEverySampleWhereTheTextPlacesIt) {
  CSamples merged = Merge(EMergeMode::eParallel);
  // The second input's channels move up: analog by 64, digital by 128, ports by 8.
  EXPECT_EQ(merged[kContinuous], PlacedSamples());
  EXPECT_EQ(merged[kContinuous + 64], PlacedSamples());
  EXPECT_EQ(merged[kDigital], DigitalItems());
  EXPECT_EQ(merged[kDigital + 128], DigitalItems());
  EXPECT_EQ(merged[kPort], PortItems());
  EXPECT_EQ(merged[kPort + 8], PortItems());
}

TEST_P(MergeOldRecording, SideBySideKeepsEventsAfterTheData) {
  const SLateEvents late{.digital = 60, .port = 120};
  CSamples merged = Merge(EMergeMode::eParallel, late);
  EXPECT_EQ(merged[kContinuous], PlacedSamples());
  EXPECT_EQ(merged[kDigital], DigitalItems(kBlocks, late));
  EXPECT_EQ(merged[kDigital + 128], DigitalItems(kBlocks, late));
  EXPECT_EQ(merged[kPort], PortItems(kBlocks, late));
  EXPECT_EQ(merged[kPort + 8], PortItems(kBlocks, late));
}

TEST_P(MergeOldRecording, OneAfterAnotherKeepsEverySampleWhereTheTextPlacesIt) {
  CSamples merged = Merge(EMergeMode::eConsecutive);
  // The second copy starts one sample after the first one's last.
  const uint32_t length = PlacedSamples().rbegin()->first + 1;
  EXPECT_NEAR(secondShift, length / (kRateKHz * 1000.0), 1e-9);
  CValues samples = PlacedSamples(), digital = DigitalItems(), port = PortItems();
  samples.merge(Shifted(PlacedSamples(), length));
  digital.merge(Shifted(DigitalItems(), length));
  port.merge(Shifted(PortItems(), length));
  EXPECT_EQ(merged[kContinuous], samples);
  EXPECT_EQ(merged[kDigital], digital);
  EXPECT_EQ(merged[kPort], port);
}

INSTANTIATE_TEST_SUITE_P(Forms, MergeOldRecording, ::testing::ValuesIn(kOldForms),
                         [](const ::testing::TestParamInfo<SOldForm>& info) { return std::string(info.param.name); });
