// The workspace configurations dialog opened from the post-processing
// dialog's Edit Template: edited through its lists, drop-down, Properties
// and boxes, then OK (the workspace file and the next run follow) or Cancel
// (nothing changes).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "platform/ShellServices.h"
#include "platform/wx/WxEventLoop.h"
#include "postprocessing/DlgConversionChannelProperties.h"
#include "postprocessing/DlgConversionOptions.h"
#include "postprocessing/DlgPostProcessing.h"
#include "postprocessing/RecentFiles.h"
#include "postprocessing/wx/DlgConversionChannelPropertiesFace.h"
#include "postprocessing/wx/DlgConversionOptionsFace.h"
#include "postprocessing/wx/DlgPostProcessingFace.h"
#include "postprocessing/wx/PostProcessingFaces.h"
#include "tests/filters/support/MapBlocks.h"
#include "tests/gui/support/GuiClick.h"
#include "tests/gui/support/GuiPump.h"
#include "tests/gui/support/GuiScreenshot.h"
#include "tests/gui/support/XPopupWindows.h"
#include "tests/postprocessing/PlantedRecording.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"
#include "ui/DialogRunner.h"
#include "ui/wx/ComboListCtrlFace.h"
#include "ui/wx/ControlFace.h"
#include "ui/wx/InPlaceComboFace.h"

namespace {

using Options = CDlgConversionOptions;
using Properties = CDlgConversionChannelProperties;

// A left click in the middle of a cell, on the list's rows window, which takes the focus.
void ClickCell(wxListCtrl& list, int row, int column) {
  wxWindow* rows = RowsWindowOf(&list);
  wxFocusEvent focus(wxEVT_SET_FOCUS, rows->GetId());
  focus.SetEventObject(rows);
  rows->HandleWindowEvent(focus);
  wxRect cell;
  ASSERT_TRUE(list.GetSubItemRect(row, column, cell));
  const wxPoint at = cell.GetPosition() + wxPoint(cell.width / 2, cell.height / 2) - rows->GetPosition();
  for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
    wxMouseEvent event(type);
    event.SetPosition(at);
    event.SetEventObject(rows);
    rows->HandleWindowEvent(event);
  }
}

void Choose(wxComboBox& combo, const std::string& text) {
  const int at = combo.FindString(ToWx(text), true);
  ASSERT_GE(at, 0) << text;
  combo.SetSelection(at);
  for (wxEventType type : {wxEVT_COMBOBOX, wxEVT_COMBOBOX_CLOSEUP}) {
    wxCommandEvent event(type, combo.GetId());
    event.SetInt(at);
    event.SetEventObject(&combo);
    combo.HandleWindowEvent(event);
  }
}

int RowNamed(wxListCtrl& list, const std::string& name) {
  for (int r = 0; r < list.GetItemCount(); ++r)
    if (FromWx(list.GetItemText(r, 1)) == name) return r;
  return -1;
}

// Plays the user's part in a modal dialog on its face, then lets the toolkit
// take the dialog window down before the face goes, as the modal run does.
template <class TFace, class TModel>
void PlayModal(CWxEventLoop& loop, CDialog& dialog, wxWindow* parent, const std::function<void(TFace&)>& user) {
  TFace face(static_cast<TModel&>(dialog), parent);
  bool gone = false;
  wxWindow* widget = face.Widget();
  widget->Bind(wxEVT_DESTROY, [&gone, widget](wxWindowDestroyEvent& event) {
    event.Skip();
    if (event.GetEventObject() == widget) gone = true;
  });
  dialog.ShowWindow(SW_SHOW);
  user(face);
  if (dialog.IsWindow()) {
    ADD_FAILURE() << "the dialog is still open";
    dialog.ExecuteCommand(IDCANCEL);
  }
  EXPECT_TRUE(PumpUntil(
      loop, [&] { return gone; }, 5));
}

struct SEditTemplate : ::testing::Test {
  SEditTemplate() {
    planted::WriteRecording(in.File("rec1.map"), spikes, 24, spikes);
    WriteFileText(in.File("job.lsm"), "rec1.map\n");
    EXPECT_TRUE(planted::WriteWorkspace(home.File("job.ini"), out.Path(), "Elec1"));
    CRecentFiles recent(10);
    recent.AddToFront(home.File("job.ini"));
    recent.Write(home.File("Sorvale.ini"), "Post Processing Recent Workspaces");
    post.LoadSettings(home.File("Sorvale.ini"));
    postFace = std::make_unique<CDlgPostProcessingFace>(post, nullptr);
    // The user's part in the configurations dialog.
    RegisterDialogRunner(typeid(Options), [this](CDialog& d) {
      PlayModal<CDlgConversionOptionsFace, Options>(loop, d, postFace->Widget(),
                                                    [this](CDlgConversionOptionsFace& face) {
                                                      optionsFace = &face;
                                                      user(face);
                                                      optionsFace = nullptr;
                                                    });
    });
  }
  ~SEditTemplate() override {
    UnregisterDialogRunner(typeid(Options));
    UnregisterDialogRunner(typeid(Properties));
    postFace.reset();
    SettleGui(2);
  }

  CConversionWorkspace Saved() {
    CConversionWorkspace w;
    w.SetPath(home.File("job.ini"));
    EXPECT_EQ(w.Load(), 1);
    return w;
  }
  static SConversionChannelParams Record(const CConversionWorkspace& w, uint32_t id) {
    return w.GetChannelParams(w.FindChannelParams(id));
  }

  CScopedProgramHome home;
  CTempDir in, out;
  const std::vector<uint32_t> spikes = {1200, 2249, 3333, 4800};
  CWxEventLoop loop;
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
  CDlgPostProcessing post{loop, in.Path()};
  std::unique_ptr<CDlgPostProcessingFace> postFace;
  std::function<void(CDlgConversionOptionsFace&)> user;
  CDlgConversionOptionsFace* optionsFace = nullptr;
};

TEST_F(SEditTemplate, OkStoresTheEditsInTheWorkspaceAndTheNextRunFollowsThem) {
  RegisterDialogRunner(typeid(Properties), [this](CDialog& d) {
    PlayModal<CDlgConversionChannelPropertiesFace, Properties>(
        loop, d, optionsFace->Widget(), [](CDlgConversionChannelPropertiesFace& face) {
          wxDialog& p = *face.Widget();
          wxDynamicCast(p.FindWindow(Properties::kNewName), wxTextCtrl)->SetValue("Spike");
          wxDynamicCast(p.FindWindow(Properties::kSegmentedName), wxTextCtrl)->SetValue("Spk");
          ClickButton(p, wxID_OK);
        });
  });
  user = [this](CDlgConversionOptionsFace& face) {
    wxDialog& d = *face.Widget();
    wxListCtrl& continuous = *face.List(Options::kContinuousList);
    wxListCtrl& events = *face.List(Options::kEventList);
    ASSERT_EQ(continuous.GetItemCount(), 1);
    EXPECT_EQ(FromWx(continuous.GetItemText(0, 3)), "Elec1_s");
    EXPECT_EQ(FromWx(continuous.GetItemText(0, 4)), "20.000 KHz");
    EXPECT_EQ(FromWx(wxDynamicCast(d.FindWindow(Options::kTemplatePath), wxStaticText)->GetLabel()),
              home.File("job.ini"));
    const int det = RowNamed(events, "Det1");
    ASSERT_GE(det, 0);

    // Det1 gets its mapping from the drop-down: one click selects the row, the next opens it.
    ClickCell(events, det, Options::kMappingColumn);
    ClickCell(events, det, Options::kMappingColumn);
    ASSERT_NE(face.EventListFace()->ComboFace(), nullptr);
    wxComboBox& combo = *face.EventListFace()->ComboFace()->Widget();
    EXPECT_EQ(combo.GetCount(), 2u);  // the empty entry and Elec1
    EXPECT_TRUE(SaveScreenshot(d, "WorkspaceConfigurationsMapping"));
    Choose(combo, "Elec1");
    EXPECT_TRUE(PumpUntil(
        loop, [&] { return face.EventListFace()->ComboFace() == nullptr; }, 5));
    EXPECT_EQ(FromWx(events.GetItemText(det, Options::kMappingColumn)), "Elec1");

    // Elec1 is not converted and gets new names through its properties; segmented information is not passed.
    continuous.CheckItem(0, false);
    ClickCell(continuous, 0, 1);
    EXPECT_FALSE(events.GetItemState(det, wxLIST_STATE_SELECTED));
    // A double click on the row opens its properties.
    wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, Options::kContinuousList);
    activated.m_itemIndex = 0;
    activated.SetEventObject(&continuous);
    continuous.HandleWindowEvent(activated);
    EXPECT_TRUE(PumpUntil(
        loop, [&] { return FromWx(continuous.GetItemText(0, 2)) == "Spike"; }, 5));
    EXPECT_EQ(FromWx(continuous.GetItemText(0, 2)), "Spike");
    EXPECT_EQ(FromWx(continuous.GetItemText(0, 3)), "Spk");
    EXPECT_FALSE(continuous.IsItemChecked(0));
    wxDynamicCast(d.FindWindow(Options::kPassSegmented), wxCheckBox)->SetValue(false);
    EXPECT_TRUE(SaveScreenshot(d, "WorkspaceConfigurations"));
    ClickButton(d, wxID_OK);
  };
  ClickButton(*postFace->Widget(), postdlg::kEditTemplate);
  EXPECT_TRUE(shell.prompts.empty());

  const CConversionWorkspace w = Saved();
  EXPECT_EQ(Record(w, planted::kSource).GetConvert(), 0);
  EXPECT_EQ(Record(w, planted::kSource).GetOutputChannelName(), "Spike");
  EXPECT_EQ(Record(w, planted::kSource).GetParams().sSegmentedChannelName, "Spk");
  EXPECT_EQ(Record(w, planted::kDetections).GetAnalogChannelName(), "Elec1");
  EXPECT_EQ(Record(w, planted::kDetections).GetAnalogChannelId(), planted::kSource);
  EXPECT_EQ(w.GetPassSegmentedInfo(), 0);
  EXPECT_EQ(w.GetPassContinuousInfo(), 1);

  // The post-processing dialog took the workspace back, with its rows checked as before.
  wxListCtrl& channels = *postFace->Channels();
  ASSERT_EQ(channels.GetItemCount(), 1);
  EXPECT_EQ(FromWx(channels.GetItemText(0, 2)), "Spk");
  EXPECT_TRUE(channels.IsItemChecked(0));
  EXPECT_TRUE(postFace->MapFiles()->IsItemChecked(0));

  // The run keeps the spikes and drops the samples of the channel that is not converted.
  ClickButton(*postFace->Widget(), postdlg::kStartStop);
  ASSERT_TRUE(PumpUntil(
      loop, [&] { return !post.IsRunning(); }, 30));
  for (const auto& p : shell.prompts) ADD_FAILURE() << p.caption << ": " << p.text;
  std::vector<uint32_t> times;
  size_t continuousSamples = 0;
  for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(out.File("rec1Post.map"))) {
    if (b.id == planted::kSource)
      continuousSamples += b.samples.size();
    else if (b.samples.size() == 30)
      times.push_back(b.timeStamp);
  }
  EXPECT_EQ(continuousSamples, 0u);
  EXPECT_EQ(times, spikes);
}

TEST_F(SEditTemplate, CancelLeavesTheWorkspaceAndTheDialogAsTheyWere) {
  user = [](CDlgConversionOptionsFace& face) {
    face.List(Options::kContinuousList)->CheckItem(0, false);
    wxDynamicCast(face.Widget()->FindWindow(Options::kPassContinuous), wxCheckBox)->SetValue(false);
    ClickButton(*face.Widget(), wxID_CANCEL);
  };
  ClickButton(*postFace->Widget(), postdlg::kEditTemplate);
  EXPECT_TRUE(shell.prompts.empty());
  EXPECT_EQ(Record(Saved(), planted::kSource).GetConvert(), 1);
  EXPECT_EQ(Saved().GetPassContinuousInfo(), 1);
  EXPECT_EQ(postFace->Channels()->GetItemCount(), 1);
}

// The program's own modal run of the dialog: shown over the program's
// windows until its OK ends it.
TEST_F(SEditTemplate, TheProgramsModalFaceRunsUntilOk) {
  RegisterPostProcessingFaces();
  post.ShowWindow(SW_SHOW);
  bool pressed = false;
  int tries = 0;
  std::function<void()> pressOk = [&] {
    for (wxWindow* window : wxTopLevelWindows) {
      if (window->IsShown() && FromWx(window->GetLabel()) == "Workspace Configurations") {
        EXPECT_FALSE(postFace->Widget()->IsEnabled());  // the other windows wait
        pressed = true;
        return ClickButton(*window, wxID_OK);
      }
    }
    if (++tries < 100) return wxTheApp->CallAfter(pressOk);
    ADD_FAILURE() << "the dialog did not show";
    for (wxWindow* window : wxTopLevelWindows)
      if (auto* dialog = wxDynamicCast(window, wxDialog); dialog && dialog != postFace->Widget())
        ClickButton(*dialog, wxID_CANCEL);
  };
  wxTheApp->CallAfter(pressOk);
  ClickButton(*postFace->Widget(), postdlg::kEditTemplate);
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(postFace->Widget()->IsEnabled());
  EXPECT_TRUE(shell.prompts.empty());
  EXPECT_EQ(postFace->Channels()->GetItemCount(), 1);
}

// The Mapping drop-down used as a user uses it, through the X server with a
// window manager deciding the focus: its arrow clicked and an entry clicked
// in the list that opens, or the list opened with Alt+Down and an entry
// taken with Down and Enter.
TEST(WorkspaceConfigurationsMapping, AMappingIsPickedByMouseAndByKeyboard) {
  if (!WindowManagerRunning()) GTEST_SKIP() << "the drop-down's list and the focus are the window manager's";
  CScopedProgramHome home;
  CTempDir in;
  planted::WriteThreeUnitRecording(in.File("rec.map"), 8);
  CWxEventLoop loop;
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
  Options dlg(loop);
  dlg.LoadRecentWorkspace(home.File("Sorvale.ini"));  // none yet: nothing is mapped
  dlg.ScanRecordingFile(in.File("rec.map"));
  dlg.OnInitDialog();
  CDlgConversionOptionsFace face(dlg, nullptr);
  wxDialog& d = *face.Widget();
  dlg.ShowWindow(SW_SHOW);
  d.Raise();
  // The clicks go through the X server: the dialog must be the window under them.
  ASSERT_TRUE(PumpUntil(
      loop, [&] { return d.IsActive(); }, 5));
  SettleGui(10);
  wxListCtrl& events = *face.List(Options::kEventList);
  wxWindow* rows = RowsWindowOf(&events);
  wxUIActionSimulator input;
  const auto clickAt = [&](wxPoint screen) {
    input.MouseMove(screen);
    SettleGui(3);
    input.MouseClick();
    SettleGui(10);
  };
  const auto cellOnScreen = [&](int row) {
    wxRect cell;
    EXPECT_TRUE(events.GetSubItemRect(row, Options::kMappingColumn, cell));
    return rows->ClientToScreen(cell.GetPosition() + wxPoint(cell.width / 2, cell.height / 2) - rows->GetPosition());
  };
  // One click selects the row, the next (not so soon that it makes a double click) opens the drop-down.
  const auto openCombo = [&](int row) -> wxComboBox* {
    clickAt(cellOnScreen(row));
    wxMilliSleep(600);
    clickAt(cellOnScreen(row));
    CInPlaceComboFace* combo = face.EventListFace()->ComboFace();
    return combo ? combo->Widget() : nullptr;
  };
  const auto mapped = [&](uint32_t id) {
    const CConversionWorkspace& w = dlg.Workspace();
    return w.GetChannelParams(w.FindChannelParams(id)).GetAnalogChannelId();
  };
  const int det1 = RowNamed(events, "Det1"), det2 = RowNamed(events, "Det2");
  ASSERT_GE(det1, 0);
  ASSERT_GE(det2, 0);

  // By mouse.
  wxComboBox* combo = openCombo(det1);
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->GetCount(), 2u);  // the empty entry and Elec1
  const std::vector<SXRect> before = PopupWindowsOnScreen();
  clickAt(combo->ClientToScreen(wxPoint(combo->GetSize().x - 10, combo->GetSize().y / 2)));
  SXRect list;
  for (const SXRect& r : PopupWindowsOnScreen())
    if (std::find(before.begin(), before.end(), r) == before.end() && r.height > list.height) list = r;
  ASSERT_GT(list.height, 0) << "the arrow opened no list";
  ASSERT_NE(face.EventListFace()->ComboFace(), nullptr) << "the drop-down went when its list opened";
  EXPECT_TRUE(SaveScreenshot(d, "WorkspaceConfigurationsMappingOpen"));
  clickAt(wxPoint(list.x + list.width / 2, list.y + list.height * 3 / 4));  // the second entry
  EXPECT_TRUE(PumpUntil(
      loop, [&] { return face.EventListFace()->ComboFace() == nullptr; }, 5));
  EXPECT_EQ(FromWx(events.GetItemText(det1, Options::kMappingColumn)), "Elec1");
  EXPECT_EQ(mapped(planted::kUnitDetections[0]), planted::kSource);

  // By keyboard.
  ASSERT_NE(combo = openCombo(det2), nullptr);
  input.KeyDown(WXK_DOWN, wxMOD_ALT);
  input.KeyUp(WXK_DOWN, wxMOD_ALT);
  SettleGui(20);
  ASSERT_NE(face.EventListFace()->ComboFace(), nullptr) << "the drop-down went when its list opened";
  input.Char(WXK_DOWN);
  SettleGui(5);
  input.Char(WXK_RETURN);
  EXPECT_TRUE(PumpUntil(
      loop, [&] { return face.EventListFace()->ComboFace() == nullptr; }, 5));
  EXPECT_EQ(FromWx(events.GetItemText(det2, Options::kMappingColumn)), "Elec1");
  EXPECT_EQ(mapped(planted::kUnitDetections[1]), planted::kSource);
  d.Raise();
  EXPECT_TRUE(SaveScreenshot(d, "WorkspaceConfigurationsMapped"));
  for (const auto& p : shell.prompts) ADD_FAILURE() << p.caption << ": " << p.text;
  dlg.ExecuteCommand(IDCANCEL);
}

}  // namespace
