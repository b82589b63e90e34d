// The workspace configurations dialog without a display: its lists, the
// Convert check boxes, the Mapping column and its limit, Properties, and
// what Save, Save As, Open and OK leave in the files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "postprocessing/DlgConversionChannelProperties.h"
#include "postprocessing/DlgConversionOptions.h"
#include "postprocessing/DlgPostProcessing.h"
#include "postprocessing/RecentFiles.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/TempDir.h"
#include "ui/DialogRunner.h"

using namespace mapbuild;

namespace {

using Dlg = CDlgConversionOptions;

// Channel ids as WriteRecording stores them. kPort is the port's id in the file, and the event
// list's item data holds these ids.
constexpr uint32_t kElec1 = 10001, kElec2 = 10002, kLevel = 10003, kFirstDet = 11001, kPort = 12000;
// Ten digital channels, two more than the mapping limit of eight, leave room to reach and pass
// that limit.
constexpr int kDigitals = 10;
// Section of the settings file that holds the recent-workspace list.
const char kRecentSection[] = "Post Processing Recent Workspaces";
const char kLimitMessage[] =
    "Maximum number of digital (detection) channels that can be mapped to one analog (spike) channel is 8.";

// Two continuous channels at 20 kHz, a level channel, ten digital channels and a port.
std::string WriteRecording(const std::string& path, const char* elec1Name = "Elec1") {
  // The elec1Name parameter lets a test rewrite the recording with a first channel name that the
  // workspace does not know.
  CMapFileBuilder b;
  b.Header({.mapFormat = 4});
  b.System({});
  // 3 + 10 channel records: two continuous channels and the level channel, then the ten digital
  // channels.
  b.Board({.channelRecords = 3 + kDigitals, .analogIn = 3, .digitalIn = kDigitals, .portRecords = 1});
  for (auto [id, name] : {std::pair{kElec1, elec1Name}, std::pair{kElec2, "Elec2"}}) {
    // The builder takes 16-bit channel numbers; every id here fits.
    SChannelFields c = Continuous(static_cast<uint16_t>(id), name);
    c.rateKHz = 20.0f;
    b.Channel(c);
  }
  SChannelFields level = Level(static_cast<uint16_t>(kLevel), "Lev", 1.0f, 2.0f);
  level.rateKHz = 24.0f;
  b.Channel(level);
  for (int i = 0; i < kDigitals; ++i)
    b.Channel(Digital(static_cast<uint16_t>(kFirstDet + i), "Det" + std::to_string(i + 1), 40.0f));
  b.Port({.layout = 4, .id = static_cast<int32_t>(kPort), .rateKHz = 1.5f, .name = "Strobe"});
  b.EndMark();
  b.Save(path);
  return path;
}

// A workspace whose Elec1 is output as "Spike1", with Det1 to Det7 mapped to it.
void WriteWorkspace(const std::string& path) {
  CConversionWorkspace w;
  w.SetPath(path);
  SConversionChannelParams c;
  c.SetChannelId(kElec1);
  c.SetChannelType(eChannelContinuous);
  c.SetChannelName("Elec1");
  // The output name differs from the channel name, so the lists' name and output columns can be
  // told apart.
  c.SetOutputChannelName("Spike1");
  c.SetSamplingRate(20000);
  c.SetSegmentedChannelName("Elec1_s");
  w.SetChannelParams(c, 1);
  // Seven digital channels are mapped to Elec1, one short of the limit of eight.
  for (int i = 0; i < 7; ++i) {
    SConversionChannelParams d;
    d.SetChannelId(kFirstDet + i);
    d.SetChannelType(eChannelDigital);
    d.SetChannelName("Det" + std::to_string(i + 1));
    d.SetSamplingRate(40000);
    d.SetAnalogChannelId(kElec1);
    // The analog name is Elec1's output name, the text the Mapping column shows.
    d.SetAnalogChannelName("Spike1");
    w.SetChannelParams(d, 1);
  }
  ASSERT_EQ(w.Save(), 1);
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
// returning void.
CConversionWorkspace LoadWorkspace(const std::string& path) {
  CConversionWorkspace w;
  w.SetPath(path);
  EXPECT_EQ(w.Load(), 1) << path;
  return w;
}

SConversionChannelParams Record(const CConversionWorkspace& w, uint32_t id) {
  return w.GetChannelParams(w.FindChannelParams(id));
}

// The item data of each row holds its channel id; -1 means no row has the id.
int RowOf(CListCtrlModel& list, uint32_t id) {
  for (int r = 0; r < list.GetItemCount(); ++r)
    if (list.GetItemData(r) == id) return r;
  return -1;
}

std::vector<std::string> Column(CListCtrlModel& list, int column) {
  std::vector<std::string> texts;
  for (int r = 0; r < list.GetItemCount(); ++r) texts.push_back(list.GetItemText(r, column));
  return texts;
}

class ConversionOptionsDialog : public ::testing::Test {
 protected:
  ConversionOptionsDialog() {
    // The recording and the workspace are written first. The workspace is then put at the front of
    // the recent list in the settings file, so LoadRecentWorkspace picks it. The recording is
    // scanned before OnInitDialog fills the lists.
    WriteRecording(home.File("rec.map"));
    WriteWorkspace(home.File("job.ini"));
    CRecentFiles recent(10);
    recent.AddToFront(home.File("job.ini"));
    recent.Write(home.File("Sorvale.ini"), kRecentSection);
    dlg.LoadRecentWorkspace(home.File("Sorvale.ini"));
    dlg.ScanRecordingFile(home.File("rec.map"));
    dlg.OnInitDialog();
  }
  // The properties dialog's runner is unregistered so that a runner set by one test does not reach
  // the next.
  ~ConversionOptionsDialog() override { UnregisterDialogRunner(typeid(CDlgConversionChannelProperties)); }

  CListCtrlModel& Continuous() { return *dlg.List(Dlg::kContinuousList); }
  CListCtrlModel& Segmented() { return *dlg.List(Dlg::kSegmentedList); }
  CListCtrlModel& Events() { return *dlg.List(Dlg::kEventList); }

  void SelectOnly(CListCtrlModel& list, std::vector<uint32_t> ids) {
    // Sets the selection of every row: rows in ids are selected and all others are cleared.
    for (int r = 0; r < list.GetItemCount(); ++r)
      list.StoreSelected(r, std::find(ids.begin(), ids.end(), list.GetItemData(r)) != ids.end());
  }
  // The in-place drop-down of a row's Mapping cell ends with text chosen.
  void ChooseMapping(uint32_t rowId, const std::string& text) {
    // Builds the end-of-edit notice the in-place drop-down would send for the Mapping cell of the
    // given row.
    SListEditInfo info;
    info.iItem = RowOf(Events(), rowId);
    info.iSubItem = Dlg::kMappingColumn;
    info.pszText = text;
    dlg.EventList().OnEndLabelEdit(info);
  }

  // Members are built in declaration order, so the program home and the scripted shell exist
  // before the dialog and outlive it.
  CScopedProgramHome home;
  CHeadlessEventLoop loop;
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
  Dlg dlg{loop};
};

TEST_F(ConversionOptionsDialog, ListsTheChannelsByKindWithTheirNamesRatesAndMappings) {
  EXPECT_EQ(dlg.GetWindowText(), "Workspace Configurations");
  EXPECT_EQ(dlg.GetTemplatePathText(), home.File("job.ini"));
  EXPECT_EQ(Column(Continuous(), 1), (std::vector<std::string>{"Elec1", "Elec2"}));
  EXPECT_EQ(Column(Continuous(), 2), (std::vector<std::string>{"Spike1", "Elec2"}));
  EXPECT_EQ(Column(Continuous(), 3), (std::vector<std::string>{"Elec1_s", "Elec2_s"}));
  EXPECT_EQ(Column(Continuous(), 4), (std::vector<std::string>{"20.000 KHz", "20.000 KHz"}));
  EXPECT_EQ(Column(Segmented(), 1), std::vector<std::string>{"Lev"});
  EXPECT_EQ(Column(Segmented(), 3), std::vector<std::string>{"24.000 KHz"});
  ASSERT_EQ(Events().GetItemCount(), kDigitals + 1);
  EXPECT_EQ(Events().GetItemText(0, 1), "Det1");
  EXPECT_EQ(Events().GetItemText(0, 3), "40.000 KHz");
  // Row 6 is Det7, the last channel mapped in the workspace; Det8 in row 7 is unmapped.
  EXPECT_EQ(Events().GetItemText(6, Dlg::kMappingColumn), "Spike1");
  EXPECT_EQ(Events().GetItemText(7, Dlg::kMappingColumn), "");
  // The port's rate is kept in kHz as its file gives it.
  EXPECT_EQ(Events().GetItemText(RowOf(Events(), kPort), 1), "Strobe");
  // The port's 1.5 is taken as Hz and divided by 1000 like the other rates: 0.0015 is shown with
  // three decimals as "0.002".
  EXPECT_EQ(Events().GetItemText(RowOf(Events(), kPort), 3), "0.002 KHz");
  for (CListCtrlModel* list : {&Continuous(), &Segmented(), &Events()})
    for (int r = 0; r < list->GetItemCount(); ++r) EXPECT_TRUE(list->IsChecked(r));
  EXPECT_EQ(RowOf(Continuous(), kElec2), 1);

  CStringList choices{"stale"};
  // For the Mapping column, the message replaces the given list with an empty entry followed by
  // the continuous channels' output names.
  dlg.SendMessage(WM_COMBOLIST_SETITEMS, Dlg::kMappingColumn, reinterpret_cast<intptr_t>(&choices));
  EXPECT_EQ(choices, (CStringList{"", "Spike1", "Elec2"}));
  // For any other column the list comes back empty.
  dlg.SendMessage(WM_COMBOLIST_SETITEMS, 2, reinterpret_cast<intptr_t>(&choices));
  EXPECT_TRUE(choices.empty());
}

TEST_F(ConversionOptionsDialog, ACheckBoxSetsConvertOfItsRowOrOfEverySelectedRow) {
  struct SCase {
    const char* name;
    std::vector<uint32_t> selected;
    uint32_t clicked;
    bool modifier;
    std::vector<uint32_t> cleared;
  };
  const uint32_t d1 = kFirstDet, d2 = kFirstDet + 1, d3 = kFirstDet + 2, d4 = kFirstDet + 3;
  const SCase cases[] = {
      {"nothing selected", {}, d2, false, {d2}},
      {"the row is not selected", {d1, d3}, d2, false, {d2}},
      {"three selected", {d1, d2, d3}, d2, false, {d1, d2, d3}},
      {"shift or ctrl held", {d1, d2, d3}, d2, true, {d2}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Checking d1 to d4 again before each case makes every case start from Convert 1.
    for (uint32_t id : {d1, d2, d3, d4}) dlg.OnRowChecked(Dlg::kEventList, RowOf(Events(), id), true, true);
    SelectOnly(Events(), c.selected);
    // The fourth argument is the Shift/Ctrl state. Without it, unchecking a selected row clears
    // every selected row; otherwise only the clicked row is cleared.
    dlg.OnRowChecked(Dlg::kEventList, RowOf(Events(), c.clicked), false, c.modifier);
    for (uint32_t id : {d1, d2, d3, d4}) {
      const bool cleared = std::find(c.cleared.begin(), c.cleared.end(), id) != c.cleared.end();
      EXPECT_EQ(Record(dlg.Workspace(), id).GetConvert(), cleared ? 0 : 1) << id;
      EXPECT_EQ(Events().IsChecked(RowOf(Events(), id)), !cleared) << id;
    }
  }
}

TEST_F(ConversionOptionsDialog, FocusClearsTheOtherListsAndCtrlASelectsWithoutChangingConvert) {
  SelectOnly(Continuous(), {kElec1, kElec2});
  SelectOnly(Events(), {kFirstDet});
  // Focusing one list clears the selection in the other two.
  dlg.OnListFocus(Dlg::kSegmentedList);
  for (CListCtrlModel* list : {&Continuous(), &Events()})
    for (int r = 0; r < list->GetItemCount(); ++r) EXPECT_FALSE(list->IsSelected(r));

  // StoreChecked changes only the shown box, so the record's Convert stays 1. Select All must then
  // select the row without writing Convert.
  Segmented().StoreChecked(0, false);  // shown unchecked, Convert still 1
  dlg.OnSelectAll(Dlg::kSegmentedList);
  EXPECT_TRUE(Segmented().IsSelected(0));
  EXPECT_EQ(Record(dlg.Workspace(), kLevel).GetConvert(), 1);
}

TEST_F(ConversionOptionsDialog, MappingStopsAtEightDigitalChannelsWithOneMessagePerEdit) {
  // Det1..Det7 are mapped to Elec1: of three more, only the first fits.
  SelectOnly(Events(), {kFirstDet + 7, kFirstDet + 8, kFirstDet + 9});
  // The edit on Det9 applies to all three selected rows in row order. Det8 brings Elec1 to eight
  // mapped channels; Det9 and Det10 are refused with one message.
  ChooseMapping(kFirstDet + 8, "Spike1");
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].text, kLimitMessage);
  EXPECT_EQ(shell.prompts[0].caption, "Error");
  // Seven mapped at the start plus Det8 gives eight.
  EXPECT_EQ(dlg.Workspace().CountDigitalChannelsMappedTo(kElec1), 8);
  EXPECT_EQ(Record(dlg.Workspace(), kFirstDet + 7).GetAnalogChannelId(), kElec1);
  EXPECT_EQ(Record(dlg.Workspace(), kFirstDet + 8).GetAnalogChannelId(), 0u);
  EXPECT_EQ(Events().GetItemText(RowOf(Events(), kFirstDet + 7), Dlg::kMappingColumn), "Spike1");
  // The refused rows show their old mapping again, the edited cell too.
  EXPECT_EQ(Events().GetItemText(RowOf(Events(), kFirstDet + 8), Dlg::kMappingColumn), "");
  EXPECT_EQ(Events().GetItemText(RowOf(Events(), kFirstDet + 9), Dlg::kMappingColumn), "");

  struct SCase {
    const char* name;
    std::string text;
    uint32_t analogId;
    std::string shown;
  };
  const SCase cases[] = {
      {"another continuous channel", "Elec2", kElec2, "Elec2"},
      {"the empty entry unmaps", "", 0, ""},
      {"a text no channel has unmaps", "Nowhere", 0, ""},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    SelectOnly(Events(), {kFirstDet, kFirstDet + 1});
    // Each case edits Det1 with Det1 and Det2 selected, so both records and both cells take the
    // result.
    ChooseMapping(kFirstDet, c.text);
    for (uint32_t id : {kFirstDet, kFirstDet + 1}) {
      EXPECT_EQ(Record(dlg.Workspace(), id).GetAnalogChannelId(), c.analogId);
      EXPECT_EQ(Record(dlg.Workspace(), id).GetAnalogChannelName(), c.shown);
      EXPECT_EQ(Events().GetItemText(RowOf(Events(), id), Dlg::kMappingColumn), c.shown);
    }
  }
  // Moving to Elec2 or unmapping never reaches the limit, so the one message from the first edit
  // stays the only one.
  EXPECT_EQ(shell.prompts.size(), 1u);
}

TEST_F(ConversionOptionsDialog, PropertiesEditTheFirstListWithSelectedRowsAndStoreWhatComesBack) {
  std::vector<uint32_t> shown;
  // The runner stands in for the modal properties dialog: it records the ids it was given, adds a
  // changed copy of the first record, and ends with OK.
  RegisterDialogRunner(typeid(CDlgConversionChannelProperties), [&](CDialog& d) {
    auto& properties = static_cast<CDlgConversionChannelProperties&>(d);
    for (int i = 0; i < properties.GetChannelParamsCount(); ++i)
      shown.push_back(properties.GetChannelParams(i).GetChannelId());
    // As if the dialog had changed the first record's output name.
    SConversionChannelParams first = properties.GetChannelParams(0);
    first.SetOutputChannelName("Renamed");
    properties.AddChannelParams(first);
    d.ExecuteCommand(IDOK);
  });
  SelectOnly(Segmented(), {kLevel});
  SelectOnly(Events(), {kFirstDet + 2, kPort});
  dlg.ExecuteCommand(Dlg::kProperties);
  // With Lev selected in the segmented list and Det3 and the port in the event list, the
  // properties dialog gets Det3 and then the port.
  EXPECT_EQ(shown, (std::vector<uint32_t>{kFirstDet + 2, kPort}));
  EXPECT_EQ(Record(dlg.Workspace(), kFirstDet + 2).GetOutputChannelName(), "Renamed");
  // After OK, the edited record is stored and its row's output column is filled again.
  EXPECT_EQ(Events().GetItemText(RowOf(Events(), kFirstDet + 2), 2), "Renamed");

  // Nothing selected anywhere: nothing opens.
  shown.clear();
  SelectOnly(Segmented(), {});
  SelectOnly(Events(), {});
  // With no row selected in any list, the runner is not called.
  dlg.ExecuteCommand(Dlg::kProperties);
  EXPECT_TRUE(shown.empty());
}

TEST_F(ConversionOptionsDialog, SaveWritesTheWorkspaceAndRecentListAndCancelDoesNotUndoIt) {
  // Unchecking Elec2 without a modifier sets its Convert to 0.
  dlg.OnRowChecked(Dlg::kContinuousList, RowOf(Continuous(), kElec2), false, false);
  dlg.ExecuteCommand(Dlg::kSave);
  CConversionWorkspace saved = LoadWorkspace(home.File("job.ini"));
  EXPECT_EQ(Record(saved, kElec2).GetConvert(), 0);
  // 3 + 10 + 1 = 14, one record for each scanned channel, although the workspace file held only
  // eight.
  EXPECT_EQ(saved.GetChannelParamsCount(), 3 + kDigitals + 1);  // every scanned channel has its record
  dlg.ExecuteCommand(IDCANCEL);
  EXPECT_EQ(dlg.GetResult(), IDCANCEL);
  EXPECT_EQ(Record(saved, kElec2).GetConvert(), 0);
  CRecentFiles recent(10);
  recent.Read(home.File("Sorvale.ini"), kRecentSection);
  EXPECT_EQ(recent.GetFirst(), home.File("job.ini"));
}

TEST_F(ConversionOptionsDialog, SaveAsAndOkWriteTheChosenFileFirstInTheRecentList) {
  // The chooser's answer has no extension, and the dialog saves to the name with ".ini" added.
  shell.QueueChoice(home.File("copy"));  // no extension: ".ini" is added
  dlg.ExecuteCommand(Dlg::kSaveAs);
  // The chooser starts at the workspace's own file, not the current folder.
  EXPECT_EQ(shell.fileStarts, std::vector<std::string>{home.File("job.ini")});
  EXPECT_EQ(dlg.GetTemplatePathText(), home.File("copy.ini"));
  EXPECT_EQ(Record(dlg.Workspace(), kElec1).GetOutputChannelName(), "Spike1");
  EXPECT_EQ(LoadWorkspace(home.File("copy.ini")).GetChannelParamsCount(), 3 + kDigitals + 1);

  // After Save As the dialog works on copy.ini, so OK writes this change there and job.ini keeps
  // its old content.
  dlg.OnRowChecked(Dlg::kSegmentedList, 0, false, false);
  dlg.ExecuteCommand(IDOK);
  EXPECT_EQ(dlg.GetResult(), IDOK);
  CConversionWorkspace copy = LoadWorkspace(home.File("copy.ini"));
  EXPECT_EQ(Record(copy, kLevel).GetConvert(), 0);
  EXPECT_EQ(Record(LoadWorkspace(home.File("job.ini")), kElec1).GetOutputChannelName(), "Spike1");
  CRecentFiles recent(10);
  recent.Read(home.File("Sorvale.ini"), kRecentSection);
  // Two entries: copy.ini at the front, with job.ini still kept behind it.
  EXPECT_EQ(recent.GetCount(), 2);
  EXPECT_EQ(recent.GetFirst(), home.File("copy.ini"));
}

// A save that cannot be written keeps the dialog open with its edits: the
// workspace path, the template line and the recent list stay as they were.
TEST_F(ConversionOptionsDialog, AFailedSaveKeepsTheDialogItsEditsAndTheRecentList) {
  const std::string recentBefore = ReadFileText(home.File("Sorvale.ini"));
  dlg.OnRowChecked(Dlg::kContinuousList, RowOf(Continuous(), kElec2), false, false);
  // A file in a folder that does not exist cannot be created, so Save As fails with the message
  // below.
  shell.QueueChoice(home.File("gone/copy.ini"));  // a folder that does not exist
  dlg.ExecuteCommand(Dlg::kSaveAs);
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].text,
            "The workspace could not be written to " + home.File("gone/copy.ini") + ": The file could not be located.");
  EXPECT_EQ(dlg.Workspace().GetPath(), home.File("job.ini"));
  EXPECT_EQ(dlg.GetTemplatePathText(), home.File("job.ini"));
  EXPECT_EQ(ReadFileText(home.File("Sorvale.ini")), recentBefore);

  // OK while the workspace file cannot be written (a folder stands in its place).
  std::filesystem::remove(home.File("job.ini"));
  // A folder in place of the workspace file makes the write on OK fail.
  std::filesystem::create_directory(home.File("job.ini"));
  dlg.ExecuteCommand(IDOK);
  ASSERT_EQ(shell.prompts.size(), 2u);
  EXPECT_EQ(shell.prompts[1].text,
            "The workspace could not be written to " + home.File("job.ini") + ": A folder of that name is in the way.");
  // A failed write keeps the dialog open: the result is not IDOK, and the unchecked Elec2 and its
  // Convert 0 remain.
  EXPECT_NE(dlg.GetResult(), IDOK);
  EXPECT_FALSE(Continuous().IsChecked(RowOf(Continuous(), kElec2)));
  EXPECT_EQ(Record(dlg.Workspace(), kElec2).GetConvert(), 0);
  EXPECT_EQ(ReadFileText(home.File("Sorvale.ini")), recentBefore);

  // Once the file can be written, OK writes the edits and closes.
  std::filesystem::remove(home.File("job.ini"));
  // With the folder gone, OK writes without a new message and closes. The recent list holds only
  // job.ini, since the failed Save As added nothing.
  dlg.ExecuteCommand(IDOK);
  EXPECT_EQ(shell.prompts.size(), 2u);
  EXPECT_EQ(dlg.GetResult(), IDOK);
  EXPECT_EQ(Record(LoadWorkspace(home.File("job.ini")), kElec2).GetConvert(), 0);
  CRecentFiles recent(10);
  recent.Read(home.File("Sorvale.ini"), kRecentSection);
  EXPECT_EQ(recent.GetCount(), 1);
  EXPECT_EQ(recent.GetFirst(), home.File("job.ini"));
}

TEST_F(ConversionOptionsDialog, OpenRefusesAFileThatIsNotAWorkspaceAndKeepsEverything) {
  // A file without the workspace sections is refused with the message below, and the dialog keeps
  // the current workspace.
  WriteFileText(home.File("notes.ini"), "just some text\n");
  shell.QueueChoice(home.File("notes.ini"));
  dlg.ExecuteCommand(Dlg::kOpen);
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].text,
            "The file is not a Conversion options file.\nPlease select a conversion options file.");
  EXPECT_EQ(dlg.Workspace().GetPath(), home.File("job.ini"));
  EXPECT_EQ(dlg.GetTemplatePathText(), home.File("job.ini"));
  EXPECT_EQ(Continuous().GetItemText(0, 2), "Spike1");

  // A workspace with a damaged value: the message names its key and section.
  WriteFileText(home.File("nan.ini"),
                "[Sort and Conversion Options]\nCompany=Corvent Eng.\nFile Type=Post Processing And Conversion "
                "Settings\n[Post Processing Channels]\nChannels Count=2\n[PP Channel 1]\nChannel Type=4\n"
                "[PP Channel 2]\nChannel Type=4\nSampling Rate=nan\n");
  shell.QueueChoice(home.File("nan.ini"));
  dlg.ExecuteCommand(Dlg::kOpen);
  ASSERT_EQ(shell.prompts.size(), 2u);
  // The message names the bad value, its key and its section, here "nan" for Sampling Rate in [PP
  // Channel 2].
  EXPECT_EQ(shell.prompts[1].text, "The workspace file " + home.File("nan.ini") +
                                       " is damaged: the value \"nan\" of \"Sampling Rate\" in section [PP Channel 2] "
                                       "is no number.");
  EXPECT_EQ(dlg.GetTemplatePathText(), home.File("job.ini"));

  // A workspace opens: its records fill the lists, and it heads the recent list on the next save.
  CConversionWorkspace other;
  other.SetPath(home.File("other.ini"));
  SConversionChannelParams c = Record(dlg.Workspace(), kElec1);
  c.SetOutputChannelName("Other1");
  // other.ini holds only Elec1's record, with a different output name and no mapping.
  other.SetChannelParams(c, 1);
  other.SetPassSegmentedInfo(0);
  ASSERT_EQ(other.Save(), 1);
  shell.QueueChoice(home.File("other.ini"));
  dlg.ExecuteCommand(Dlg::kOpen);
  EXPECT_EQ(shell.prompts.size(), 2u);
  EXPECT_EQ(dlg.GetTemplatePathText(), home.File("other.ini"));
  EXPECT_EQ(Continuous().GetItemText(0, 2), "Other1");
  // The lists are filled again from other.ini, so no event row keeps its old mapping.
  EXPECT_EQ(Events().GetItemText(0, Dlg::kMappingColumn), "");  // other.ini maps nothing
  dlg.ExecuteCommand(IDOK);
  CRecentFiles recent(10);
  recent.Read(home.File("Sorvale.ini"), kRecentSection);
  EXPECT_EQ(recent.GetFirst(), home.File("other.ini"));
  // The workspace-wide pass-segmented setting of 0 survives the open and the save on OK.
  EXPECT_EQ(LoadWorkspace(home.File("other.ini")).GetPassSegmentedInfo(), 0);
}

TEST(ConversionOptionsDialogWithoutWorkspace, OkAsksForAFileAndClosesWithOkEvenWhenNoneIsChosen) {
  CScopedProgramHome home;
  CHeadlessEventLoop loop;
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
  WriteRecording(home.File("rec.map"));
  Dlg dlg(loop);
  // The settings file does not exist yet, so no workspace is loaded and the template path stays
  // empty.
  dlg.LoadRecentWorkspace(home.File("Sorvale.ini"));  // no recent workspace yet
  dlg.ScanRecordingFile(home.File("rec.map"));
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.GetTemplatePathText(), "");
  EXPECT_EQ(dlg.List(Dlg::kEventList)->GetItemCount(), kDigitals + 1);
  // The file chooser is cancelled. OK still closes with IDOK, shows no message and writes no
  // settings file.
  shell.QueueChoice(std::nullopt);
  dlg.ExecuteCommand(IDOK);
  EXPECT_EQ(dlg.GetResult(), IDOK);
  EXPECT_TRUE(shell.prompts.empty());
  EXPECT_FALSE(FileExists(home.File("Sorvale.ini")));
}

// Edit Template without a workspace file: one is saved first, the dialog
// (taking its values as OK would) completes it, and the post-processing
// dialog takes it back.
TEST(EditTemplate, WithoutAWorkspaceSavesOneThatTheConfigurationsDialogCompletes) {
  CScopedProgramHome home;
  CTempDir folder;
  CHeadlessEventLoop loop;
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
  WriteRecording(folder.File("rec.map"));
  // A text file in the folder naming rec.map; the post-processing dialog takes it as its one
  // source map.
  WriteFileText(folder.File("job.lsm"), "rec.map\n");
  CDlgPostProcessing post(loop, folder.Path());
  post.LoadSettings(home.File("Sorvale.ini"));
  post.OnInitDialog();
  ASSERT_EQ(post.SourceMapPaths().size(), 1u);
  // Answers the chooser that follows the warning; ".ini" is added to the name.
  shell.QueueChoice(home.File("edited"));
  post.ExecuteCommand(postdlg::kEditTemplate);

  ASSERT_GE(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].text, "No workspace file exists,You need to save the current settings in a workspace.");
  EXPECT_EQ(shell.prompts[0].caption, "Warning");
  const CConversionWorkspace saved = LoadWorkspace(home.File("edited.ini"));
  EXPECT_EQ(saved.GetChannelParamsCount(), 3 + kDigitals + 1);
  // The saved workspace records the folder the post-processing dialog was opened on.
  EXPECT_EQ(saved.GetInputFolder(), folder.Path());
  EXPECT_EQ(post.Workspace().GetPath(), home.File("edited.ini"));
  EXPECT_EQ(post.Workspace().GetChannelParamsCount(), 3 + kDigitals + 1);
  EXPECT_EQ(post.RecentWorkspaces(), std::vector<std::string>{home.File("edited.ini")});
  EXPECT_EQ(post.SourceMapPaths().size(), 1u);
}

// Edit Template without a workspace file, the file chosen cannot be
// written: the user is told, and nothing is taken for a workspace.
TEST(EditTemplate, AWorkspaceFileThatCannotBeWrittenIsNamedAndNothingOpens) {
  CScopedProgramHome home;
  CTempDir folder;
  CHeadlessEventLoop loop;
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
  WriteRecording(folder.File("rec.map"));
  WriteFileText(folder.File("job.lsm"), "rec.map\n");
  CDlgPostProcessing post(loop, folder.Path());
  post.LoadSettings(home.File("Sorvale.ini"));
  post.OnInitDialog();
  bool opened = false;
  // If the configurations dialog were run, this runner would set opened.
  RegisterDialogRunner(typeid(Dlg), [&](CDialog&) { opened = true; });
  shell.QueueChoice(home.File("gone/edited.ini"));
  post.ExecuteCommand(postdlg::kEditTemplate);
  UnregisterDialogRunner(typeid(Dlg));
  EXPECT_FALSE(opened);
  ASSERT_EQ(shell.prompts.size(), 2u);
  EXPECT_EQ(shell.prompts[1].text, "The workspace could not be written to " + home.File("gone/edited.ini") +
                                       ": The file could not be located.");
  // The failed write leaves the dialog without a workspace path and with an empty recent list.
  EXPECT_EQ(post.Workspace().GetPath(), "");
  EXPECT_TRUE(post.RecentWorkspaces().empty());
  // Saving the settings then writes no recent entry, as the read below shows.
  post.SaveSettings(home.File("Sorvale.ini"));
  CRecentFiles recent(10);
  recent.Read(home.File("Sorvale.ini"), kRecentSection);
  EXPECT_EQ(recent.GetCount(), 0);
}

// A workspace that does not match the files is reported once after Edit
// Template, however often the files are scanned again on the way.
TEST(EditTemplate, OkWarnsOnceOfAWorkspaceThatDoesNotMatch) {
  CScopedProgramHome home;
  CTempDir folder;
  CHeadlessEventLoop loop;
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
  WriteRecording(folder.File("rec.map"));
  WriteFileText(folder.File("job.lsm"), "rec.map\n");
  CDlgPostProcessing post(loop, folder.Path());
  post.LoadSettings(home.File("Sorvale.ini"));
  post.OnInitDialog();
  shell.QueueChoice(home.File("edited"));
  post.ExecuteCommand(postdlg::kEditTemplate);
  // Drains the event loop, so any work queued by the edit runs before the recording changes.
  while (loop.PumpOnce()) {
  }
  // The recording now names its first channel otherwise than the workspace does.
  WriteRecording(folder.File("rec.map"), "Renamed");
  // Only the prompts raised by the second Edit Template are counted.
  shell.prompts.clear();

  post.ExecuteCommand(postdlg::kEditTemplate);
  while (loop.PumpOnce()) {
  }
  int warnings = 0;
  for (const auto& prompt : shell.prompts)
    warnings += prompt.text.rfind("The template specified does not match the selected files.", 0) == 0 ? 1 : 0;
  EXPECT_EQ(warnings, 1);
}

// A recent workspace that was cut short loads: the records it lacks take a
// new record's values, and one report line names their sections.
TEST(PostProcessingSettings, ACutShortRecentWorkspaceLoadsWithDefaultRecordsAndSaysSo) {
  CScopedProgramHome home;
  CTempDir folder;
  CHeadlessEventLoop loop;
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
  WriteWorkspace(home.File("job.ini"));
  const std::string text = ReadFileText(home.File("job.ini"));
  // Cutting at the third channel section keeps sections 1 and 2, while the count in the file still
  // says eight channels.
  const std::string cut = text.substr(0, text.find("[PP Channel 3]"));
  WriteFileText(home.File("job.ini"), cut);
  CRecentFiles recent(10);
  recent.AddToFront(home.File("job.ini"));
  ASSERT_EQ(recent.Write(home.File("Sorvale.ini"), kRecentSection), 1);

  CDlgPostProcessing post(loop, folder.Path());
  post.LoadSettings(home.File("Sorvale.ini"));
  // The gap is reported as one report line rather than a prompt.
  EXPECT_TRUE(shell.prompts.empty());
  EXPECT_EQ(shell.reportLines, std::vector<std::string>{"(" + home.File("job.ini") +
                                                        ")The workspace counts 8 channels but has no section [PP "
                                                        "Channel 3] to [PP Channel 8]: those channels take default "
                                                        "values"});
  EXPECT_EQ(post.Workspace().GetPath(), home.File("job.ini"));
  ASSERT_EQ(post.Workspace().GetChannelParamsCount(), 8);
  EXPECT_EQ(post.Workspace().GetChannelParams(0).GetOutputChannelName(), "Spike1");
  // Channels 3 to 8 have no section, so each equals a default-constructed record; the last one is
  // checked here.
  EXPECT_EQ(post.Workspace().GetChannelParams(7), SConversionChannelParams());
}

}  // namespace
