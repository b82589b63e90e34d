#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "dialogs/DlgBatchMode.h"
#include "platform/Profile.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "tests/support/FileReads.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/TempDir.h"

using namespace mapbuild;

namespace {

// rate: of channel 10001, which conflicts between files of different rates.
void WriteMap(const std::string& path, float rate, uint16_t extra) {
  CMapFileBuilder b;
  b.Header({});
  b.System({.boards = 1});
  b.Board({.channelRecords = 2, .analogIn = 2});
  SChannelFields first = Continuous(10001, "Elec1");
  first.rateKHz = rate;
  b.Channel(first);
  b.Channel(Continuous(extra, "Extra" + std::to_string(extra)));
  b.EndMark();
  b.Save(path);
}

class DlgBatchModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteMap(dir.File("a.map"), 40.0f, 10002);
    WriteMap(dir.File("b.map"), 40.0f, 10003);
    WriteMap(dir.File("c.map"), 20.0f, 10004);  // 10001 at another rate
  }
  int Warnings() const {
    int n = 0;
    for (const auto& p : shell.prompts) n += p.text == "Certain channels have conflicting information in different files.";
    return n;
  }
  std::vector<std::string> ChannelNames(const CDlgBatchMode& d) const {
    std::vector<std::string> names;
    for (int r = 0; r < d.ChannelList().GetItemCount(); ++r) names.push_back(d.ChannelList().GetItemText(r, 1));
    return names;
  }
  std::vector<std::string> FileNames(const CDlgBatchMode& d) const {
    std::vector<std::string> names;
    for (int r = 0; r < d.FileList().GetItemCount(); ++r) names.push_back(d.FileList().GetItemText(r, 1));
    return names;
  }

  CScopedProgramHome home;
  CTempDir dir;
  CScriptedShell shell;
  CScopedShell useShell{shell};
  CHeadlessEventLoop loop;
};

}  // namespace

TEST_F(DlgBatchModeTest, SourcesFromMapAndListFiles) {
  WriteFileText(dir.File("two.lsm"), "a.map\r\nB.MAP\r\n\r\nc.map\r\n");  // stops at the empty line
  WriteFileText(dir.File("other.lsx"), "/elsewhere/c.map\nnotes.txt\nmissing.map\n");  // c.map found in the list's folder
  struct SCase {
    const char* source;
    int result;
    std::vector<std::string> files;
  };
  const SCase cases[] = {
      {"a.map", 1, {"a.map"}},
      {"A.MAP", 0, {}},  // a map file is taken as named
      {"two.lsm", 1, {"a.map", "b.map"}},
      {"other.lsx", 1, {"c.map"}},
      {"none.lsm", 0, {}},
      {"a.txt", 0, {}},
  };
  for (const SCase& c : cases) {
    CDlgBatchMode dialog(loop);
    EXPECT_EQ(dialog.AddConverterSource(dir.File(c.source)), c.result) << c.source;
    EXPECT_EQ(FileNames(dialog), c.files) << c.source;
    EXPECT_EQ(dialog.m_Job.GetCount(), static_cast<int>(c.files.size())) << c.source;
  }
  // Add with a file that cannot be added says so.
  CDlgBatchMode dialog(loop);
  shell.QueueChoice(dir.File("a.txt"));
  dialog.ExecuteCommand(CDlgBatchMode::IDC_ADD);
  EXPECT_EQ(shell.prompts.back().text, "Could not add the file " + dir.File("a.txt") + " to be converted.");
}

// A list that is a FIFO is refused at once (reading it would wait for a
// writer); a line that can name no file is named with its cause and the
// other lines are added (before, a NUL byte cut the line into a.map).
TEST_F(DlgBatchModeTest, ListsAndLinesThatCanNameNoFile) {
  ASSERT_EQ(mkfifo(dir.File("fifo.lsm").c_str(), 0600), 0);
  CDlgBatchMode fifo(loop);
  EXPECT_EQ(fifo.AddConverterSource(dir.File("fifo.lsm")), 0);

  WriteFileText(dir.File("odd.lsm"), dir.File("a.map") + std::string(1, '\0') + "/x/evil.map\nb.map\n");
  CDlgBatchMode dialog(loop);
  EXPECT_EQ(dialog.AddConverterSource(dir.File("odd.lsm")), 1);
  EXPECT_EQ(FileNames(dialog), (std::vector<std::string>{"b.map"}));
  ASSERT_FALSE(shell.prompts.empty());
  EXPECT_EQ(shell.prompts.back().text, "Lines of " + dir.File("odd.lsm") + " that were not added:\nline 1 (" +
                                           dir.File("a.map") +
                                           "\\0/x/evil.map): the path holds a NUL byte, which no file name can hold");
}

// Only a regular file is read (the open of a FIFO would keep the dialog
// waiting for a writer; a folder is no recording): one chosen with Add is
// refused with its cause; a list's entries that are not added are named in
// one message with their line numbers, and an entry that cannot be read in
// the list's folder is tried as written.
TEST_F(DlgBatchModeTest, FilesThatCannotBeAddedAreNamedWithTheirCause) {
  ASSERT_EQ(mkfifo(dir.File("fifo.map").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(dir.File("fifo.lsm").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.File("folder.map"));
  struct SCase {
    const char* file;
    const char* cause;
  };
  const SCase cases[] = {
      {"fifo.map", "it is not a regular file"},
      {"fifo.lsm", "it is not a regular file"},
      {"folder.map", "it is a folder, not a file"},
      {"missing.map", "the file does not exist"},
  };
  for (const SCase& c : cases) {
    CDlgBatchMode dialog(loop);
    shell.QueueChoice(dir.File(c.file));
    dialog.ExecuteCommand(CDlgBatchMode::IDC_ADD);
    EXPECT_EQ(dialog.m_Job.GetCount(), 0) << c.file;
    ASSERT_FALSE(shell.prompts.empty());
    EXPECT_EQ(shell.prompts.back().text,
              "Could not add the file " + dir.File(c.file) + " to be converted: " + c.cause + ".");
  }

  CTempDir other;
  WriteMap(other.File("fifo.map"), 40.0f, 10002);
  WriteFileText(dir.File("job.lsm"), other.File("fifo.map") + "\nfifo.map\nfolder.map\nmissing.map\na.map\n");
  shell.prompts.clear();
  CDlgBatchMode dialog(loop);
  EXPECT_EQ(dialog.AddConverterSource(dir.File("job.lsm")), 1);
  ASSERT_EQ(dialog.m_Job.GetCount(), 2);
  EXPECT_EQ(dialog.m_Job.GetAt(0)->GetPath(), other.File("fifo.map"));
  EXPECT_EQ(dialog.m_Job.GetAt(1)->GetPath(), dir.File("a.map"));
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].text, "Lines of " + dir.File("job.lsm") + " that were not added:\nline 2 (" +
                                       dir.File("fifo.map") + "): it is not a regular file\nline 3 (" +
                                       dir.File("folder.map") + "): it is a folder, not a file\nline 4 (" +
                                       dir.File("missing.map") + "): the file does not exist");
}

TEST_F(DlgBatchModeTest, ChannelRowsAreTheUnionWithOneWarningPerListing) {
  CDlgBatchMode dialog(loop);
  ASSERT_EQ(dialog.AddConverterSource(dir.File("a.map")), 1);
  ASSERT_EQ(dialog.AddConverterSource(dir.File("b.map")), 1);
  EXPECT_EQ(Warnings(), 0);
  ASSERT_EQ(dialog.AddConverterSource(dir.File("c.map")), 1);
  EXPECT_EQ(Warnings(), 1);
  EXPECT_EQ(ChannelNames(dialog), (std::vector<std::string>{"Elec1", "Extra10002", "Extra10003", "Extra10004"}));
  EXPECT_EQ(dialog.ChannelList().GetItemText(0, 2), "Continuous");
  EXPECT_EQ(dialog.ChannelList().GetItemText(0, 3), "40.000000 KHz");

  // Removing rebuilds the rows from the files left; one warning for the whole listing.
  dialog.SetFileSelected(0, true);
  dialog.ExecuteCommand(CDlgBatchMode::IDC_REMOVE);
  EXPECT_EQ(FileNames(dialog), (std::vector<std::string>{"b.map", "c.map"}));
  EXPECT_EQ(ChannelNames(dialog), (std::vector<std::string>{"Elec1", "Extra10003", "Extra10004"}));
  EXPECT_EQ(Warnings(), 2);
  shell.prompts.clear();
  dialog.SetFileSelected(0, false);
  dialog.SetFileSelected(1, false);
  dialog.ExecuteCommand(CDlgBatchMode::IDC_REMOVE);
  EXPECT_EQ(shell.prompts.back().text, "No files were selected");
}

TEST_F(DlgBatchModeTest, StartNeedsChannelFileFormatAndFolder) {
  struct SCase {
    bool channel, file, format, folder, canStart;
  };
  const SCase cases[] = {{true, true, true, true, true},
                         {false, true, true, true, false},
                         {true, false, true, true, false},
                         {true, true, false, true, false},
                         {true, true, true, false, false}};
  for (const SCase& c : cases) {
    CDlgBatchMode dialog(loop);
    ASSERT_EQ(dialog.AddConverterSource(dir.File("a.map")), 1);
    dialog.SetChannelChecked(0, c.channel);
    dialog.SetFileChecked(0, c.file);
    if (c.format) dialog.ExecuteCommand(CDlgBatchMode::IDC_MATLAB);
    if (c.folder) dialog.m_sOutputFolder = dir.Path();
    dialog.UpdateControls();
    EXPECT_EQ(dialog.CanStart(), c.canStart) << c.channel << c.file << c.format << c.folder;
    EXPECT_EQ(dialog.CanRemove(), c.file);
  }
}

TEST_F(DlgBatchModeTest, StoreJobWritesBitsAndChannelChoicesIntoEveryEntry) {
  CDlgBatchMode dialog(loop);
  ASSERT_EQ(dialog.AddConverterSource(dir.File("a.map")), 1);
  ASSERT_EQ(dialog.AddConverterSource(dir.File("b.map")), 1);
  // Rows: Elec1, Extra10002, Extra10003, all selected when added: one check reaches them all.
  dialog.SetChannelChecked(1, true);
  for (int r = 0; r < 3; ++r) EXPECT_TRUE(dialog.ChannelList().IsChecked(r)) << r;
  dialog.SetChannelSelected(0, false);
  dialog.SetChannelChecked(0, false);  // not selected: only itself
  EXPECT_TRUE(dialog.ChannelList().IsChecked(1));
  dialog.SetFileChecked(1, false);
  for (uint32_t id : {CDlgBatchMode::IDC_WAVE, CDlgBatchMode::IDC_TEXT, CDlgBatchMode::IDC_MATLAB})
    dialog.ExecuteCommand(id);
  dialog.m_sOutputFolder = "/out";
  dialog.ExecuteCommand(IDOK);
  ASSERT_EQ(dialog.GetResult(), IDOK);
  EXPECT_EQ(dialog.m_bStarted, 0);

  const CBatchModeObject& job = dialog.m_Job;
  EXPECT_EQ(job.GetOutputFolder(), "/out");
  for (int i = 0; i < 2; ++i) EXPECT_EQ(job.GetAt(i)->m_uFormatBits, 0x29u) << i;  // Wave, Text, Matlab
  EXPECT_EQ(job.GetAt(0)->IsChecked(), 1);
  EXPECT_EQ(job.GetAt(1)->IsChecked(), 0);
  EXPECT_EQ(job.GetAt(0)->GetChannel(0)->checkState, 0);  // Elec1 in both files
  EXPECT_EQ(job.GetAt(1)->GetChannel(0)->checkState, 0);
  EXPECT_EQ(job.GetAt(0)->GetChannel(1)->checkState, 1);
  EXPECT_EQ(job.GetAt(1)->GetChannel(1)->checkState, 1);
}

TEST_F(DlgBatchModeTest, DefaultsRoundTripAndOnlyAnEmptyJobReadsThem) {
  {
    CDlgBatchMode dialog(loop);
    dialog.OnInitDialog();
    ASSERT_EQ(dialog.AddConverterSource(dir.File("a.map")), 1);
    ASSERT_EQ(dialog.AddConverterSource(dir.File("b.map")), 1);
    // Rows 0 and 2 ticked.
    for (int r = 0; r < 3; ++r) dialog.SetChannelSelected(r, false);
    dialog.SetChannelChecked(0, true);
    dialog.SetChannelChecked(2, true);
    dialog.ExecuteCommand(CDlgBatchMode::IDC_PLEXON);
    dialog.m_sOutputFolder = "/defaults";
    ASSERT_TRUE(dialog.SaveDefaults());
    const std::string ini = CDlgBatchMode::DefaultsPath();
    EXPECT_EQ(GetPrivateProfileString("Selected Channels", "Channels Count", "", ini), "3");
    EXPECT_EQ(GetPrivateProfileString("Selected Channels", "Channel0", "", ini), "10001");
    EXPECT_EQ(GetPrivateProfileString("Selected Channels", "Channel2", "", ini), "10003");
    EXPECT_EQ(GetPrivateProfileString("Output Formats", "Plexon Format", "", ini), "1");
    EXPECT_EQ(GetPrivateProfileString("Output Formats", "Wave Format", "", ini), "0");

    // Unticking row 2 and saving again: its old key does not come back as a default.
    dialog.SetChannelChecked(2, false);
    ASSERT_TRUE(dialog.SaveDefaults());
    EXPECT_EQ(GetPrivateProfileString("Selected Channels", "Channel2", "", ini), "0");
  }
  CDlgBatchMode fresh(loop);
  fresh.OnInitDialog();
  EXPECT_EQ(fresh.m_sOutputFolder, "/defaults");
  EXPECT_EQ(fresh.m_bPlexon, 1);
  EXPECT_EQ(fresh.m_aDefaultChannels, (std::vector<int>{10001}));
  ASSERT_EQ(fresh.AddConverterSource(dir.File("a.map")), 1);
  EXPECT_TRUE(fresh.ChannelList().IsChecked(0));
  EXPECT_FALSE(fresh.ChannelList().IsChecked(1));

  // A dialog opened over an earlier job does not read the defaults.
  CDlgBatchMode earlier(loop);
  ASSERT_NE(earlier.m_Job.AddFile(dir.File("a.map")), nullptr);
  earlier.m_Job.GetAt(0)->m_uFormatBits = 1u << eConverterText;
  earlier.OnInitDialog();
  EXPECT_TRUE(earlier.m_aDefaultChannels.empty());
  EXPECT_EQ(earlier.m_bText, 1);  // flags from the last entry
  EXPECT_EQ(earlier.m_bPlexon, 0);
  EXPECT_FALSE(earlier.ChannelList().IsChecked(0));
}

TEST_F(DlgBatchModeTest, DamagedDefaultsFileGivesNoDefaults) {
  const std::pair<const char*, std::vector<int>> cases[] = {
      {"[Selected Channels]\nChannels Count=abc\nChannel0=10001\n", {}},
      {"[Selected Channels]\nChannels Count=2000000000\nChannel0=10001\nChannel1=-5\n", {10001}},
      {"[Output Formats]\nWave Format=yes\n[Selected Channels]\nChannels Count=1\nChannel0=x\n", {}},
      {"\x01\x02 not an ini at all", {}},
  };
  for (const auto& [text, defaults] : cases) {
    WriteFileText(CDlgBatchMode::DefaultsPath(), text);
    CDlgBatchMode dialog(loop);
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.m_aDefaultChannels, defaults) << text;
    EXPECT_EQ(dialog.m_bWave, 0) << text;
  }
}

// A huge "Channels Count" reads the rows the file holds, from one read.
TEST_F(DlgBatchModeTest, HugeChannelsCountReadsOnlyTheRowsPresent) {
  const std::string ini = CDlgBatchMode::DefaultsPath();
  WriteFileText(ini, "[Selected Channels]\nChannels Count=2147483647\nChannel0=10001\nChannel1=10002\n");
  CFileReadCounter reads(ini);
  CDlgBatchMode dialog(loop);
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.m_aDefaultChannels, (std::vector<int>{10001, 10002}));
  EXPECT_EQ(reads.Reads(), 1u);
}
