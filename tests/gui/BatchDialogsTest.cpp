// The batch dialog, the report window and the converter dialog on the
// virtual display, driven through real wx events.

#include <gtest/gtest.h>

#include <chrono>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/SorvaleApp.h"
#include "dialogs/BatchOptions.h"
#include "dialogs/DlgCreate.h"
#include "dialogs/wx/DlgAnalInFace.h"
#include "dialogs/wx/DlgBatchFace.h"
#include "dialogs/wx/DlgBatchModeFace.h"
#include "dialogs/wx/DlgCreateFace.h"
#include "dialogs/wx/DlgDrawListFace.h"
#include "dialogs/wx/DlgFileListFace.h"
#include "platform/ShellServices.h"
#include "platform/wx/WxEventLoop.h"
#include "platform/wx/WxShellServices.h"
#include "tests/gui/support/GuiClick.h"
#include "tests/gui/support/GuiScreenshot.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/MenuBatchRecordings.h"
#include "tests/support/RecordingLoader.h"
#include "tests/support/TempDir.h"
#include "ui/wx/ModalFace.h"

namespace {

// Replaces the edit's text by emulating one character key press per byte, so the control's own
// char handling runs as it would for typing. If the id is missing or is not a text control,
// ASSERT_NE fails the test but returns only from this helper, and the caller goes on.
void Type(wxWindow* parent, int id, const char* text) {
  auto* edit = dynamic_cast<wxTextCtrl*>(parent->FindWindow(id));
  ASSERT_NE(edit, nullptr) << id;
  edit->Clear();
  edit->SetFocus();
  for (const char* c = text; *c; ++c) {
    wxKeyEvent key(wxEVT_CHAR);
    key.m_keyCode = *c;
    key.m_uniChar = *c;
    edit->EmulateKeyPress(key);
  }
}

// done() is checked before each round, so a condition that already holds returns at once without
// pumping. Each round pumps the loop once, then wx pending and idle events. Past the deadline it
// returns false, so a run that never ends fails the caller's ASSERT instead of hanging.
template <typename Done>
bool PumpUntil(IEventLoop& loop, Done done, int seconds = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    loop.PumpOnce();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
  }
  return true;
}

// Gathers every column's text in column order, so a whole row compares as one vector.
std::vector<std::string> ListRow(wxListCtrl* list, int row) {
  std::vector<std::string> texts;
  for (int c = 0; c < list->GetColumnCount(); ++c) texts.push_back(list->GetItemText(row, c).ToStdString());
  return texts;
}

}  // namespace

TEST(BatchDialogs, BatchDialogPreparesTheMenuBatchThatThenRuns) {
  CScopedProgramHome home;
  CTempDir dir;
  CTempDir target;
  const SMenuBatchSources sources = MakeMenuBatchSources(dir.Path());
  // The scripted shell answers file and folder choosers from its queue, so each QueueChoice below
  // is made just before the click that takes it.
  CScriptedShell shell;
  CScopedShell useShell(shell);
  CWxEventLoop loop;
  CSorvaleApp app(loop);
  app.InitInstance(SCommandLine{});

  auto dialog = std::make_unique<CDlgBatch>(loop);
  auto face = std::make_unique<CDlgBatchFace>(*dialog, nullptr);
  dialog->ShowWindow(SW_SHOW);
  SettleGui();
  wxWindow* widget = face->Widget();
  // Each Add click takes the next queued path, one per source; row 1 is expected to hold the
  // damaged source.
  for (const std::string& path : sources.All()) {
    shell.QueueChoice(path);
    ClickButton(*widget, CDlgBatch::IDC_ADD_FILES);
  }
  // With every row selected, each Yes button sets its format on all rows, as row 1's three Yes
  // columns confirm.
  ClickButton(*widget, CDlgBatch::IDC_SELECT_ALL);
  ClickButton(*widget, CDlgBatch::IDC_YES_TEXT);
  ClickButton(*widget, CDlgBatch::IDC_YES_MATRIX);
  ClickButton(*widget, CDlgBatch::IDC_YES_MATLAB);
  // The text "0-1" comes back after OK as analogPins {0, 1}.
  Type(widget, CDlgBatch::IDC_ANALOG_PINS, "0-1");
  shell.QueueChoice(target.Path());
  ClickButton(*widget, CDlgBatch::IDC_SELECT_FOLDER);

  wxListCtrl* list = face->FileList();
  ASSERT_EQ(list->GetItemCount(), 3);
  EXPECT_EQ(ListRow(list, 1), (std::vector<std::string>{"2", sources.damaged, "Yes", "Yes", "Yes"}));
  // Row 2 is still selected, so Select All's selection survived the later clicks.
  EXPECT_EQ(list->GetItemState(2, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);
  auto* folder = dynamic_cast<wxTextCtrl*>(widget->FindWindow(CDlgBatch::IDC_TARGET_FOLDER));
  EXPECT_EQ(folder->GetValue().ToStdString(), target.Path());
  EXPECT_TRUE(SaveScreenshot(*widget, "DlgBatch"));

  ClickButton(*widget, wxID_OK);
  ASSERT_EQ(dialog->GetResult(), IDOK);
  // The streamed text is only built when the check fails, so front() is read only when a prompt
  // exists.
  EXPECT_TRUE(shell.prompts.empty()) << shell.prompts.front().text;
  // The frame installs what the dialog made, as after its own dialog.
  app.MainFrame().SetBatchOptions(dialog->TakeOptions());
  ASSERT_NE(app.MainFrame().GetBatchOptions(), nullptr);
  EXPECT_EQ(app.MainFrame().GetBatchOptions()->analogPins, (std::vector<int>{0, 1}));
  // The face is built on the dialog and is destroyed first, so it never outlives it.
  face.reset();
  dialog.reset();

  ASSERT_TRUE(app.MainFrame().ExecuteCommand(32799));
  // Waits up to PumpUntil's default 20 seconds for the menu batch to stop running before the
  // target folder's outputs are checked.
  ASSERT_TRUE(PumpUntil(loop, [&app] { return !app.MainFrame().IsMenuBatchRunning(); }));
  ExpectMenuBatchOutputs(sources, target.Path());
}

TEST(BatchDialogs, ReportWindowHidesAndComesBackWithItsLines) {
  CWxEventLoop loop;
  CDlgCreate report(loop);
  CDlgCreateFace face(report, nullptr);
  report.AddLine("(/out/a.txt)Usual text: 12:00:01");
  report.AddLine("(/out/a.mat)MatLab file : 12:00:02");
  // A line far wider than the window goes into the screenshot with the others.
  report.AddLine("(/data/sessions/2026-12-14/left-hemisphere/probe-a/recording-with-a-long-name-0001.map)"
                 "Text data file incomplete: the input file is corrupted, 1234 records could not be read: 12:00:03");
  SettleGui();
  ASSERT_NE(face.Widget(), nullptr);
  EXPECT_TRUE(face.Widget()->IsShown());
  EXPECT_TRUE(SaveScreenshot(*face.Widget(), "DlgCreate"));

  // Closing only hides the window, so the next AddLine shows it again and all four lines are kept.
  ClickButton(*face.Widget(), wxID_CANCEL);  // "Close"
  EXPECT_FALSE(face.Widget()->IsShown());
  report.AddLine("third");
  EXPECT_TRUE(face.Widget()->IsShown());
  EXPECT_EQ(face.List()->GetCount(), 4u);

  // Clear and Close empties the list as well as hiding, so the line added next is the only one.
  ClickButton(*face.Widget(), CDlgCreate::IDC_CLEAR_AND_CLOSE);
  EXPECT_FALSE(face.Widget()->IsShown());
  EXPECT_EQ(face.List()->GetCount(), 0u);
  report.AddLine("after clearing");
  EXPECT_TRUE(face.Widget()->IsShown());
  ASSERT_EQ(face.List()->GetCount(), 1u);
  EXPECT_EQ(face.List()->GetString(0), "after clearing");
  // The report is hidden and the loop settled before the test's objects go out of scope.
  report.ShowWindow(SW_HIDE);
  SettleGui(2);
}

TEST(BatchDialogs, ConverterDialogTakesFilesChannelsFormatsAndStarts) {
  CScopedProgramHome home;
  CTempDir dir;
  CTempDir target;
  const SMenuBatchSources sources = MakeMenuBatchSources(dir.Path());
  // The list file names two recordings, which become the two file rows and supply the three
  // channels.
  WriteFileText(dir.File("job.lsm"), "rec1.map\nrec2.map\n");
  CScriptedShell shell;
  CScopedShell useShell(shell);
  CWxEventLoop loop;
  CDlgBatchMode dialog(loop);
  dialog.OnInitDialog();
  auto face = std::make_unique<CDlgBatchModeFace>(dialog, nullptr);
  dialog.ShowWindow(SW_SHOW);
  SettleGui();
  wxWindow* widget = face->Widget();
  // UpdateWindowUI runs the update-UI handlers first, so the enabled state read afterwards is
  // current.
  auto enabled = [widget](int id) {
    widget->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    return widget->FindWindow(id)->IsEnabled();
  };
  // With no files, neither Start nor OK can be used.
  EXPECT_FALSE(enabled(CDlgBatchMode::IDC_START));
  EXPECT_FALSE(enabled(wxID_OK));

  shell.QueueChoice(dir.File("job.lsm"));
  ClickButton(*widget, CDlgBatchMode::IDC_ADD);
  ASSERT_EQ(face->FileList()->GetItemCount(), 2);
  ASSERT_EQ(face->ChannelList()->GetItemCount(), 3);  // Elec1, Elec2 and the digital line
  EXPECT_EQ(face->FileList()->GetItemText(1, 1), "rec2.map");
  EXPECT_EQ(face->ChannelList()->GetItemText(1, 2), "Continuous");
  EXPECT_TRUE(face->FileList()->IsItemChecked(0));

  // Ticking one selected channel ticks every selected one.
  face->ChannelList()->CheckItem(0, true);
  // Only row 0 was ticked, yet all three rows are checked, so every channel was selected when the
  // list was filled.
  for (int r = 0; r < 3; ++r) EXPECT_TRUE(dialog.ChannelList().IsChecked(r)) << r;
  // SetValue sends no event, so a wxEVT_CHECKBOX with Int 1 is delivered by hand for the dialog to
  // record the format.
  for (int id : {CDlgBatchMode::IDC_TEXT, CDlgBatchMode::IDC_WAVE}) {
    auto* box = dynamic_cast<wxCheckBox*>(widget->FindWindow(id));
    ASSERT_NE(box, nullptr);
    box->SetValue(true);
    wxCommandEvent event(wxEVT_CHECKBOX, id);
    event.SetEventObject(box);
    event.SetInt(1);
    box->HandleWindowEvent(event);
  }
  EXPECT_FALSE(enabled(CDlgBatchMode::IDC_START));  // no folder yet
  shell.QueueChoice(target.Path());
  ClickButton(*widget, CDlgBatchMode::IDC_BROWSE);
  EXPECT_EQ(dynamic_cast<wxTextCtrl*>(widget->FindWindow(CDlgBatchMode::IDC_OUTPUT_FOLDER))->GetValue().ToStdString(),
            target.Path());
  // The folder was the one thing Start still lacked; the files, channels and formats were already
  // set.
  EXPECT_TRUE(enabled(CDlgBatchMode::IDC_START));
  EXPECT_TRUE(enabled(wxID_OK));
  EXPECT_TRUE(SaveScreenshot(*widget, "DlgBatchMode"));

  ClickButton(*widget, CDlgBatchMode::IDC_START);
  EXPECT_EQ(dialog.GetResult(), IDOK);
  EXPECT_EQ(dialog.m_bStarted, 1);
  ASSERT_EQ(dialog.m_Job.GetCount(), 2);
  // Each job entry holds one bit per format, and entry 1 carries both text and wave, so the
  // formats reach every file and not only the first.
  EXPECT_EQ(dialog.m_Job.GetAt(1)->m_uFormatBits, (1u << eConverterText) | (1u << eConverterWave));
  EXPECT_EQ(dialog.m_Job.GetOutputFolder(), target.Path());
  face.reset();
  SettleGui(2);
}

// Add refuses a text file named .map at once, as the merging dialog does,
// instead of taking it into a job that fails at the run; a list's lines
// that add no recording are named in one message, in line order, with their
// numbers and causes.
TEST(BatchDialogs, ConverterAddRefusesWhatIsNoRecordingAndNamesListLinesInOrder) {
  CScopedProgramHome home;
  CTempDir dir;
  MakeMenuBatchSources(dir.Path());
  WriteFileText(dir.File("notes.map"), "not a recording, though its name says so\n");
  const std::string longLine(5000, 'y');
  WriteFileText(dir.File("job.lsm"), "rec1.map\nmissing.map\nnotes.map\n" + longLine + ".map\nbad" +
                                         std::string(1, '\0') + "name.map\nrec2.map\n");
  CScriptedShell shell;
  CScopedShell useShell(shell);
  CWxEventLoop loop;
  CDlgBatchMode dialog(loop);
  dialog.OnInitDialog();
  auto face = std::make_unique<CDlgBatchModeFace>(dialog, nullptr);
  dialog.ShowWindow(SW_SHOW);
  SettleGui();
  wxWindow* widget = face->Widget();

  shell.QueueChoice(dir.File("notes.map"));
  ClickButton(*widget, CDlgBatchMode::IDC_ADD);
  // Adding notes.map directly leaves both the list and the job empty and raises exactly one prompt
  // that gives the cause.
  EXPECT_EQ(face->FileList()->GetItemCount(), 0);
  EXPECT_EQ(dialog.m_Job.GetCount(), 0);
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].text, "Could not add the file " + dir.File("notes.map") +
                                       " to be converted: it is not a map file (no header record).");

  // Prompts are cleared so the count below covers only the list add.
  shell.prompts.clear();
  shell.QueueChoice(dir.File("job.lsm"));
  ClickButton(*widget, CDlgBatchMode::IDC_ADD);
  ASSERT_EQ(face->FileList()->GetItemCount(), 2);
  EXPECT_EQ(face->FileList()->GetItemText(0, 1), "rec1.map");
  EXPECT_EQ(face->FileList()->GetItemText(1, 1), "rec2.map");
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].caption, "Error");
  // The long line is shown as its first 80 characters and "...", and the NUL as the two characters
  // \0.
  EXPECT_EQ(shell.prompts[0].text,
            "Lines of " + dir.File("job.lsm") + " that were not added:" + "\nline 2 (" + dir.File("missing.map") +
                "): the file does not exist" + "\nline 3 (" + dir.File("notes.map") +
                "): it is not a map file (no header record)" + "\nline 4 (" + std::string(80, 'y') +
                "...): the path is longer than the system allows (4095 bytes)" +
                "\nline 5 (bad\\0name.map): the path holds a NUL byte, which no file name can hold");
  EXPECT_TRUE(SaveScreenshot(*widget, "DlgBatchModeListAdded"));
  face.reset();
  SettleGui(2);
}

// Escape, pressed on the keyboard, closes "Multi Format Converter" as Cancel
// does, also while OK and Start are still disabled.
TEST(BatchDialogs, EscapeClosesTheConverterDialog) {
  CScopedProgramHome home;
  CScriptedShell shell;
  CScopedShell useShell(shell);
  CWxEventLoop loop;
  CDlgBatchMode dialog(loop);
  dialog.OnInitDialog();
  auto face = std::make_unique<CDlgBatchModeFace>(dialog, nullptr);
  dialog.ShowWindow(SW_SHOW);
  // The longer settling lets the dialog be shown and focused before the simulated Escape arrives
  // through the system input.
  SettleGui(20);
  // OK is still disabled, so Escape has to close the dialog without an enabled default button.
  EXPECT_FALSE(face->Widget()->FindWindow(wxID_OK)->IsEnabled());
  wxUIActionSimulator keys;
  keys.Char(WXK_ESCAPE);
  SettleGui(20);
  EXPECT_EQ(dialog.GetResult(), IDCANCEL);
  face.reset();
  SettleGui(2);
}

TEST(BatchDialogs, FileListDialogKeepsTheChosenDocument) {
  CScriptedShell shell;
  CScopedShell useShell(shell);
  CWxEventLoop loop;
  // Of the three entries, the ".mpx|.map" filter keeps two, so notes.txt never appears in the
  // list.
  std::vector<SFileListEntry> entries = {{31, "/data/session1.map"}, {32, "/data/session2.mpx"}, {33, "/data/notes.txt"}};
  CDlgFileList dialog(loop, entries, false, ".mpx|.map");
  auto face = std::make_unique<CDlgFileListFace>(dialog, nullptr);
  dialog.ShowWindow(SW_SHOW);
  SettleGui();
  ASSERT_EQ(face->List()->GetCount(), 2u);
  // SetSelection sends no event, so the listbox selection event is delivered by hand.
  face->List()->SetSelection(1);
  wxCommandEvent select(wxEVT_LISTBOX, CDlgFileList::IDC_FILE_LIST);
  select.SetEventObject(face->List());
  select.SetInt(1);
  face->List()->HandleWindowEvent(select);
  EXPECT_TRUE(dialog.IsRowSelected(1));
  EXPECT_TRUE(SaveScreenshot(*face->Widget(), "DlgFileList"));
  ClickButton(*face->Widget(), wxID_OK);
  EXPECT_EQ(dialog.GetResult(), IDOK);
  // After OK only the chosen row keeps its window: list row 1 is entry 1 (session2.mpx, window
  // 32), and the others become kNoWindow.
  EXPECT_EQ(entries[0].window, kNoWindow);
  EXPECT_EQ(entries[1].window, 32u);
  EXPECT_EQ(entries[2].window, kNoWindow);
  face.reset();
  SettleGui(2);
}

TEST(BatchDialogs, AnalogInputShowsTheChosenChannel) {
  using namespace mapbuild;
  CTempDir dir;
  CMapFileBuilder b;
  b.Header({});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 2, .analogIn = 2});
  SChannelFields cont = Continuous(10001, "Electrode 1");
  cont.cont = 250.0f;
  b.Channel(cont);
  SChannelFields level = Level(10002, "Spikes 2", 1.5f, 2.0f);
  level.level1 = 3277;
  b.Channel(level);
  b.EndMark();
  b.Save(dir.File("rec.map"));
  SLoadedRecording recording = LoadRecording(dir.File("rec.map"));
  ASSERT_TRUE(recording.opened);

  CWxEventLoop loop;
  CDlgAnalIn dialog(loop, recording.boards.get());
  auto face = std::make_unique<CDlgAnalInFace>(dialog, nullptr);
  dialog.ShowWindow(SW_SHOW);
  SettleGui();
  wxWindow* widget = face->Widget();
  EXPECT_EQ(face->Boards()->GetStringSelection(), "Board 1");
  ASSERT_EQ(face->Channels()->GetCount(), 2u);
  // Channel 0 is continuous and shows View; the level fields stay hidden until a level channel is
  // chosen.
  EXPECT_TRUE(widget->FindWindow(CDlgAnalIn::IDC_VIEW)->IsShown());
  EXPECT_FALSE(widget->FindWindow(CDlgAnalIn::IDC_LEVEL)->IsShown());

  // As with the other lists, the selection event is delivered by hand after SetSelection.
  face->Channels()->SetSelection(1);
  wxCommandEvent select(wxEVT_LISTBOX, CDlgAnalIn::IDC_CHANNEL_LIST);
  select.SetEventObject(face->Channels());
  select.SetInt(1);
  face->Channels()->HandleWindowEvent(select);
  EXPECT_EQ(dialog.GetCurrentChannel(), 1);
  // Choosing the level channel hides View and fills the level, pre-trigger and direction controls
  // from that channel's fields.
  EXPECT_FALSE(widget->FindWindow(CDlgAnalIn::IDC_VIEW)->IsShown());
  EXPECT_EQ(dynamic_cast<wxTextCtrl*>(widget->FindWindow(CDlgAnalIn::IDC_LEVEL))->GetValue(), "0.500");
  EXPECT_EQ(dynamic_cast<wxTextCtrl*>(widget->FindWindow(CDlgAnalIn::IDC_PRE_TRIGGER))->GetValue(), "1.500");
  EXPECT_TRUE(dynamic_cast<wxRadioButton*>(widget->FindWindow(CDlgAnalIn::IDC_UP))->GetValue());
  SettleGui();
  EXPECT_TRUE(SaveScreenshot(*widget, "DlgAnalIn"));
  ClickButton(*widget, wxID_OK);
  EXPECT_EQ(dialog.GetResult(), IDOK);
  face.reset();
  SettleGui(2);
}

TEST(BatchDialogs, AllChannelsDialogChecksChannelsAndPorts) {
  using namespace mapbuild;
  CTempDir dir;
  CMapFileBuilder b;
  b.Header({.startTime = 0.5, .endTime = 12.25, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 18, .analogIn = 2, .digitalIn = 16});
  b.Channel(Continuous(10001, "Electrode 1"));
  b.Channel(Level(10002, "Spikes 2", 0.5f, 1.0f));
  // The sixteen digital lines plus the two analog channels make the board's 18 channel records.
  for (int line = 1; line <= 16; ++line) b.Channel(Digital(static_cast<uint16_t>(11000 + line), "Line " + std::to_string(line)));
  b.EndMark();
  b.Save(dir.File("rec.map"));
  SLoadedRecording recording = LoadRecording(dir.File("rec.map"));
  ASSERT_TRUE(recording.opened);
  // The start of 0.5 is what Minimum restores below, and the end of 12.25 is what the desired end
  // field shows.
  recording.boards->m_dRecordingStart = 0.5;
  recording.boards->m_dRecordingEnd = 12.25;

  CScriptedShell shell;
  CScopedShell useShell(shell);
  CWxEventLoop loop;
  CDlgDrawList dialog(loop, 3, recording.boards.get());
  auto face = std::make_unique<CDlgDrawListFace>(dialog, nullptr);
  dialog.ShowWindow(SW_SHOW);
  SettleGui();
  wxListCtrl* list = face->List();
  ASSERT_EQ(list->GetItemCount(), 19);  // 18 channels and port "0"
  EXPECT_EQ(list->GetItemText(18, 0), "0");
  EXPECT_EQ(list->GetItemText(1, 2), "Level");

  // The row is toggled from whatever it was, so the check does not depend on row 1's initial
  // state.
  const bool before = dialog.IsRowChecked(1);
  list->CheckItem(1, !before);
  EXPECT_EQ(dialog.IsRowChecked(1), !before);
  ClickButton(*face->Widget(), CDlgDrawList::IDC_SELECT_ALL);
  for (int r = 0; r < 19; ++r) EXPECT_TRUE(list->IsItemChecked(r)) << r;
  EXPECT_EQ(dynamic_cast<wxTextCtrl*>(face->Widget()->FindWindow(CDlgDrawList::IDC_DESIRED_END))->GetValue(), "12.25");
  EXPECT_TRUE(SaveScreenshot(*face->Widget(), "DlgDrawList"));

  // A start of 0.25 lies before the recording's 0.5. The shell's queued No is the answer to the
  // prompt raised on OK.
  Type(face->Widget(), CDlgDrawList::IDC_DESIRED_START, "0.25");
  shell.QueueAnswer(eAnswerNo);
  ClickButton(*face->Widget(), wxID_OK);
  EXPECT_EQ(dialog.GetResult(), 0);  // before the recording: No keeps the dialog
  // Minimum puts the start back at the recording's start, so OK now passes and m_dExportStart
  // reads 0.5.
  ClickButton(*face->Widget(), CDlgDrawList::IDC_MINIMUM);
  ClickButton(*face->Widget(), wxID_OK);
  EXPECT_EQ(dialog.GetResult(), IDOK);
  EXPECT_DOUBLE_EQ(recording.boards->m_dExportStart, 0.5);
  face.reset();
  SettleGui(2);
}

TEST(BatchDialogs, DoModalShowsTheRegisteredFaceUntilTheDialogEnds) {
  CWxEventLoop loop;
  // With the face registered, DoModal builds it and runs the modal loop, and afterwards the dialog
  // has no window.
  RegisterModalFace<CDlgFileList, CDlgFileListFace>();
  std::vector<SFileListEntry> entries = {{41, "/data/a.map"}, {42, "/data/b.map"}};
  // Automatic mode: the dialog's own 10 ms timer presses OK inside the modal loop.
  CDlgFileList dialog(loop, entries, true, ".map");
  EXPECT_EQ(DoModal(dialog), IDOK);
  EXPECT_FALSE(dialog.IsWindow());
  // In automatic mode both entries keep their windows, unlike the manual test above, where the
  // rows not chosen got kNoWindow.
  EXPECT_EQ(entries[0].window, 41u);
  EXPECT_EQ(entries[1].window, 42u);
  // Unregistering keeps this registration from reaching later tests.
  UnregisterDialogRunner(typeid(CDlgFileList));
  SettleGui(2);
}

// A warning of the batch dialog is a box owned by the batch dialog, so it
// stays above it (a box owned by the main window can leave the dialog behind
// the main window).
TEST(BatchDialogs, MessageBoxIsOwnedByTheDialogThatAsks) {
  CTempDir dir;
  WriteFileText(dir.File("rec.mpx"), "x");
  CWxShell shell;
  CScopedShell useShell(shell);
  std::vector<std::pair<std::string, wxWindow*>> boxes;  // text, owner
  // Each box goes to this runner instead of being shown: it records the message and its parent,
  // then answers OK at once.
  shell.SetModalRunner([&](wxDialog& box) {
    if (auto* message = dynamic_cast<wxMessageDialog*>(&box))
      boxes.emplace_back(message->GetMessage().ToStdString(), box.GetParent());
    return static_cast<int>(wxID_OK);
  });
  CWxEventLoop loop;
  auto* main = new wxFrame(nullptr, wxID_ANY, "Sorvale");
  main->Show();
  // The frame is made the top window so that a box left without an explicit owner would attach to
  // it. The earlier top window is restored at the end.
  wxWindow* previousTop = wxTheApp->GetTopWindow();
  wxTheApp->SetTopWindow(main);

  auto dialog = std::make_unique<CDlgBatch>(loop);
  auto face = std::make_unique<CDlgBatchFace>(*dialog, nullptr);
  dialog->ShowWindow(SW_SHOW);
  SettleGui();
  dialog->AddFileRows({dir.File("rec.mpx")});
  dialog->SelectAllRows(true);
  ClickButton(*face->Widget(), CDlgBatch::IDC_YES_MATRIX);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Conversion to matrix is not available for mpx files.");
  // The box's parent is the batch dialog's own widget, not the top-level frame.
  EXPECT_EQ(boxes[0].second, face->Widget());

  face.reset();
  dialog.reset();
  // The previous top window is restored before the frame is destroyed, so the app never points at
  // a destroyed window.
  wxTheApp->SetTopWindow(previousTop);
  main->Destroy();
  SettleGui();
}

// An options file of 12,000 rows, read through the dialog's button: the
// list shows every row once, and files added after it are appended.
TEST(BatchDialogs, BatchDialogReadsALargeOptionsFile) {
  CScriptedShell shell;
  CScopedShell useShell(shell);
  CWxEventLoop loop;
  auto dialog = std::make_unique<CDlgBatch>(loop);
  auto face = std::make_unique<CDlgBatchFace>(*dialog, nullptr);
  dialog->ShowWindow(SW_SHOW);
  SettleGui();
  wxWindow* widget = face->Widget();
  shell.QueueChoice(ReproFixturePath("batch-options-12000-rows.ini"));
  ClickButton(*widget, CDlgBatch::IDC_READ_OPTIONS);
  wxListCtrl* list = face->FileList();
  // Every one of the 12000 rows shows once, numbered from 1, with all formats set to No.
  ASSERT_EQ(list->GetItemCount(), 12000);
  EXPECT_EQ(ListRow(list, 0), (std::vector<std::string>{"1", "recording1.map", "No", "No", "No"}));
  EXPECT_EQ(ListRow(list, 11999), (std::vector<std::string>{"12000", "recording2.map", "No", "No", "No"}));
  auto* folder = dynamic_cast<wxTextCtrl*>(widget->FindWindow(CDlgBatch::IDC_TARGET_FOLDER));
  // The target folder is filled from the options file as well as the rows.
  EXPECT_EQ(folder->GetValue().ToStdString(), "out");

  // The added file comes after the rows read from the options file and is numbered 12001.
  shell.QueueChoice(std::string("/d/added.map"));
  ClickButton(*widget, CDlgBatch::IDC_ADD_FILES);
  ASSERT_EQ(list->GetItemCount(), 12001);
  EXPECT_EQ(ListRow(list, 12000), (std::vector<std::string>{"12001", "/d/added.map", "No", "No", "No"}));
  // The list is scrolled to the new last row so that it shows in the screenshot.
  list->EnsureVisible(12000);
  EXPECT_TRUE(SaveScreenshot(*widget, "DlgBatchLargeOptionsFile"));
  face.reset();
  dialog.reset();
}
