/*
 * Drives the shared controls test dialog through its wx faces with events sent straight to
 * widgets, and checks both the widgets and the model dialog behind them. The fixture builds the
 * model, wraps it in a face, shows it and lets the GUI settle. Teardown hides the widget, destroys
 * the model window, pumps what that posted, and only then drops the face. Several notifications
 * reach the dialog through posted messages, so tests call Pump before checking them. User prompts
 * go to a scripted shell, where tests read captions and texts instead of seeing message boxes.
 */
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/scrolwin.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "platform/ShellServices.h"
#include "platform/wx/WxEventLoop.h"
#include "tests/gui/support/ControlsTestDialog.h"
#include "tests/gui/support/GuiScreenshot.h"
#include "ui/InPlaceCombo.h"
#include "ui/wx/InPlaceComboFace.h"

namespace {

// The test dialog shown on the virtual display, driven through real wx events.
class ControlFacesTest : public ::testing::Test {
 protected:
  ControlFacesTest() {
    // The dialog receives the address of this pointer and clears it when it closes, so tests must
    // check `dialog` for null before using it.
    dialog = new CControlsTestDialog(loop, &dialog);
    face = std::make_unique<CControlsTestDialogFace>(*dialog, nullptr);
    dialog->ShowWindow(SW_SHOW);
    SettleGui();
  }
  ~ControlFacesTest() override {
    // Pumping before the face is reset lets anything the destroy posted run while the face still
    // exists.
    if (face->Widget()) face->Widget()->Hide();
    if (dialog) dialog->DestroyWindow();
    Pump();
    face.reset();
    SettleGui(2);
  }

  // Handles what the models posted.
  void Pump() {
    // PumpOnce returns true while it handled something, so this drains the queue down to empty.
    while (loop.PumpOnce()) {
    }
  }

  // A left click at a point of a window's client area.
  static void Click(wxWindow* window, wxPoint point, bool shift = false) {
    // Down and up go straight to the window's handlers, not through the display, so neither the
    // pointer position nor the focus matters; shift is set on the down event only.
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetPosition(point);
    down.SetShiftDown(shift);
    down.SetEventObject(window);
    down.SetId(window->GetId());
    window->HandleWindowEvent(down);
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetPosition(point);
    up.SetEventObject(window);
    window->HandleWindowEvent(up);
  }

  static void Key(wxWindow* window, int key) {
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    // A char-hook event is where dialog-level keys such as Escape and Return are seen first.
    event.m_keyCode = key;
    event.SetEventObject(window);
    window->HandleWindowEvent(event);
  }

  static void Command(wxWindow* window, wxEventType type, int selection = -1) {
    // The selection travels in the event's int; -1 is passed where none applies.
    wxCommandEvent event(type, window->GetId());
    event.SetInt(selection);
    event.SetEventObject(window);
    window->HandleWindowEvent(event);
  }

  // Centre of a cell in the coordinates of the list's rows window.
  wxPoint CellCentre(int row, int column) {
    wxListCtrl* list = face->mapping->Widget();
    wxRect cell;
    EXPECT_TRUE(list->GetSubItemRect(row, column, cell));
    // GetSubItemRect is relative to the list, while the rows window sits below the header, so
    // subtracting its position gives rows-window coordinates.
    return cell.GetPosition() + wxPoint(cell.width / 2, cell.height / 2) - face->mapping->RowsWindow()->GetPosition();
  }

  wxComboBox* OpenCombo() {
    CInPlaceComboFace* comboFace = face->mapping->ComboFace();
    // Null whenever no in-place edit is open.
    return comboFace ? comboFace->Widget() : nullptr;
  }

  CWxEventLoop loop;
  CScriptedShell shell;
  // Installs the scripted shell for the fixture's lifetime; declared after `shell`, so it is built
  // after it and destroyed before it.
  CScopedShell scopedShell{shell};
  CControlsTestDialog* dialog = nullptr;
  std::unique_ptr<CControlsTestDialogFace> face;
};

TEST_F(ControlFacesTest, ComboCellsAreEditedInPlaceWithMouseAndKeyboard) {
  wxListCtrl* list = face->mapping->Widget();
  wxWindow* rows = face->mapping->RowsWindow();

  Click(rows, CellCentre(1, 1));  // the first click selects the row
  EXPECT_TRUE(dialog->m_mapping.IsSelected(1));
  EXPECT_TRUE(list->GetItemState(1, wxLIST_STATE_SELECTED));
  EXPECT_EQ(OpenCombo(), nullptr);

  Click(rows, CellCentre(1, 1), /*shift*/ true);  // never opens
  EXPECT_EQ(OpenCombo(), nullptr);

  Click(rows, CellCentre(1, 1));
  wxComboBox* combo = OpenCombo();
  ASSERT_NE(combo, nullptr);
  // The dialog was asked for choices exactly once, for row 1.
  EXPECT_EQ(dialog->choicesAsked, std::vector<int>{1});
  EXPECT_EQ(combo->GetCount(), 3u);
  EXPECT_EQ(combo->GetSelection(), 1);  // "Unit B", the cell's text
  EXPECT_TRUE(SaveScreenshot(*face->Widget(), "ComboListCtrlEditing"));
  ASSERT_EQ(combo, OpenCombo());  // still editing

  // Choosing in the open list ends the edit: the toolkit closes the list
  // first, then gives the combo the entry chosen.
  Command(combo, wxEVT_COMBOBOX_DROPDOWN);
  Command(combo, wxEVT_COMBOBOX_CLOSEUP);
  combo->SetSelection(2);
  Command(combo, wxEVT_COMBOBOX, 2);
  // The edit notification is deferred, so nothing has arrived directly after the selection event.
  EXPECT_TRUE(dialog->cellsEdited.empty());
  SettleGui(2);
  EXPECT_EQ(dialog->m_mapping.GetItemText(1, 1), "Noise");
  EXPECT_EQ(list->GetItemText(1, 1), "Noise");
  ASSERT_EQ(dialog->cellsEdited.size(), 1u);
  EXPECT_EQ(dialog->cellsEdited[0].idFrom, CControlsTestDialog::kMappingList);
  EXPECT_EQ(dialog->cellsEdited[0].iItem, 1);
  EXPECT_EQ(dialog->cellsEdited[0].pszText, "Noise");
  Pump();
  EXPECT_EQ(OpenCombo(), nullptr);

  // Escape keeps the cell, tells nobody and leaves the dialog open.
  Click(rows, CellCentre(1, 1));
  ASSERT_NE(combo = OpenCombo(), nullptr);
  combo->SetSelection(0);
  Command(combo, wxEVT_COMBOBOX, 0);
  // Escape comes after "Unit A" was selected, yet the cell keeps "Noise" and no second
  // notification is added.
  Key(combo, WXK_ESCAPE);
  Pump();
  EXPECT_EQ(dialog->m_mapping.GetItemText(1, 1), "Noise");
  EXPECT_EQ(dialog->cellsEdited.size(), 1u);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(face->Widget()->IsShown());

  // Return takes the choice.
  Click(rows, CellCentre(1, 1));
  ASSERT_NE(combo = OpenCombo(), nullptr);
  combo->SetSelection(0);
  Command(combo, wxEVT_COMBOBOX, 0);
  // Return commits the selected "Unit A" and adds one more notification, for two in all.
  Key(combo, WXK_RETURN);
  Pump();
  EXPECT_EQ(list->GetItemText(1, 1), "Unit A");
  EXPECT_EQ(dialog->cellsEdited.size(), 2u);
  ASSERT_NE(dialog, nullptr);
}

TEST_F(ControlFacesTest, ACutOffColumnIsScrolledIntoViewBeforeItsEdit) {
  wxListCtrl* list = face->mapping->Widget();
  // Column 0 is made wider than the list, pushing column 1 past the right edge; the model's width
  // is set too so both sides agree.
  list->SetColumnWidth(0, 2000);  // pushes the combo column past the right edge
  dialog->m_mapping.SetColumnWidth(0, 2000);
  dialog->m_mapping.SetSelected(2, true);
  list->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  SettleGui();
  ASSERT_NE(dialog->m_mapping.BeginComboEdit(2, 1, {"Unit A", "Unit B"}, "Unit B", -1), nullptr);
  SettleGui();
  EXPECT_GT(list->GetScrollPos(wxHORIZONTAL), 0);
  wxComboBox* combo = OpenCombo();
  ASSERT_NE(combo, nullptr);
  wxRect shown = combo->GetScreenRect();
  wxRect client = face->mapping->RowsWindow()->GetScreenRect();
  // One pixel past the rows window's right edge is tolerated.
  EXPECT_LE(shown.GetRight(), client.GetRight() + 1);
  EXPECT_GE(shown.GetLeft(), client.GetLeft());
  EXPECT_TRUE(SaveScreenshot(*face->Widget(), "ComboListCtrlScrolled"));
}

TEST_F(ControlFacesTest, HeaderBoxChecksAllAndFollowsTheItems) {
  wxListCtrl* list = face->channels->Widget();
  EXPECT_EQ(face->channels->HeaderImage(), 1);  // shown, empty
  wxListEvent click(wxEVT_LIST_COL_CLICK, list->GetId());
  click.m_col = 0;
  click.SetEventObject(list);
  list->HandleWindowEvent(click);
  for (int r = 0; r < 4; ++r) {
    EXPECT_TRUE(list->IsItemChecked(r)) << r;
    EXPECT_TRUE(dialog->m_channels.GetCheck(r)) << r;
  }
  // With all four items checked the header shows image 0 instead of 1.
  EXPECT_EQ(face->channels->HeaderImage(), 0);
  EXPECT_TRUE(dialog->checkChanges.empty());  // posted to the dialog
  Pump();
  // One posted change per item: four.
  EXPECT_EQ(dialog->checkChanges.size(), 4u);
  EXPECT_TRUE(SaveScreenshot(*face->Widget(), "ControlsTestDialog"));

  // Clearing one item in the list clears the header box.
  list->CheckItem(2, false);
  EXPECT_FALSE(dialog->m_channels.GetCheck(2));
  // Clearing any item returns the header to image 1.
  EXPECT_EQ(face->channels->HeaderImage(), 1);
  // A click on another column, or with the right button, changes nothing.
  click.m_col = 1;
  list->HandleWindowEvent(click);
  wxListEvent right(wxEVT_LIST_COL_RIGHT_CLICK, list->GetId());
  right.m_col = 0;
  list->HandleWindowEvent(right);
  // Neither the column-1 click nor the right click touched any item.
  EXPECT_FALSE(dialog->m_channels.GetCheck(2));
  EXPECT_TRUE(dialog->m_channels.GetCheck(0));
  // A real click (through the X server) on an item's box toggles it.
  wxRect item;
  ASSERT_TRUE(list->GetItemRect(3, item));
  wxUIActionSimulator mouse;
  // The point lies 12 pixels into the item's row, where its check box is drawn, halfway down the
  // row.
  mouse.MouseMove(list->ClientToScreen(wxPoint(item.x + 12, item.y + item.height / 2)));
  // Moving and clicking go through the X server, so the GUI is settled after each to let the
  // events arrive.
  SettleGui(3);
  mouse.MouseClick();
  SettleGui(5);
  EXPECT_FALSE(list->IsItemChecked(3));
  EXPECT_FALSE(dialog->m_channels.GetCheck(3));
  // With any item clear, the box checks all.
  click.m_col = 0;
  // With items 2 and 3 clear, a header click checks all of them again rather than clearing all.
  list->HandleWindowEvent(click);
  EXPECT_TRUE(list->IsItemChecked(2));
  EXPECT_TRUE(list->IsItemChecked(3));
  EXPECT_EQ(face->channels->HeaderImage(), 0);
}

TEST_F(ControlFacesTest, ListBoxScrollsToItsWidestString) {
  CHScrollListBox& files = dialog->m_files;
  files.AddString("a.map");
  wxListBox* box = face->files->Widget();
  std::string longName = "/data/recordings";
  while (box->GetTextExtent(longName).x < 2 * box->GetClientSize().x) longName += "/session-with-a-long-name";
  files.AddString(longName + "/run0001.map");
  longName += "/run0001.map";
  SettleGui();
  EXPECT_EQ(box->GetCount(), 2u);
  // The horizontal extent is the widest string's text width plus 3 pixels.
  EXPECT_EQ(files.GetHorizontalExtent(), box->GetTextExtent(longName).x + 3);
  EXPECT_GT(files.GetHorizontalExtent(), box->GetClientSize().x);
  EXPECT_TRUE(SaveScreenshot(*box, "HScrollListBox"));
  files.DeleteString(1);
  // Deleting the long entry recomputes the extent from the remaining widest string.
  EXPECT_EQ(files.GetHorizontalExtent(), box->GetTextExtent("a.map").x + 3);
  EXPECT_EQ(box->GetCount(), 1u);
}

TEST_F(ControlFacesTest, ComboDropsDownToItsWidestItem) {
  wxComboBox* combo = face->units->Widget();
  Command(combo, wxEVT_COMBOBOX_DROPDOWN);
  int widest = combo->GetTextExtent("Noise and everything else").x;
  // The dropped width is the widest item's text width, plus the vertical scroll bar's width, plus
  // the width of "0".
  EXPECT_EQ(dialog->m_units.GetDroppedWidth(),
            widest + face->units->VerticalScrollBarWidth() + combo->GetTextExtent("0").x);
  combo->SetSelection(2);
  Command(combo, wxEVT_COMBOBOX, 2);
  EXPECT_EQ(dialog->m_units.GetCurSel(), 2);
}

TEST_F(ControlFacesTest, TypedValuesRoundTripAndBadInputIsReported) {
  auto* size = dynamic_cast<wxTextCtrl*>(face->Widget()->FindWindow(CControlsTestDialog::kSizeEdit));
  auto* rate = dynamic_cast<wxTextCtrl*>(face->Widget()->FindWindow(CControlsTestDialog::kRateEdit));
  ASSERT_TRUE(size && rate);
  EXPECT_EQ(size->GetValue(), "150");
  EXPECT_EQ(rate->GetValue(), "24");

  // Clears, focuses, then emulates one key press per character, so the edit receives typed input
  // rather than a set value.
  auto type = [](wxTextCtrl* edit, const char* text) {
    edit->Clear();
    edit->SetFocus();
    for (const char* c = text; *c; ++c) {
      wxKeyEvent key(wxEVT_CHAR);
      key.m_keyCode = *c;
      key.m_uniChar = *c;
      edit->EmulateKeyPress(key);
    }
  };
  wxWindow* ok = face->Widget()->FindWindow(wxID_OK);
  ASSERT_NE(ok, nullptr);

  type(size, "0");
  // Validation fails on 0 and a prompt is shown, while the dialog stays open.
  Command(ok, wxEVT_BUTTON);
  ASSERT_NE(dialog, nullptr);  // stays open
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].caption, "Conversion Options");
  EXPECT_EQ(shell.prompts[0].text,
            "Please enter an integer number bigger or equal to 1 for [File limit by: Size (MB)].");
  // The rejected text is left selected in full.
  EXPECT_EQ(size->GetStringSelection(), "0");

  type(size, "abc");
  Command(ok, wxEVT_BUTTON);
  EXPECT_EQ(shell.prompts.back().text, "Please enter a valid integer number for [File limit by: Size (MB)].");

  type(size, "200");
  type(rate, "60");
  Command(ok, wxEVT_BUTTON);
  // 60 lies outside the 0.5 to 50 range, and the offending rate is left selected.
  EXPECT_EQ(shell.prompts.back().text, "Please enter an real number between 0.500 and 50.000 for [Rate (kHz)].");
  EXPECT_EQ(rate->GetStringSelection(), "60");

  type(rate, "32.5");
  CControlsTestDialog::SValues accepted;
  // Accepted values are written here only because the pointer is set before the accepting press.
  dialog->m_pFinalValues = &accepted;
  Command(ok, wxEVT_BUTTON);
  Pump();
  EXPECT_EQ(accepted.size, 200);
  EXPECT_DOUBLE_EQ(accepted.rate, 32.5);
  // Closing cleared the fixture's pointer through the address passed in its constructor.
  EXPECT_EQ(dialog, nullptr);  // closed, the owner's pointer cleared
  Pump();
  // Only the three rejected presses prompted; the accepting press added none.
  EXPECT_EQ(shell.prompts.size(), 3u);
}

TEST_F(ControlFacesTest, EscapeClosesWithoutExchange) {
  auto* size = dynamic_cast<wxTextCtrl*>(face->Widget()->FindWindow(CControlsTestDialog::kSizeEdit));
  // ChangeValue sends no text event, and Cancel closes without validating, so "junk" raises no
  // prompt.
  size->ChangeValue("junk");
  Command(face->Widget()->FindWindow(wxID_CANCEL), wxEVT_BUTTON);
  EXPECT_EQ(dialog, nullptr);
  EXPECT_TRUE(shell.prompts.empty());
}

}  // namespace
