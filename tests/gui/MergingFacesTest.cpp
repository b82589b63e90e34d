/*
 * Tests that drive the merging dialogs' wx faces by sending synthetic mouse, key, button, combo
 * box and text-enter events straight to their widgets, then check both the widgets and the model
 * dialogs behind them. Each test writes small recordings with the map file builder into temporary
 * folders. It then creates a model dialog on a CWxEventLoop, held by a unique_ptr<CDialog>, and
 * builds the matching face over it. Next it shows the model and pumps the loop before acting, and
 * finally tears down by hiding the face, destroying the model window, pumping and releasing the
 * face. A scripted shell answers folder choices and questions from queues and records every
 * prompt, so message boxes can be checked as text.
 */
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "merging/DlgMerging.h"
#include "merging/DlgMergingSelectChannels.h"
#include "merging/ListCtrlEditable.h"
#include "merging/wx/DlgMergingFace.h"
#include "merging/wx/DlgMergingSelectChannelsFace.h"
#include "merging/wx/ListCtrlEditableFace.h"
#include "platform/ShellServices.h"
#include "platform/wx/WxEventLoop.h"
#include "ui/DialogRunner.h"
#include "tests/filters/support/MapBlocks.h"
#include "tests/gui/support/GuiScreenshot.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/TempDir.h"

namespace {

// Lets queued GUI and model-loop work run to completion. Each of three rounds settles the GUI,
// then drains the model loop until PumpOnce reports nothing left. Work that a handler posts while
// one round is draining is picked up by a later round.
void Pump(CWxEventLoop& loop) {
  for (int i = 0; i < 3; ++i) {
    SettleGui(2);
    while (loop.PumpOnce()) {
    }
  }
}

// A left click at a point of a window's client area.
void Click(wxWindow* window, wxPoint point) {
  // Both events go straight to the window's handlers rather than through the system pointer, so no
  // real mouse moves. The point is read in the window's own client coordinates, and the down event
  // always comes before the up event.
  wxMouseEvent down(wxEVT_LEFT_DOWN);
  down.SetPosition(point);
  down.SetEventObject(window);
  window->HandleWindowEvent(down);
  wxMouseEvent up(wxEVT_LEFT_UP);
  up.SetPosition(point);
  up.SetEventObject(window);
  window->HandleWindowEvent(up);
}

// "Files for merging" as the merging dialog shows it, in a dialog that
// records what the list tells it.
class CFilesDialog : public CDialog {
 public:
  // Three rows by five columns of fixed text. The shift column 4 holds "0.0", "1.0" and "2.0" for
  // rows 0 to 2, and the end times are 10.000, 11.000 and 12.000.
  explicit CFilesDialog(IEventLoop& loop) : CDialog(loop, 0) {
    SetWindowText("Files for merging");
    const char* titles[] = {"File", "Start", "End", "Date", "Shift (s)"};
    const int widths[] = {120, 70, 70, 90, 80};
    for (int c = 0; c < 5; ++c) files.InsertColumn(c, titles[c], widths[c]);
    for (int r = 0; r < 3; ++r) {
      files.InsertItem(r, "rec000" + std::to_string(r + 1) + ".map");
      files.SetItemText(r, 1, "0.000");
      files.SetItemText(r, 2, std::to_string(10 + r) + ".000");
      files.SetItemText(r, 3, "2020-01-0" + std::to_string(r + 1));
      files.SetItemText(r, 4, std::to_string(r) + ".0");
    }
  }
  // The editable list under test, built with this dialog as owner and control id 1046.
  CListCtrlEditable files{*this, 1046};
  // One (wParam, lParam) pair per cell-changed message, in arrival order; the tests read these as
  // (row, column).
  std::vector<std::pair<int, int>> changes;

 protected:
  // Only WM_LISTEDIT_CELL_CHANGED is recorded, and every message is answered with 0.
  intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, const std::string&) override {
    if (message == WM_LISTEDIT_CELL_CHANGED) changes.emplace_back(int(wParam), int(lParam));
    return 0;
  }
};

// Shows the dialog's file list in a vertical sizer, with a minimum size large enough for all five
// columns.
class CFilesDialogFace : public CDialogFace {
 public:
  CFilesDialogFace(CFilesDialog& model, wxWindow* parent) : CDialogFace(model, parent) {
    auto* controls = new wxBoxSizer(wxVERTICAL);
    // The list face lives as long as this face through the unique_ptr, and is parented to this
    // face's widget.
    list = std::make_unique<CListCtrlEditableFace>(model.files, Widget());
    list->Widget()->SetMinSize(wxSize(450, 140));
    controls->Add(list->Widget(), 1, wxEXPAND);
    Finish(controls);
  }
  std::unique_ptr<CListCtrlEditableFace> list;
};

}  // namespace

// Covers opening the in-place editor on a cell, committing it with Enter, committing and moving it
// by clicking another row, and ending it with a header click.
TEST(MergingFaces, ShiftCellsAreEditedInPlace) {
  CWxEventLoop loop;
  auto* dialog = new CFilesDialog(loop);
  std::unique_ptr<CDialog> owner(dialog);
  auto face = std::make_unique<CFilesDialogFace>(*dialog, nullptr);
  dialog->ShowWindow(SW_SHOW);
  Pump(loop);
  CListCtrlEditableFace& list = *face->list;
  // GetSubItemRect gives the cell in list-widget coordinates. Subtracting the rows window's
  // position converts the cell's centre into that window's client coordinates, which is where
  // Click expects its point.
  auto centre = [&](int row, int column) {
    wxRect cell;
    EXPECT_TRUE(list.Widget()->GetSubItemRect(row, column, cell));
    return cell.GetPosition() + wxPoint(cell.width / 2, cell.height / 2) - list.RowsWindow()->GetPosition();
  };

  // A click on row 1's shift opens the edit box there, holding the cell's text "1.0" fully
  // selected (characters 0 to 3) and carrying id 1001.
  Click(list.RowsWindow(), centre(1, 4));
  Pump(loop);
  wxTextCtrl* edit = list.EditBox();
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->IsShown());
  EXPECT_EQ(edit->GetId(), 1001);
  EXPECT_EQ(edit->GetValue(), "1.0");
  long from = 0, to = 0;
  edit->GetSelection(&from, &to);
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, 3);
  edit->SetValue("2.5");
  EXPECT_TRUE(SaveScreenshot(*face->Widget(), "ListCtrlEditableEditing"));
  // Enter commits the text: the box hides, the cell reads "2.5" and one change (1, 4) reaches the
  // dialog.
  wxCommandEvent enter(wxEVT_TEXT_ENTER, edit->GetId());
  enter.SetEventObject(edit);
  edit->HandleWindowEvent(enter);
  EXPECT_FALSE(edit->IsShown());
  EXPECT_EQ(list.Widget()->GetItemText(1, 4), "2.5");
  EXPECT_EQ(dialog->changes, (std::vector<std::pair<int, int>>{{1, 4}}));

  // Editing row 0, a click on row 2's shift commits row 0 and moves the box.
  Click(list.RowsWindow(), centre(0, 4));
  // The box is now on row 0; the new text is only committed when the box leaves the row.
  Pump(loop);
  edit->SetValue("-1.5");
  Click(list.RowsWindow(), centre(2, 4));
  Pump(loop);
  EXPECT_EQ(list.Widget()->GetItemText(0, 4), "-1.5");
  EXPECT_TRUE(edit->IsShown());
  // Clicking row 2 records (0, 4) and reopens the box with row 2's own text "2.0".
  EXPECT_EQ(edit->GetValue(), "2.0");
  // A click on a column header commits and ends the edit.
  edit->SetValue("4");
  // A synthetic column click on column 1 must commit the pending "4" and close the editor, leaving
  // no current item (-1).
  wxListEvent header(wxEVT_LIST_COL_CLICK, list.Widget()->GetId());
  header.m_col = 1;
  header.SetEventObject(list.Widget());
  list.Widget()->HandleWindowEvent(header);
  EXPECT_FALSE(edit->IsShown());
  EXPECT_EQ(dialog->files.GetCurrentItem(), -1);
  EXPECT_EQ(list.Widget()->GetItemText(2, 4), "4");
  // Each commit adds exactly one entry, in the order the cells were left.
  EXPECT_EQ(dialog->changes, (std::vector<std::pair<int, int>>{{1, 4}, {0, 4}, {2, 4}}));
  EXPECT_TRUE(SaveScreenshot(*face->Widget(), "ListCtrlEditable"));

  // The face is hidden and the model window destroyed before the face is released. The pump lets
  // the destroy run while both objects still exist.
  if (face->Widget()) face->Widget()->Hide();
  if (dialog->IsWindow()) dialog->DestroyWindow();
  Pump(loop);
  face.reset();
  SettleGui(2);
}

// Two recordings with three channels each, of which only 10001 and 10003 get analog data.
TEST(MergingFaces, SelectChannelsDialogShowsEachFilesChannels) {
  CTempDir dir;
  std::vector<std::string> paths;
  for (const char* name : {"rec0001.map", "rec0002.map"}) {
    mapbuild::CMapFileBuilder b;
    b.Header({.mapFormat = 4});
    b.System({.boards = 1, .groups = 0});
    b.Board({.channelRecords = 3, .analogIn = 3});
    b.Channel(mapbuild::Continuous(10001, "Elec 1"));
    b.Channel(mapbuild::Continuous(10002, "Elec 2"));
    b.Channel(mapbuild::Continuous(10003, "Elec 3 of the left hippocampus"));
    b.AnalogData(10001, {1}, 10);
    b.AnalogData(10003, {1}, 10);
    b.EndMark();
    paths.push_back(dir.File(name));
    b.Save(paths.back());
  }
  CWxEventLoop loop;
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
  std::vector<SMergeFileInfo> selection;
  // The dialog writes its outcome into selection when OK is pressed; the working list is read
  // while the dialog is open.
  auto* dialog = new CDlgMergingSelectChannels(loop, selection, paths);
  std::unique_ptr<CDialog> owner(dialog);
  auto face = std::make_unique<CDlgMergingSelectChannelsFace>(*dialog, nullptr);
  dialog->ShowWindow(SW_SHOW);
  Pump(loop);
  EXPECT_EQ(face->Widget()->GetTitle(), "Select Channels");
  wxListCtrl* list = face->channels->Widget();
  // Two rows, for 10001 and 10003, the channels that were given samples. Column 1 holds the name
  // and column 2 the id.
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(list->GetItemText(0, 1), "Elec 1");
  EXPECT_EQ(list->GetItemText(1, 2), "10003");
  EXPECT_EQ(face->files->Widget()->GetCount(), 2u);

  list->CheckItem(1, true);  // the user checks 10003
  Pump(loop);
  // The check on row 1 reaches the first file's working list as channel entry 1 selected.
  EXPECT_EQ(dialog->GetWorkingList()[0].m_aChannels[1].m_bSelected, 1);
  wxCommandEvent toAll(wxEVT_CHECKBOX, int(CDlgMergingSelectChannels::kUseForAll));
  toAll.SetInt(1);
  toAll.SetEventObject(face->useForAll);
  // HandleWindowEvent does not change the control's state, so the check box is set first to match
  // the event sent.
  face->useForAll->SetValue(true);
  face->useForAll->HandleWindowEvent(toAll);
  EXPECT_TRUE(SaveScreenshot(*face->Widget(), "DlgMergingSelectChannels"));

  // The second file shows its own, still unchecked channels.
  wxCommandEvent pick(wxEVT_COMBOBOX, int(CDlgMergingSelectChannels::kFileCombo));
  pick.SetInt(1);
  pick.SetEventObject(face->files->Widget());
  // The combo box selection and the event's int are both set to 1, so the widget and the handler
  // agree on the file picked.
  face->files->Widget()->SetSelection(1);
  face->files->Widget()->HandleWindowEvent(pick);
  Pump(loop);
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_FALSE(list->IsItemChecked(1));
  // The header keeps its check box, and the long name is shown whole.
  wxListItem header;
  header.SetMask(wxLIST_MASK_IMAGE);
  ASSERT_TRUE(list->GetColumn(0, header));
  // A header image index of 0 or more means column 0 keeps its check box image.
  EXPECT_GE(header.GetImage(), 0);
  EXPECT_GE(list->GetColumnWidth(1), list->GetTextExtent("Elec 3 of the left hippocampus").x);
  EXPECT_TRUE(SaveScreenshot(*face->Widget(), "DlgMergingSelectChannelsSecondFile"));
  // Back to the first file, whose choice OK gives to every file.
  pick.SetInt(0);
  face->files->Widget()->SetSelection(0);
  face->files->Widget()->HandleWindowEvent(pick);
  Pump(loop);
  // Returning to file 0 shows its check on row 1 again, so each file keeps its own checks.
  EXPECT_TRUE(list->IsItemChecked(1));

  wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
  ok.SetEventObject(face->Widget());
  // The OK event goes to the OK button the face holds. With "use for all" on, the first file's
  // choice is expected in both files of selection.
  face->Widget()->FindWindow(wxID_OK)->HandleWindowEvent(ok);
  Pump(loop);
  EXPECT_EQ(dialog->GetResult(), IDOK);
  ASSERT_EQ(selection.size(), 2u);
  for (const SMergeFileInfo& file : selection) EXPECT_EQ(file.m_aChannels[1].m_bSelected, 1) << file.m_sFileName;

  if (face->Widget()) face->Widget()->Hide();
  if (dialog->IsWindow()) dialog->DestroyWindow();
  Pump(loop);
  face.reset();
  SettleGui(2);
}

namespace {

// A recording with channel data records ('5') of channels 10001 and 10002
// at 20 kHz, 600 samples each from time stamp 0; sample k of channel j holds
// first + 1000 j + k.
void SaveChannelRecording(const std::string& path, int first) {
  // Map format 3 at 20 kHz: 600 samples per channel span 30 ms, which matches the header's end
  // time of 0.03.
  mapbuild::CMapFileBuilder b;
  b.Header({.appVersion = 60, .startTime = 0.0, .endTime = 0.03, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 2, .analogIn = 2});
  for (uint16_t id : {10001, 10002}) {
    mapbuild::SChannelFields channel = mapbuild::Continuous(id, "Elec " + std::to_string(id - 10000));
    channel.rateKHz = 20.0f;
    b.Channel(channel);
  }
  // Each channel is written as two 300-sample records at time stamps 0 and 300. Value = first +
  // 1000 j + part·300 + k; for example, first 10000, channel 10002, part 1, k 5 gives 11305.
  for (uint32_t part = 0; part < 2; ++part)
    for (int j = 0; j < 2; ++j) {
      std::vector<int16_t> v(300);
      for (int k = 0; k < 300; ++k) v[size_t(k)] = int16_t(first + 1000 * j + int(part) * 300 + k);
      b.AnalogData(int16_t(10001 + j), v, part * 300);
    }
  b.EndMark();
  b.Save(path);
}

// Sends a command event of the given type carrying the control's own id. A radio button is set to
// true first, because handling the event alone leaves it unchanged.
template <class TWidget>
void Press(TWidget* control, wxEventType type) {
  wxCommandEvent event(type, control->GetId());
  event.SetEventObject(control);
  if constexpr (std::is_same_v<TWidget, wxRadioButton>) control->SetValue(true);
  control->HandleWindowEvent(event);
}

// Collects one column's text from every row, top to bottom; an empty list gives an empty vector.
std::vector<std::string> Texts(wxListCtrl* list, int column = 0) {
  std::vector<std::string> texts;
  for (int i = 0; i < list->GetItemCount(); ++i) texts.push_back(list->GetItemText(i, column).ToStdString());
  return texts;
}

}  // namespace

// The whole way of a user: folders from the choosers, files moved in with
// the buttons and Ctrl+A, sorted by a header click, a shift typed in place,
// channels dropped in "Select Channels", then Start; the merged file read
// back holds the chosen channels, renumbered and shifted as chosen.
TEST(MergingFaces, FilesChosenInTheWindowMergeAsChosen) {
  // r2's values run 10000 above r1's, so samples in the merged file show which input they came
  // from.
  CTempDir in, out, home;
  SaveChannelRecording(in.File("r1.map"), 0);
  SaveChannelRecording(in.File("r2.map"), 10000);
  CWxEventLoop loop;
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
  auto* dialog = new CDlgMerging(loop, shell);
  std::unique_ptr<CDialog> owner(dialog);
  dialog->LoadOptions(home.File("Sorvale.ini"));
  auto face = std::make_unique<CDlgMergingFace>(*dialog, nullptr);
  dialog->ShowWindow(SW_SHOW);
  Pump(loop);
  wxListCtrl* source = face->sourceList->Widget();
  wxListCtrl* merge = face->mergeList->Widget();
  // Select Channels stays disabled while the merge list is empty, even after a forced update-UI
  // pass.
  EXPECT_FALSE(face->selectChannels->IsEnabled());
  face->Widget()->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  EXPECT_FALSE(face->selectChannels->IsEnabled());

  // The next folder chooser answers with in's path; browsing writes it into the input folder edit.
  shell.QueueChoice(in.Path());
  Press(face->browseInput, wxEVT_BUTTON);
  EXPECT_EQ(FromWx(dynamic_cast<wxTextCtrl*>(face->Widget()->FindWindow(int(CDlgMerging::kInputFolder)))->GetValue()),
            in.Path());
  EXPECT_EQ(source->GetItemCount(), 0);  // list files only, and there are none
  // Input type 1 lists the .map files of the folder, in name order.
  Press(face->inputTypes[1], wxEVT_RADIOBUTTON);
  EXPECT_EQ(Texts(source), (std::vector<std::string>{"r1.map", "r2.map"}));
  shell.QueueChoice(out.Path());
  Press(face->browseOutput, wxEVT_BUTTON);
  dynamic_cast<wxTextCtrl*>(face->Widget()->FindWindow(int(CDlgMerging::kOutputFile)))->SetValue("merged");

  // r2 by ">", then r1 by Ctrl+A and ">": r2 comes first until the Name header sorts.
  source->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  Press(face->toMerge, wxEVT_BUTTON);
  EXPECT_EQ(Texts(source), (std::vector<std::string>{"r1.map"}));
  // Ctrl+A is sent to the rows window, where the list face handles keys, and selects every source
  // row.
  wxKeyEvent ctrlA(wxEVT_KEY_DOWN);
  ctrlA.m_keyCode = 'A';
  ctrlA.m_controlDown = true;
  wxWindow* sourceRows = RowsWindowOf(source);
  ctrlA.SetEventObject(sourceRows);
  sourceRows->HandleWindowEvent(ctrlA);
  EXPECT_TRUE(source->GetItemState(0, wxLIST_STATE_SELECTED));
  Press(face->toMerge, wxEVT_BUTTON);
  EXPECT_EQ(source->GetItemCount(), 0);
  EXPECT_EQ(Texts(merge), (std::vector<std::string>{"r2.map", "r1.map"}));
  wxListEvent header(wxEVT_LIST_COL_CLICK, merge->GetId());
  // The Name column click sorts the merge rows by name, turning r2, r1 into r1, r2.
  header.m_col = CDlgMerging::eName;
  header.SetEventObject(merge);
  merge->HandleWindowEvent(header);
  EXPECT_EQ(Texts(merge), (std::vector<std::string>{"r1.map", "r2.map"}));
  EXPECT_TRUE(face->selectChannels->IsEnabled());
  Pump(loop);

  // r2 shifted by 10 ms, typed into its Shift cell.
  wxRect cell;
  // Row 1 is r2 after the sort. A shift typed as "0.01" is shown with six decimals, and r1's shift
  // stays 0.
  ASSERT_TRUE(merge->GetSubItemRect(1, CDlgMerging::eShift, cell));
  Click(face->mergeList->RowsWindow(),
        cell.GetPosition() + wxPoint(cell.width / 2, cell.height / 2) - face->mergeList->RowsWindow()->GetPosition());
  Pump(loop);
  wxTextCtrl* edit = face->mergeList->EditBox();
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(edit->IsShown());
  edit->SetValue("0.01");
  wxCommandEvent enter(wxEVT_TEXT_ENTER, edit->GetId());
  enter.SetEventObject(edit);
  edit->HandleWindowEvent(enter);
  EXPECT_EQ(merge->GetItemText(1, CDlgMerging::eShift), "0.010000");
  EXPECT_EQ(merge->GetItemText(0, CDlgMerging::eShift), "0.000000");

  // "Select Channels": both channels of r1, only 10001 of r2.
  bool shown = false;
  // While registered, pressing Select Channels hands the model to this runner in place of a real
  // modal run. The runner builds the face over the merging face, checks both channels of r1,
  // switches to r2, checks only its row 0 (10001) and presses OK.
  RegisterDialogRunner(typeid(CDlgMergingSelectChannels), [&](CDialog& model) {
    CDlgMergingSelectChannelsFace channels(static_cast<CDlgMergingSelectChannels&>(model), face->Widget());
    model.ShowWindow(SW_SHOW);
    shown = true;
    SettleGui(2);
    wxListCtrl* list = channels.channels->Widget();
    EXPECT_EQ(Texts(list, 2), (std::vector<std::string>{"10001", "10002"}));
    list->CheckItem(0, true);
    list->CheckItem(1, true);
    Pump(loop);
    wxCommandEvent pick(wxEVT_COMBOBOX, int(CDlgMergingSelectChannels::kFileCombo));
    pick.SetInt(1);
    pick.SetEventObject(channels.files->Widget());
    channels.files->Widget()->SetSelection(1);
    channels.files->Widget()->HandleWindowEvent(pick);
    list->CheckItem(0, true);
    Pump(loop);
    EXPECT_FALSE(list->IsItemChecked(1));
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(channels.Widget());
    channels.Widget()->FindWindow(wxID_OK)->HandleWindowEvent(ok);
  });
  Press(face->selectChannels, wxEVT_BUTTON);
  // Unregistered right after the press, so no later dialog of this type reaches the runner.
  UnregisterDialogRunner(typeid(CDlgMergingSelectChannels));
  EXPECT_TRUE(shown);
  // Both files end up in the run's selection.
  ASSERT_EQ(dialog->Run().Selection().size(), 2u);
  EXPECT_TRUE(SaveScreenshot(*face->Widget(), "DlgMergingChosen"));

  // While the run goes on, moving files in is disabled.
  Press(face->startStop, wxEVT_BUTTON);
  EXPECT_TRUE(dialog->Run().IsRunning());
  EXPECT_FALSE(face->toMerge->IsEnabled());
  // At most 500 pump rounds for the run to finish.
  for (int i = 0; i < 500 && dialog->Run().IsRunning(); ++i) Pump(loop);
  ASSERT_FALSE(dialog->Run().IsRunning());
  // Any prompt shown during the run fails the test, with its caption and text in the message.
  for (const auto& prompt : shell.prompts) ADD_FAILURE() << prompt.caption << ": " << prompt.text;
  EXPECT_EQ(face->status->GetLabel(), "Done");
  EXPECT_TRUE(face->toMerge->IsEnabled());
  ASSERT_EQ(dialog->Run().GetMadeOutputs().size(), 1u);

  // Time stamp -> value per channel; r2's channels are 64 higher and 200 samples (10 ms at 20 kHz) later.
  std::map<uint16_t, std::map<uint32_t, int>> samples;
  // Every data block of the single output is spread into per-channel maps from time stamp to
  // value.
  for (const mapblocks::SBlock& b : mapblocks::ReadBlocks(dialog->Run().GetMadeOutputs()[0]))
    for (size_t i = 0; i < b.samples.size(); ++i) samples[b.id][b.timeStamp + uint32_t(i)] = b.samples[i];
  // Expected: 10001 from r1 starting at 0 with value 0; 10002 from r1 starting at 0 with 1000; and
  // r2's 10001 renumbered to 10065, starting at 200 with 10000. r2's 10002 was not chosen, so
  // three channels in all.
  const std::map<uint16_t, std::pair<uint32_t, int>> expected = {
      {10001, {0, 0}}, {10002, {0, 1000}}, {10001 + 64, {200, 10000}}};  // first time stamp, first value
  ASSERT_EQ(samples.size(), expected.size());
  for (const auto& [id, start] : expected) {
    ASSERT_EQ(samples[id].size(), 600u) << id;
    // Each value is the first value plus the distance from the first time stamp. For example,
    // 10065 at t = 205 must hold 10005, which is r2's sample 5.
    for (const auto& [t, v] : samples[id]) ASSERT_EQ(v, start.second + int(t - start.first)) << id << " at " << t;
  }
  EXPECT_TRUE(SaveScreenshot(*face->Widget(), "DlgMergingMerged"));
  face.reset();
  SettleGui(2);
}

TEST(MergingFaces, MergingDialogRunsAMergeFromItsStartButton) {
  CTempDir dir;
  for (const char* name : {"rec0001.map", "rec0002.map"}) {
    mapbuild::CMapFileBuilder b;
    // Two one-channel recordings of 300 samples each, small enough that the run finishes within
    // the pump limit.
    b.Header({.appVersion = 60, .startTime = 0.0, .endTime = 0.015, .mapFormat = 3});
    b.System({.boards = 1, .groups = 0});
    b.Board({.channelRecords = 1, .analogIn = 1, .digitalIn = 0, .portRecords = 0});
    mapbuild::SChannelFields channel = mapbuild::Continuous(10001, "Elec 1", 302);
    channel.rateKHz = 20.0f;
    b.Channel(channel);
    b.BoardData(1, mapbuild::CBoardItems().Analog(10001, std::vector<int16_t>(300, 5), 0));
    b.EndMark();
    b.Save(dir.File(name));
  }
  CWxEventLoop loop;
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
  auto* dialog = new CDlgMerging(loop, shell);
  std::unique_ptr<CDialog> owner(dialog);
  dialog->LoadOptions(dir.File("Sorvale.ini"));
  // Folders and output name are set on the model before the face is built, so the face starts from
  // them.
  dialog->m_sInputFolder = dialog->m_sOutputFolder = dir.Path();
  dialog->m_sOutputFile = "merged";
  dialog->m_nMaxSize = 1;
  dialog->m_nMaxTime = 0;
  // AddMergeRow returns 1 for each recording added.
  ASSERT_EQ(dialog->AddMergeRow(dir.File("rec0001.map")), 1);
  ASSERT_EQ(dialog->AddMergeRow(dir.File("rec0002.map")), 1);
  auto face = std::make_unique<CDlgMergingFace>(*dialog, nullptr);
  dialog->ShowWindow(SW_SHOW);
  Pump(loop);
  EXPECT_EQ(face->Widget()->GetTitle(), "Merging");
  ASSERT_EQ(face->mergeList->Widget()->GetItemCount(), 2);
  EXPECT_EQ(face->mergeList->Widget()->GetItemText(1, 0), "rec0002.map");
  EXPECT_EQ(face->startStop->GetLabel(), "Start");
  // Move Down on the first row, then back up.
  for (const auto& [button, first] : {std::pair{face->moveDown, "rec0002.map"}, std::pair{face->moveUp, "rec0001.map"}}) {
    face->mergeList->Widget()->SetItemState(button == face->moveDown ? 0 : 1, wxLIST_STATE_SELECTED,
                                            wxLIST_STATE_SELECTED);
    wxCommandEvent move(wxEVT_BUTTON, button->GetId());
    move.SetEventObject(button);
    button->HandleWindowEvent(move);
    EXPECT_EQ(face->mergeList->Widget()->GetItemText(0, 0), first);
    EXPECT_EQ(dialog->GetRows()[0].m_sPath, dir.File(first));
  }
  EXPECT_TRUE(SaveScreenshot(*face->Widget(), "DlgMerging"));

  // During the run the button reads "Stop" and Cancel is disabled; both are restored when the run
  // ends.
  wxCommandEvent click(wxEVT_BUTTON, int(CDlgMerging::kStartStop));
  click.SetEventObject(face->startStop);
  face->startStop->HandleWindowEvent(click);
  EXPECT_TRUE(dialog->Run().IsRunning());
  EXPECT_EQ(face->startStop->GetLabel(), "Stop");
  EXPECT_FALSE(face->cancel->IsEnabled());
  for (int i = 0; i < 500 && dialog->Run().IsRunning(); ++i) Pump(loop);
  EXPECT_FALSE(dialog->Run().IsRunning());
  // A clean run shows no prompt and leaves exactly one output file on disk.
  EXPECT_TRUE(shell.prompts.empty());
  EXPECT_EQ(face->status->GetLabel(), "Done");
  EXPECT_EQ(face->startStop->GetLabel(), "Start");
  EXPECT_TRUE(face->cancel->IsEnabled());
  ASSERT_EQ(dialog->Run().GetMadeOutputs().size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(dialog->Run().GetMadeOutputs()[0]));
  EXPECT_TRUE(SaveScreenshot(*face->Widget(), "DlgMergingDone"));
  face.reset();
  SettleGui(2);
}

namespace {

// A message box runs the event loop while it waits: this one pumps it before
// answering.
class CPumpingShell : public CScriptedShell {
 public:
  // Runs whileShown, when set, before the scripted answer is given, so a test can drive the loop
  // while the question is open.
  int Prompt(const std::string& caption, const std::string& text, EPromptKind kind, int unattended) override {
    if (whileShown) whileShown();
    return CScriptedShell::Prompt(caption, text, kind, unattended);
  }
  std::function<void()> whileShown;
};

}  // namespace

// A run in the window: the button reads "Stop" and the status names the
// output whole on one line while it writes; Stop pauses the run while it asks,
// and No leaves no merged file.
TEST(MergingFaces, StopDuringAMergePausesItAndNoLeavesNoFile) {
  CTempDir dir;
  CTempDir out;
  for (const char* name : {"rec0001.map", "rec0002.map"}) {
    mapbuild::CMapFileBuilder b;
    // 3000 records of 300 samples per file give a run long enough to still be writing when Stop is
    // pressed.
    b.Header({.appVersion = 60, .startTime = 0.0, .endTime = 1.0, .mapFormat = 3});
    b.System({.boards = 1, .groups = 0});
    b.Board({.channelRecords = 1, .analogIn = 1, .digitalIn = 0, .portRecords = 0});
    mapbuild::SChannelFields channel = mapbuild::Continuous(10001, "Elec 1", 302);
    channel.rateKHz = 20.0f;
    b.Channel(channel);
    for (int i = 0; i < 3000; ++i)
      b.BoardData(1, mapbuild::CBoardItems().Analog(10001, std::vector<int16_t>(300, 5), uint32_t(300 * i)));
    b.EndMark();
    b.Save(dir.File(name));
  }
  CWxEventLoop loop;
  CPumpingShell shell;
  CScopedShell scopedShell{shell};
  auto* dialog = new CDlgMerging(loop, shell);
  std::unique_ptr<CDialog> owner(dialog);
  dialog->LoadOptions(dir.File("Sorvale.ini"));
  dialog->m_sInputFolder = dir.Path();
  // A long output folder name makes the status text long, to check that it is shown whole on one
  // line.
  dialog->m_sOutputFolder = out.Path() + "/a folder with a rather long name for the merged recordings";
  std::filesystem::create_directory(dialog->m_sOutputFolder);
  dialog->m_sOutputFile = "merged";
  dialog->m_nMaxSize = 150;
  dialog->m_nMaxTime = 0;
  ASSERT_EQ(dialog->AddMergeRow(dir.File("rec0001.map")), 1);
  ASSERT_EQ(dialog->AddMergeRow(dir.File("rec0002.map")), 1);
  auto face = std::make_unique<CDlgMergingFace>(*dialog, nullptr);
  dialog->ShowWindow(SW_SHOW);
  Pump(loop);

  wxCommandEvent click(wxEVT_BUTTON, int(CDlgMerging::kStartStop));
  click.SetEventObject(face->startStop);
  face->startStop->HandleWindowEvent(click);
  // The timer held while the run is stepped to its output and the window
  // shown as a tick leaves it.
  dialog->KillTimer(CDlgMerging::kMergeTimer);
  for (int i = 0; i < 100000 && dialog->Run().GetCurrentOutput().empty() && dialog->Run().IsRunning(); ++i)
    dialog->Run().MergeStep();
  const std::string output = dialog->Run().GetCurrentOutput();
  ASSERT_FALSE(output.empty());
  // RunShown refreshes the face from the run, in the way a timer tick would, before the labels are
  // read.
  face->RunShown();
  SettleGui(2);
  EXPECT_EQ(face->startStop->GetLabel(), "Stop");
  EXPECT_EQ(face->status->GetLabelText().ToStdString(), output);
  EXPECT_TRUE(SaveScreenshot(*face->Widget(), "DlgMergingRunning"));
  // The timer is restarted so that the pumping during the question below could advance the run if
  // it were not paused.
  dialog->SetTimer(CDlgMerging::kMergeTimer, CMergeRun::kTimerMs);

  const int atStop = dialog->Run().GetStepCount();
  int atAnswer = -1;
  // Twenty pump rounds while the question is open. An unchanged step count proves that no merge
  // step ran while waiting for the answer.
  shell.whileShown = [&] {
    for (int i = 0; i < 20; ++i) Pump(loop);
    atAnswer = dialog->Run().GetStepCount();
  };
  shell.QueueAnswer(eAnswerNo);
  // The second click on Start/Stop asks the queued question, answered No.
  face->startStop->HandleWindowEvent(click);
  shell.whileShown = nullptr;
  EXPECT_EQ(atAnswer, atStop);
  Pump(loop);
  EXPECT_FALSE(dialog->Run().IsRunning());
  EXPECT_EQ(face->status->GetLabel(), "Cancelled");
  EXPECT_EQ(face->startStop->GetLabel(), "Start");
  // After No, the output folder holds nothing: the partly written file is gone.
  EXPECT_TRUE(std::filesystem::is_empty(dialog->m_sOutputFolder));
  face.reset();
  SettleGui(2);
}

// A list moved in with ">" adds the recordings it names; the lines that add
// none (a missing file, a NUL byte, a line longer than any path, a text file
// named .map, a list) are named in one message, in line order, with their
// numbers and causes.
TEST(MergingFaces, ListLinesThatAddNoRecordingAreNamedInOneMessage) {
  CTempDir in, home;
  SaveChannelRecording(in.File("r1.map"), 0);
  SaveChannelRecording(in.File("r2.map"), 10000);
  // notes.map is a text file with a recording's name, and inner.lsm is a list holding one line.
  WriteFileText(in.File("notes.map"), "not a recording, though its name says so\n");
  WriteFileText(in.File("inner.lsm"), "r1.map\n");
  // 5000 bytes, longer than the 4095-byte path limit named in the message.
  const std::string longLine(5000, 'x');
  WriteFileText(in.File("job.lsm"), "r1.map\nmissing.map\nbad" + std::string(1, '\0') + "name.map\n" + longLine +
                                        "\nnotes.map\ninner.lsm\nr2.map\n");
  CWxEventLoop loop;
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
  auto* dialog = new CDlgMerging(loop, shell);
  std::unique_ptr<CDialog> owner(dialog);
  dialog->LoadOptions(home.File("Sorvale.ini"));
  auto face = std::make_unique<CDlgMergingFace>(*dialog, nullptr);
  dialog->ShowWindow(SW_SHOW);
  Pump(loop);
  shell.QueueChoice(in.Path());
  Press(face->browseInput, wxEVT_BUTTON);
  // Input type 0 lists the .lsm files of the folder: inner.lsm, then job.lsm.
  Press(face->inputTypes[0], wxEVT_RADIOBUTTON);
  wxListCtrl* source = face->sourceList->Widget();
  ASSERT_EQ(Texts(source), (std::vector<std::string>{"inner.lsm", "job.lsm"}));
  source->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  Press(face->toMerge, wxEVT_BUTTON);
  Pump(loop);

  EXPECT_EQ(Texts(face->mergeList->Widget()), (std::vector<std::string>{"r1.map", "r2.map"}));
  const std::string expected = "Lines of " + in.File("job.lsm") + " that were not added:" +
                               "\nline 2 (missing.map): the file does not exist" +
                               "\nline 3 (bad\\0name.map): the path holds a NUL byte, which no file name can hold" +
                               "\nline 4 (" + std::string(80, 'x') +
                               "...): the path is longer than the system allows (4095 bytes)" + "\nline 5 (" +
                               in.File("notes.map") + "): it is too short to be a recording" + "\nline 6 (" +
                               in.File("inner.lsm") + "): a list named in a list is not read";
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].caption, "Merging");
  EXPECT_EQ(shell.prompts[0].text, expected);
  face.reset();
  SettleGui(2);
}

// The header of the shift column follows the mode at each real click:
// "Gap" one after another, "Shift" side by side, from a dialog that opens
// one after another as it was left.
TEST(MergingFaces, ShiftColumnHeaderFollowsTheMode) {
  // One short recording is enough, since only the header text and merge type are checked.
  CTempDir dir;
  mapbuild::CMapFileBuilder b;
  b.Header({.appVersion = 60, .startTime = 0.0, .endTime = 0.015, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 1, .analogIn = 1, .digitalIn = 0, .portRecords = 0});
  b.Channel(mapbuild::Continuous(10001, "Elec 1", 302));
  b.BoardData(1, mapbuild::CBoardItems().Analog(10001, std::vector<int16_t>(300, 5), 0));
  b.EndMark();
  b.Save(dir.File("rec.map"));
  CWxEventLoop loop;
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
  auto* dialog = new CDlgMerging(loop, shell);
  std::unique_ptr<CDialog> owner(dialog);
  WriteFileText(dir.File("Sorvale.ini"), "[Merging Options]\nMerge Files Type=1\n");
  dialog->LoadOptions(dir.File("Sorvale.ini"));
  ASSERT_EQ(dialog->AddMergeRow(dir.File("rec.map")), 1);
  auto face = std::make_unique<CDlgMergingFace>(*dialog, nullptr);
  dialog->ShowWindow(SW_SHOW);
  Pump(loop);
  // Reads the shift column's current header text.
  const auto header = [&] {
    wxListItem column;
    column.SetMask(wxLIST_MASK_TEXT);
    face->mergeList->Widget()->GetColumn(CDlgMerging::eShift, column);
    return FromWx(column.GetText());
  };
  EXPECT_EQ(header(), "Gap");
  // Parallel, consecutive, parallel again, so that each direction of the change is covered.
  for (const auto& [radio, title] : {std::pair{face->parallel, "Shift"}, std::pair{face->consecutive, "Gap"},
                                     std::pair{face->parallel, "Shift"}}) {
    // A real mouse click through the system, unlike the synthetic events elsewhere. The pointer is
    // moved 8 pixels in from the radio's left edge at half its height, and the GUI settles before
    // the click so that the move is delivered first.
    wxUIActionSimulator mouse;
    mouse.MouseMove(radio->ClientToScreen(wxPoint(8, radio->GetSize().y / 2)));
    SettleGui(3);
    mouse.MouseClick();
    Pump(loop);
    // m_nMergeType is 1 for consecutive and 0 for parallel.
    EXPECT_EQ(dialog->m_nMergeType, radio == face->consecutive ? 1 : 0);
    EXPECT_TRUE(radio->GetValue());
    EXPECT_EQ(header(), title);
  }
  EXPECT_TRUE(SaveScreenshot(*face->Widget(), "DlgMergingParallel"));
  face.reset();
  SettleGui(2);
}

// Values typed into the window: a folder typed into its edit offers its
// files once Enter is pressed or the edit is left; a shift that is no number
// is refused with the word the other number fields give, and the rows keep
// theirs; times show whole in their columns.
TEST(MergingFaces, TypedFolderIsTakenAndATypedShiftThatIsNoNumberIsRefused) {
  CTempDir first, second, home;
  for (const std::string& path : {first.File("r1.map"), second.File("r2.map"), second.File("r3.map")}) {
    mapbuild::CMapFileBuilder b;
    // Each recording starts at 12.5 s and ends at 221.8099 s, a time wide enough to test the
    // column widths.
    b.Header({.appVersion = 60, .startTime = 12.5, .endTime = 221.8099, .mapFormat = 3});
    b.System({.boards = 1, .groups = 0});
    b.Board({.channelRecords = 1, .analogIn = 1, .digitalIn = 0, .portRecords = 0});
    b.Channel(mapbuild::Continuous(10001, "Elec 1", 302));
    b.BoardData(1, mapbuild::CBoardItems().Analog(10001, std::vector<int16_t>(300, 5), 0));
    b.EndMark();
    b.Save(path);
  }
  CWxEventLoop loop;
  CScriptedShell shell;
  CScopedShell scopedShell{shell};
  auto* dialog = new CDlgMerging(loop, shell);
  std::unique_ptr<CDialog> owner(dialog);
  // Input type 1 makes the source list show .map files as soon as a folder is taken.
  WriteFileText(home.File("Sorvale.ini"), "[Merging Options]\nInput Files Type=1\n");
  dialog->LoadOptions(home.File("Sorvale.ini"));
  auto face = std::make_unique<CDlgMergingFace>(*dialog, nullptr);
  dialog->ShowWindow(SW_SHOW);
  Pump(loop);
  wxListCtrl* source = face->sourceList->Widget();
  wxListCtrl* merge = face->mergeList->Widget();
  auto* folder = dynamic_cast<wxTextCtrl*>(face->Widget()->FindWindow(int(CDlgMerging::kInputFolder)));
  ASSERT_NE(folder, nullptr);

  // Typed, then Enter.
  folder->SetFocus();
  // SetValue alone does not take the folder; only the Enter event below does.
  folder->SetValue(ToWx(first.Path()));
  wxCommandEvent enter(wxEVT_TEXT_ENTER, folder->GetId());
  enter.SetEventObject(folder);
  folder->HandleWindowEvent(enter);
  EXPECT_EQ(Texts(source), (std::vector<std::string>{"r1.map"}));
  // Typed, then left for the list.
  folder->SetValue(ToWx(second.Path()));
  // Leaving the edit, sent as a kill-focus event, takes the typed folder as Enter does.
  wxFocusEvent leave(wxEVT_KILL_FOCUS, folder->GetId());
  leave.SetEventObject(folder);
  folder->HandleWindowEvent(leave);
  EXPECT_EQ(Texts(source), (std::vector<std::string>{"r2.map", "r3.map"}));
  Press(face->allToMerge, wxEVT_BUTTON);
  ASSERT_EQ(dialog->GetRows().size(), 2u);
  EXPECT_EQ(dialog->GetRows()[0].m_sPath, second.File("r2.map"));
  // Times are shown with six decimals, so 221.8099 reads "221.809900".
  EXPECT_EQ(merge->GetItemText(0, CDlgMerging::eEndTime), "221.809900");
  // The list leaves 8 pixels of a cell's width unwritten, and cuts a longer text.
  for (int column : {CDlgMerging::eStartTime, CDlgMerging::eEndTime, CDlgMerging::eCreationTime})
    EXPECT_GE(merge->GetColumnWidth(column) - 8, merge->GetTextExtent(merge->GetItemText(0, column)).GetWidth())
        << column;

  // "abc" as r3's shift: refused, every row keeps its shift.
  wxRect cell;
  ASSERT_TRUE(merge->GetSubItemRect(1, CDlgMerging::eShift, cell));
  Click(face->mergeList->RowsWindow(),
        cell.GetPosition() + wxPoint(cell.width / 2, cell.height / 2) - face->mergeList->RowsWindow()->GetPosition());
  Pump(loop);
  wxTextCtrl* edit = face->mergeList->EditBox();
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(edit->IsShown());
  // "abc" is no number. Enter must bring up the refusal message and change no row.
  edit->SetValue("abc");
  wxCommandEvent done(wxEVT_TEXT_ENTER, edit->GetId());
  done.SetEventObject(edit);
  edit->HandleWindowEvent(done);
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].caption, "Merging");
  EXPECT_EQ(shell.prompts[0].text, "Please enter a valid real number for [Shift].");
  for (int row = 0; row < 2; ++row) {
    // Both rows start at 12.5 s and show a shift of -12.5, which the refused entry leaves as it
    // was in the model and in the list.
    EXPECT_EQ(dialog->GetRows()[size_t(row)].m_dShift, -12.5) << row;
    EXPECT_EQ(merge->GetItemText(row, CDlgMerging::eShift), "-12.500000") << row;
  }
  EXPECT_TRUE(SaveScreenshot(*face->Widget(), "DlgMergingTypedValues"));
  // The face is released before the model, which owner frees at the end of the test.
  face.reset();
  SettleGui(2);
}
