// The merge's readers over the table of recordings every reader reads alike.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "filters/Pipe.h"
#include "merging/DlgMergingSelectChannels.h"
#include "merging/MergeChannelMap.h"
#include "merging/MergeScan.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "tests/support/TempDir.h"
#include "tests/support/WalkRecordings.h"

using namespace walkfiles;

TEST(MergeWalkTable, ChannelMapScanAndSelectionReadEveryRecordingAlike) {
  CTempDir dir;
  for (const SWalkRecording& recording : WalkRecordings()) {
    SCOPED_TRACE(recording.name);
    const std::string path = SaveWalkRecording(recording, dir.Path(), "walk");

    mapbuild::WriteListFile(dir.File("walk.lsm"), {path});
    CPipe pipe(64, 2);
    CMergeChannelMaps maps;
    ASSERT_EQ(BuildChannelMap(dir.File("walk.lsm"), &pipe, 0, 0, maps), 1);
    std::vector<uint16_t> keys;
    for (const auto& [key, value] : maps.at(&pipe)) keys.push_back(key);
    std::vector<uint16_t> expected = {kPortCode, kContinuous, kDigital};
    if (recording.compact) expected.push_back(kCompact);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);

    // The scan's times: the first and the last sample of 10001 it reads
    // (the port's item lies between them).
    CScriptedShell shell;
    CScopedShell scoped(shell);
    std::vector<SDataFileInfo> rows{{.m_sPath = path}};
    CMergeScan scan(rows);
    int percent = 0;
    for (int step = 0; step < 1000 && scan.ScanStep(percent) == 1; ++step) {
    }
    EXPECT_TRUE(shell.prompts.empty());
    EXPECT_DOUBLE_EQ(rows[0].m_dStartTime, recording.stamps.front() / (kRateKHz * 1000.0));
    EXPECT_DOUBLE_EQ(rows[0].m_dEndTime, (recording.stamps.back() + kItemSamples - 1) / (kRateKHz * 1000.0));

    std::vector<SMergeFileInfo> selection;
    CHeadlessEventLoop loop;
    CDlgMergingSelectChannels dialog(loop, selection, {path});
    dialog.OnInitDialog();
    const SMergeFileInfo& entry = dialog.GetWorkingList().at(0);
    ASSERT_GE(entry.GetChannelCount(), 1);
    EXPECT_EQ(entry.GetChannel(0).m_nChannelId, kContinuous);  // the continuous channel carries data
  }
}
