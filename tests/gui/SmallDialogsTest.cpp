// The small dialogs opened from their menu commands in the main window,
// edited through their controls and ended with OK or Cancel; the sound and
// split conversions run with the choices made in their dialogs.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <typeindex>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/mdi.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/MainFrame.h"
#include "app/MainMenus.h"
#include "app/SorvaleApp.h"
#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "app/wx/MainWindowFace.h"
#include "dialogs/DlgConvertToTxtOpts.h"
#include "dialogs/DlgMatlab.h"
#include "dialogs/DlgOptions.h"
#include "dialogs/DlgScanInfo.h"
#include "dialogs/DlgAnalIn.h"
#include "dialogs/DlgBatch.h"
#include "dialogs/DlgBatchMode.h"
#include "dialogs/DlgFileList.h"
#include "dialogs/DlgDrawList.h"
#include "dialogs/DlgSound.h"
#include "dialogs/DlgSplitter.h"
#include "dialogs/DlgStatus.h"
#include "dialogs/wx/DlgConvertToTxtOptsFace.h"
#include "dialogs/wx/DlgMatlabFace.h"
#include "dialogs/wx/DlgOptionsFace.h"
#include "dialogs/wx/DlgScanInfoFace.h"
#include "dialogs/wx/DlgAnalInFace.h"
#include "dialogs/wx/DlgDrawListFace.h"
#include "dialogs/wx/DlgSoundFace.h"
#include "dialogs/wx/DlgSplitterFace.h"
#include "dialogs/wx/DialogsFaces.h"
#include "dialogs/wx/DlgStatusFace.h"
#include "ui/wx/ModalFace.h"
#include "platform/LeBytes.h"
#include "platform/wx/WxEventLoop.h"
#include "recording/ExportOptions.h"
#include "recording/SetBoards.h"
#include "recording/TraceFile.h"
#include "tests/gui/support/GuiScreenshot.h"
#include "tests/gui/support/GuiPump.h"
#include "tests/gui/support/MenuState.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/PlxReader.h"
#include "tests/support/RecordingLoader.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "ui/wx/DialogFace.h"
#include "ui/DialogRunner.h"
#include "velloc/Velloc.h"

using namespace mapbuild;

namespace {

// Board 1: A1 (40 kHz) and A2 (11 kHz), four samples per item, two items
// each, and a digital line.
void WriteRecording(const std::string& path) {
  // Board 1 gets three channel records: two continuous analog channels, A1 and A2, and the digital
  // D1. A2 starts from the same continuous fields and then has its rate changed to 11 kHz, so the
  // dialogs below can tell the two analog channels apart by rate.
  CMapFileBuilder b;
  b.Header({.appVersion = 60, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 3, .analogIn = 2, .digitalIn = 16});
  b.Channel(Continuous(10001, "A1", 6));
  SChannelFields a2 = Continuous(10002, "A2", 6);
  a2.rateKHz = 11.0f;
  b.Channel(a2);
  b.Channel(Digital(11001, "D1"));
  // Each board item holds four samples for each analog channel, at timestamps 100 and then 104.
  // A2's eight values, 100, -200, …, -800, come back unchanged from the WAVE file and divided by
  // four from the Plexon file.
  b.BoardData(1, CBoardItems().Analog(10001, {1, 2, 3, 4}, 100).Analog(10002, {100, -200, 300, -400}, 100));
  b.BoardData(1, CBoardItems().Analog(10001, {5, 6, 7, 8}, 104).Analog(10002, {500, -600, 700, -800}, 104));
  // The end mark closes the item stream before the builder writes the file.
  b.EndMark();
  b.Save(path);
}

// Answers file and folder choosers; prompts are recorded and take their
// unattended answer.
class CChoosingShell : public CMainShell {
 public:
  using CMainShell::CMainShell;
  // The chosen file is whatever string the test last stored in `file`, whatever caption, filter or
  // save flag is asked for.
  std::optional<std::string> ChooseFile(const std::string&, const std::string&, bool) override { return file; }
  std::optional<std::string> ChooseFileFrom(const std::string&, const std::string&, bool,
                                            const std::string& proposed) override {
    // The name the program proposes is kept so a test can check it, here the channel-named WAVE in
    // the recording's folder.
    proposals.push_back(proposed);
    return file;
  }
  std::optional<std::string> ChooseFolder(const std::string&) override { return folder; }
  std::optional<std::string> ChooseFolderFrom(const std::string&, const std::string&) override { return folder; }
  // Each prompt is recorded as "caption: text" and answered with its unattended choice. A refused
  // field therefore never blocks, and a test can compare the exact list of refusals.
  int Prompt(const std::string& caption, const std::string& text, EPromptKind, int unattended) override {
    prompts.push_back(caption + ": " + text);
    return unattended;
  }
  std::string file, folder;
  std::vector<std::string> prompts, proposals;
};

// Finds a child of the dialog's widget by control id and casts it to the wanted wx type. The
// result is null when no child has that id or the child is of another type.
template <class T>
T* Control(CDialogFace& face, uint32_t id) {
  return dynamic_cast<T*>(face.Widget()->FindWindow(static_cast<int>(id)));
}

// Delivers the button event straight to the button's handler, so the dialog's OK, Cancel or other
// handler runs before Press returns. The ASSERT only ends this helper, not the calling test.
void Press(CDialogFace& face, int id) {
  wxWindow* button = face.Widget()->FindWindow(id);
  ASSERT_NE(button, nullptr) << id;
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(button);
  button->HandleWindowEvent(click);
}

// Focus and select-all make the written text replace the whole current value instead of being
// inserted at the caret.
void Type(CDialogFace& face, uint32_t id, const std::string& text) {
  auto* edit = Control<wxTextCtrl>(face, id);
  ASSERT_NE(edit, nullptr) << id;
  edit->SetFocus();
  edit->SelectAll();
  edit->WriteText(text);
}

// SetValue on a wx checkbox sends no event, so the checkbox event is built and handled by hand.
// Handlers that enable or store other settings then see the change as a click would cause it.
void Tick(CDialogFace& face, uint32_t id, bool checked) {
  auto* box = Control<wxCheckBox>(face, id);
  ASSERT_NE(box, nullptr) << id;
  box->SetValue(checked);
  wxCommandEvent event(wxEVT_CHECKBOX, static_cast<int>(id));
  event.SetInt(checked);
  event.SetEventObject(box);
  box->HandleWindowEvent(event);
}

// Radio buttons are treated like checkboxes: the value is set, then the selection event is sent
// explicitly so the dialog's handler runs.
void Choose(CDialogFace& face, uint32_t id) {
  auto* radio = Control<wxRadioButton>(face, id);
  ASSERT_NE(radio, nullptr) << id;
  radio->SetValue(true);
  wxCommandEvent event(wxEVT_RADIOBUTTON, static_cast<int>(id));
  event.SetEventObject(radio);
  radio->HandleWindowEvent(event);
}

class SmallDialogs : public ::testing::Test {
 protected:
  // The ordinary dialog faces are registered first, so any dialog the test doesn't answer still
  // gets a real face, and the main frame is shown before the menu commands run.
  SmallDialogs() {
    RegisterDialogsFaces();
    face.Frame()->Show();
  }
  ~SmallDialogs() override {
    // Every runner in the list is removed, including the batch and file-list types that RunCommand
    // never answers, so no registration outlives this fixture.
    for (std::type_index type : kDialogTypes) UnregisterDialogRunner(type);
  }

  // Shows the dialog's face as the program does, then lets the test answer.
  template <class TModel, class TFace>
  void AnswerWith(std::function<void(CDialogFace&)>& answer, bool& shown) {
    // The runner captures `answer` and `shown` by reference. Those are RunCommand's locals, so the
    // references are valid only while that call is running.
    RegisterDialogRunner(typeid(TModel), [&answer, &shown](CDialog& dialog) {
      // The static_cast relies on this runner being registered under typeid(TModel). The face
      // lives on the stack and is destroyed when the runner returns.
      TFace dialogFace(static_cast<TModel&>(dialog), ModalDialogParent());
      dialog.ShowWindow(SW_SHOW);
      shown = true;
      // Lets layout and pending events settle before the answer reads controls or takes a
      // screenshot.
      SettleGui(3);
      answer(dialogFace);
    });
  }
  inline static const std::type_index kDialogTypes[] = {typeid(CDlgConvertToTxtOpts), typeid(CDlgMatlab),
                                                        typeid(CDlgOptions),          typeid(CDlgScanInfo),
                                                        typeid(CDlgSound),            typeid(CDlgSplitter),
                                                        typeid(CDlgAnalIn),           typeid(CDlgDrawList),
                                                        typeid(CDlgBatch),            typeid(CDlgBatchMode),
                                                        typeid(CDlgFileList)};

  // Runs a menu command of the window (frame or document child) with the
  // given answer to the dialog it opens; false when no dialog was shown.
  bool RunCommand(wxFrame* window, uint32_t id, std::function<void(CDialogFace&)> answer) {
    // Only the eight dialog types below are answered. A command that opens any other type gets no
    // answer and leaves `shown` false.
    bool shown = false;
    AnswerWith<CDlgConvertToTxtOpts, CDlgConvertToTxtOptsFace>(answer, shown);
    AnswerWith<CDlgMatlab, CDlgMatlabFace>(answer, shown);
    AnswerWith<CDlgOptions, CDlgOptionsFace>(answer, shown);
    AnswerWith<CDlgScanInfo, CDlgScanInfoFace>(answer, shown);
    AnswerWith<CDlgSound, CDlgSoundFace>(answer, shown);
    AnswerWith<CDlgSplitter, CDlgSplitterFace>(answer, shown);
    AnswerWith<CDlgAnalIn, CDlgAnalInFace>(answer, shown);
    AnswerWith<CDlgDrawList, CDlgDrawListFace>(answer, shown);
    // MenuIdOfCommand turns the program's command id into the wx menu id. ProcessEvent handles the
    // command synchronously, so the dialog opens and ends inside this call.
    wxCommandEvent command(wxEVT_MENU, MenuIdOfCommand(id));
    command.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(command);
    // The ordinary faces are registered again once the command returns, so later dialogs are not
    // answered through this call's locals.
    RegisterDialogsFaces();
    SettleGui(2);
    return shown;
  }

  // Opens the recording and waits for its scan; its child frame.
  wxMDIChildFrame* OpenRecording() {
    WriteRecording(source);
    doc = dynamic_cast<CSorvaleDoc*>(app.Documents().OpenDocumentFile(source));
    // Returns null when the document doesn't open or PumpUntil gives up before the scan finishes.
    // Otherwise the recording's child frame is the active one.
    if (!doc || !PumpUntil(loop, [&] { return doc->IsScanDone(); })) return nullptr;
    return face.Frame()->GetActiveChild();
  }

  std::vector<std::string> ReportLines() {
    // Conversions have written nothing yet when no report exists, so callers polling for output
    // see an empty list.
    if (!face.HasReport()) return {};
    // The lines as written: the list shows each in rows as wide as itself.
    return face.Report().Model().GetLines();
  }

  CTempDir dir;
  std::string source = dir.File("rec.map");
  CWxEventLoop loop;
  CSorvaleApp app{loop};
  CMainFrameFace face{app};
  CChoosingShell shell{face};
  CScopedShell scopedShell{shell};
  CSorvaleDoc* doc = nullptr;
};

TEST_F(SmallDialogs, OptionsFromTheMenuSetTheMatrixLinesAndTheStrobePort) {
  CMainFrame& frame = app.MainFrame();
  // The dialog shows 32005 as board 3 and port 5. After OK with board 1 and port 1 the event reads
  // back as 12001.
  frame.SetStrobeEvent(32005);
  ASSERT_TRUE(RunCommand(face.Frame(), ID_CREATE_OPTIONS, [&](CDialogFace& dialog) {
    EXPECT_EQ(dialog.Widget()->GetTitle(), "Options");
    EXPECT_EQ(Control<wxTextCtrl>(dialog, CDlgOptions::IDC_BOARD)->GetValue(), "3");
    EXPECT_EQ(Control<wxTextCtrl>(dialog, CDlgOptions::IDC_PORT)->GetValue(), "5");
    EXPECT_TRUE(Control<wxCheckBox>(dialog, CDlgOptions::IDC_DATE)->GetValue());
    EXPECT_TRUE(SaveScreenshot(*dialog.Widget(), "DlgOptions"));
    Tick(dialog, CDlgOptions::IDC_DATE, false);
    Type(dialog, CDlgOptions::IDC_PORT, "1");
    // Cancel must drop both the unticked date box and the typed port.
    Press(dialog, wxID_CANCEL);
  }));
  EXPECT_EQ(frame.m_settings.m_bMatrixDate, 1);
  EXPECT_EQ(frame.GetStrobeEvent(), 32005);

  ASSERT_TRUE(RunCommand(face.Frame(), ID_CREATE_OPTIONS, [&](CDialogFace& dialog) {
    Tick(dialog, CDlgOptions::IDC_DATE, false);
    Tick(dialog, CDlgOptions::IDC_SAMPLING_RATE, false);
    Type(dialog, CDlgOptions::IDC_BOARD, "one");
    // "one" is not an integer, so OK records one prompt and leaves the dialog open for a corrected
    // value.
    Press(dialog, wxID_OK);  // refused: stays open
    EXPECT_TRUE(dialog.Model() && dialog.Model()->IsWindow());
    Type(dialog, CDlgOptions::IDC_BOARD, "1");
    Type(dialog, CDlgOptions::IDC_PORT, "1");
    Press(dialog, wxID_OK);
  }));
  EXPECT_EQ(shell.prompts, std::vector<std::string>{"Options: Please enter an integer."});
  EXPECT_EQ(frame.m_settings.m_bMatrixDate, 0);
  EXPECT_EQ(frame.m_settings.m_bMatrixSamplingRate, 0);
  // The channel-mode box was never touched, so it keeps its value of 1 while the two unticked
  // boxes store 0.
  EXPECT_EQ(frame.m_settings.m_bMatrixChannelMode, 1);
  EXPECT_EQ(frame.GetStrobeEvent(), 12001);
}

TEST_F(SmallDialogs, StreamFormatDefinitionWritesTheCheckedRowsToTheCommandTable) {
  // Every command's status before, to put back afterwards.
  std::vector<std::pair<int32_t, int32_t>> before;
  // The command table is global, so every status is saved here and written back at the end of the
  // test. Commands with id or status -1 are skipped, as the dialog lists no row for them.
  for (int32_t i = 0; i < GetCommandsCount(); ++i) {
    const int32_t id = GetCommandByIdx(i);
    if (id != -1 && GetCommandStatus(id) != -1) before.emplace_back(id, GetCommandStatus(id));
  }
  // At least two rows are needed: one to uncheck and before[1] to check after Cancel.
  ASSERT_GT(before.size(), 2u);
  int32_t firstId = -1;
  ASSERT_TRUE(RunCommand(face.Frame(), ID_STREAM_FORMAT_DEFINITION, [&](CDialogFace& dialog) {
    auto* list = Control<wxListCtrl>(dialog, CDlgConvertToTxtOpts::IDC_COMMANDS);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetItemCount(), static_cast<int>(before.size()));
    Press(dialog, CDlgConvertToTxtOpts::IDC_SELECT_ALL);
    EXPECT_TRUE(list->IsItemChecked(0));
    list->CheckItem(0, false);  // the first row's box
    // The row's item data is its command id, which is then the only command expected to end with
    // status 0.
    firstId = static_cast<CDlgConvertToTxtOpts*>(dialog.Model())->GetItemData(0);
    EXPECT_TRUE(SaveScreenshot(*dialog.Widget(), "DlgConvertToTxtOpts"));
    Press(dialog, wxID_OK);
  }));
  for (const auto& [id, status] : before) EXPECT_EQ(GetCommandStatus(id), id == firstId ? 0 : 1) << id;

  ASSERT_TRUE(RunCommand(face.Frame(), ID_STREAM_FORMAT_DEFINITION, [&](CDialogFace& dialog) {
    Press(dialog, CDlgConvertToTxtOpts::IDC_UNSELECT_ALL);
    Press(dialog, wxID_CANCEL);
  }));
  // Unselect All followed by Cancel leaves the statuses stored by the first OK untouched.
  EXPECT_EQ(GetCommandStatus(before[1].first), 1);  // Cancel stored nothing
  // SetCommandStatus takes a flag, so each saved status is written back as status == 1.
  for (const auto& [id, status] : before) SetCommandStatus(id, status == 1);
}

TEST_F(SmallDialogs, ScanResultAndMatlabOptionsFromTheDocumentsMenus) {
  wxMDIChildFrame* child = OpenRecording();
  ASSERT_NE(child, nullptr);
  {
    // The trace is opened in append mode so the scan's own lines stay. Each added line starts with
    // the recording's path, like the scan's lines. The inner block closes the stream, flushing it
    // before the dialog reads the trace.
    std::ofstream trace(TraceFilePath(), std::ios::app);
    trace << source << ":A2 erased from 10 to 20: 10(0.001sec)\n" << source << ":A1 gap\n";
  }
  ASSERT_TRUE(RunCommand(child, ID_SCANNING, [&](CDialogFace& dialog) {
    EXPECT_EQ(dialog.Widget()->GetTitle(), "Result of scanning");
    auto* lines = Control<wxListBox>(dialog, CDlgScanInfo::IDC_LINES);
    ASSERT_NE(lines, nullptr);
    // The scan's own lines about the recording and the two above, sorted,
    // each without the path.
    std::vector<std::string> shown;
    for (unsigned i = 0; i < lines->GetCount(); ++i) shown.push_back(lines->GetString(i).ToStdString());
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "A1 gap"), 1);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "A2 erased from 10 to 20: 10(0.001sec)"), 1);
    // Lines are shown without the recording's path, and the path appears once, in the path label.
    for (const std::string& line : shown) EXPECT_EQ(line.find(dir.Path()), std::string::npos) << line;
    EXPECT_EQ(Control<wxStaticText>(dialog, CDlgScanInfo::IDC_PATH)->GetLabel(), source);
    EXPECT_TRUE(SaveScreenshot(*dialog.Widget(), "DlgScanInfo"));
    Press(dialog, wxID_OK);
  }));

  SExportOptions& exports = app.MainFrame().m_settings.exports;
  // The minimum gap starts far from the value typed later, so the stored 250 can only come from
  // the dialog.
  exports.minGapSize = 10000;
  ASSERT_TRUE(RunCommand(child, ID_MATLAB_OPTIONS, [&](CDialogFace& dialog) {
    EXPECT_EQ(dialog.Widget()->GetTitle(), "MatLab file creating options");
    // Padding starts disabled while "as is" is the chosen layout.
    EXPECT_FALSE(Control<wxCheckBox>(dialog, CDlgMatlab::IDC_PAD_SEGMENTS)->IsEnabled());
    EXPECT_TRUE(Control<wxRadioButton>(dialog, CDlgMatlab::IDC_AS_IS)->GetValue());
    EXPECT_TRUE(SaveScreenshot(*dialog.Widget(), "DlgMatlab"));
    Choose(dialog, CDlgMatlab::IDC_ALIGN);
    Choose(dialog, CDlgMatlab::IDC_TOGETHER);
    Tick(dialog, CDlgMatlab::IDC_GAP_TABLE, true);
    // 99 is below the allowed 100, so the first OK is refused with one prompt and the dialog stays
    // open.
    Type(dialog, CDlgMatlab::IDC_MIN_GAP, "99");
    Press(dialog, wxID_OK);
    EXPECT_TRUE(dialog.Model() && dialog.Model()->IsWindow());
    Type(dialog, CDlgMatlab::IDC_MIN_GAP, "250");
    Press(dialog, wxID_OK);
  }));
  EXPECT_EQ(shell.prompts,
            std::vector<std::string>{"MatLab file creating options: Please enter an integer between 100 and 2000000."});
  // After OK the layout choices are stored on the document's board set, while the gap table flag
  // and gap size go into the frame's export options.
  EXPECT_EQ(doc->Boards()->m_bPerChannelExportWindow, 0);
  EXPECT_EQ(doc->Boards()->m_bSecondOption, 1);
  EXPECT_EQ(exports.spkWithGapsList, 1);
  EXPECT_EQ(exports.minGapSize, 250);
}

TEST_F(SmallDialogs, AnalogInputShowsTheChosenChannelAndChangesNothing) {
  wxMDIChildFrame* child = OpenRecording();
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(MenuEnabled(*child, ID_ANALOG_INPUT));
  auto selectedFlags = [&] {
    std::vector<int> flags;
    // Reads the selection flag of A1, A2 and D1 by channel number, to show the dialog changes none
    // of them.
    for (int16_t number : {10001, 10002, 11001}) flags.push_back(doc->Boards()->FindChannel(number)->m_bSelected);
    return flags;
  };
  const std::vector<int> before = selectedFlags();
  // The same steps run once ending with OK and once with Cancel, and neither may change the
  // selection.
  for (int answer : {wxID_OK, wxID_CANCEL}) {
    ASSERT_TRUE(RunCommand(child, ID_ANALOG_INPUT, [&](CDialogFace& dialog) {
      EXPECT_EQ(dialog.Widget()->GetTitle(), "Analog Input");
      EXPECT_EQ(Control<wxChoice>(dialog, CDlgAnalIn::IDC_BOARD)->GetStringSelection(), "Board 1");
      auto* channels = Control<wxListBox>(dialog, CDlgAnalIn::IDC_CHANNEL_LIST);
      ASSERT_NE(channels, nullptr);
      // Only the two analog channels are listed; D1 is not. The rate shows with three decimals,
      // 40.000 for A1.
      ASSERT_EQ(channels->GetCount(), 2u);  // the analog channels
      EXPECT_EQ(Control<wxTextCtrl>(dialog, CDlgAnalIn::IDC_RATE)->GetValue(), "40.000");
      // SetSelection sends no event, so the list event is sent by hand with index 1. The handler
      // then shows A2's rate, 11.000.
      channels->SetSelection(1);
      wxCommandEvent select(wxEVT_LISTBOX, CDlgAnalIn::IDC_CHANNEL_LIST);
      select.SetInt(1);
      select.SetEventObject(channels);
      channels->HandleWindowEvent(select);
      EXPECT_EQ(Control<wxTextCtrl>(dialog, CDlgAnalIn::IDC_RATE)->GetValue(), "11.000");
      if (answer == wxID_OK) {
        EXPECT_TRUE(SaveScreenshot(*dialog.Widget(), "AnalogInputOfTheDocument"));
      }
      Press(dialog, answer);
    }));
  }
  EXPECT_EQ(selectedFlags(), before);
}

// The channels checked in "All Channels" are the ones converted; the
// desired times reach the board set on OK only.
TEST_F(SmallDialogs, InputDefinitionChoosesTheConvertedChannelsAndTimes) {
  wxMDIChildFrame* child = OpenRecording();
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(MenuEnabled(*child, ID_INPUT_DEFINITION));
  CSetBoards& boards = *doc->Boards();
  // The recording spans 0.5 to 2.0, and the export bounds are saved so Cancel can be checked
  // against them.
  boards.m_dRecordingStart = 0.5;
  boards.m_dRecordingEnd = 2.0;
  const double exportStart = boards.m_dExportStart, exportEnd = boards.m_dExportEnd;

  ASSERT_TRUE(RunCommand(child, ID_INPUT_DEFINITION, [&](CDialogFace& dialog) {
    Type(dialog, CDlgDrawList::IDC_DESIRED_START, "1");
    Press(dialog, wxID_CANCEL);
  }));
  EXPECT_EQ(boards.m_dExportStart, exportStart);
  EXPECT_EQ(boards.m_dExportEnd, exportEnd);

  ASSERT_TRUE(RunCommand(child, ID_INPUT_DEFINITION, [&](CDialogFace& dialog) {
    EXPECT_EQ(dialog.Widget()->GetTitle(), "All Channels");
    auto* list = Control<wxListCtrl>(dialog, CDlgDrawList::IDC_CHANNEL_LIST);
    ASSERT_NE(list, nullptr);
    // Besides the three channels, the list has a fourth row for port "0", whose type column reads
    // "Port".
    ASSERT_EQ(list->GetItemCount(), 4);  // A1, A2, D1 and port "0"
    EXPECT_EQ(list->GetItemText(1, 0), "A2");
    EXPECT_EQ(list->GetItemText(1, 1), "11.000");
    EXPECT_EQ(list->GetItemText(3, 0), "0");
    EXPECT_EQ(list->GetItemText(3, 2), "Port");
    // Every title shows whole.
    for (int c = 0; c < list->GetColumnCount(); ++c) {
      wxListItem column;
      column.SetMask(wxLIST_MASK_TEXT);
      list->GetColumn(c, column);
      EXPECT_GT(list->GetColumnWidth(c), list->GetTextExtent(column.GetText()).GetWidth()) << column.GetText();
    }
    // The scan selected the channels with data.
    EXPECT_TRUE(list->IsItemChecked(0));
    EXPECT_TRUE(list->IsItemChecked(1));
    EXPECT_FALSE(list->IsItemChecked(2));
    list->CheckItem(0, false);  // A1's box
    Type(dialog, CDlgDrawList::IDC_DESIRED_START, "1");
    // Maximum moves the desired end to the recording's end, so after OK the export spans 1.0 to
    // 2.0.
    Press(dialog, CDlgDrawList::IDC_MAXIMUM);
    EXPECT_TRUE(SaveScreenshot(*dialog.Widget(), "InputDefinitionOfTheDocument"));
    Press(dialog, wxID_OK);
  }));
  EXPECT_EQ(boards.FindChannel(10001)->m_bSelected, 0);
  EXPECT_EQ(boards.FindChannel(10002)->m_bSelected, 1);
  EXPECT_EQ(boards.m_dExportStart, 1.0);
  EXPECT_EQ(boards.m_dExportEnd, 2.0);

  // The WAVE conversion writes the checked analog channel only.
  const std::string out = dir.File("waves");
  std::filesystem::create_directory(out);
  shell.folder = out;
  // The WAVE conversion asks for a folder, which the shell answers with `out`. The command goes to
  // the child frame so the document's handler runs.
  wxCommandEvent convert(wxEVT_MENU, MenuIdOfCommand(ID_CONVERT_TO_WAVE));
  convert.SetEventObject(child);
  child->GetEventHandler()->ProcessEvent(convert);
  // Waits until the document is idle and a report line exists, which marks the end of the
  // conversion.
  ASSERT_TRUE(PumpUntil(loop, [&] { return doc->IsIdle() && !ReportLines().empty(); }));
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(out)) written.push_back(entry.path().filename());
  // Only A2 stayed checked, so only "recA2.wav" is written, named from the recording's name and
  // the channel's name.
  EXPECT_EQ(written, std::vector<std::string>{"recA2.wav"});
}

TEST_F(SmallDialogs, SaveAsSoundWritesTheChannelChosenInTheDialog) {
  wxMDIChildFrame* child = OpenRecording();
  ASSERT_NE(child, nullptr);
  // Cancel: nothing is written.
  ASSERT_TRUE(RunCommand(child, ID_SAVE_AS_SOUND, [&](CDialogFace& dialog) { Press(dialog, wxID_CANCEL); }));
  EXPECT_FALSE(doc->Run().IsConverting());

  // The chosen name has no extension. The dialog's target then reads the same path with ".wav"
  // added.
  shell.file = dir.File("a2 sound");
  ASSERT_TRUE(RunCommand(child, ID_SAVE_AS_SOUND, [&](CDialogFace& dialog) {
    EXPECT_EQ(dialog.Widget()->GetTitle(), "Convert signal to wave");
    EXPECT_EQ(Control<wxChoice>(dialog, CDlgSound::IDC_BOARD)->GetString(0), "Board 1");
    auto* list = Control<wxListCtrl>(dialog, CDlgSound::IDC_CHANNELS);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 2);  // the analog channels
    EXPECT_EQ(list->GetItemText(1, 1), "11.000");
    EXPECT_EQ(list->GetItemText(1, 2), "Continuous");
    // SetItemState sends no selection event, so the list event for row 1 is built and handled here
    // to make A2 the chosen channel.
    list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    wxListEvent select(wxEVT_LIST_ITEM_SELECTED, list->GetId());
    select.m_itemIndex = 1;
    select.SetEventObject(list);
    list->HandleWindowEvent(select);
    // Change opens the file chooser, which records the proposed name and returns `file`.
    Press(dialog, CDlgSound::IDC_CHANGE);
    EXPECT_EQ(Control<wxTextCtrl>(dialog, CDlgSound::IDC_TARGET)->GetValue(), dir.File("a2 sound.wav"));
    EXPECT_TRUE(SaveScreenshot(*dialog.Widget(), "DlgSound"));
    Press(dialog, wxID_OK);
  }));
  EXPECT_EQ(shell.proposals, std::vector<std::string>{dir.File("A2.wav")});
  const std::string target = dir.File("a2 sound.wav");
  ASSERT_TRUE(PumpUntil(loop, [&] { return !ReportLines().empty(); }));
  EXPECT_NE(ReportLines()[0].find("(" + target + ")Sound"), std::string::npos) << ReportLines()[0];
  // soxi reads the written WAVE's rate, which the test expects as 11025 for A2's 11 kHz.
  const SProgramRun rate = RunProgram("/usr/bin/soxi", {"-r", target});
  EXPECT_EQ(rate.out, "11025\n") << rate.err;
  const SProgramRun samples =
      RunProgram("/usr/bin/sox", {target, "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", "-"});
  ASSERT_EQ(samples.exitCode, 0) << samples.err;
  std::vector<int16_t> values;
  // Takes two bytes per sample. The bound stops before a lone trailing byte, if there is one.
  for (size_t i = 0; i + 1 < samples.out.size(); i += 2)
    values.push_back(le::GetI16(reinterpret_cast<const uint8_t*>(samples.out.data()), i));
  // A2's samples, 100 to -800 in order, come back unchanged.
  EXPECT_EQ(values, (std::vector<int16_t>{100, -200, 300, -400, 500, -600, 700, -800}));
}

TEST_F(SmallDialogs, SplitWritesTheOutputsChosenInTheSplitter) {
  wxMDIChildFrame* child = OpenRecording();
  ASSERT_NE(child, nullptr);
  const std::string out = dir.File("out");
  std::filesystem::create_directory(out);
  shell.folder = out;
  // Cancel starts no conversion, and the chosen folder stays empty.
  ASSERT_TRUE(RunCommand(child, ID_SPLIT_CONVERT, [&](CDialogFace& dialog) { Press(dialog, wxID_CANCEL); }));
  EXPECT_FALSE(doc->Run().IsConverting());
  EXPECT_TRUE(std::filesystem::is_empty(out));

  ASSERT_TRUE(RunCommand(child, ID_SPLIT_CONVERT, [&](CDialogFace& dialog) {
    EXPECT_EQ(dialog.Widget()->GetTitle(), "Splitter");
    // The dialog opens with a size of 4 and map files ticked.
    EXPECT_EQ(Control<wxTextCtrl>(dialog, CDlgSplitter::IDC_SIZE)->GetValue(), "4");
    EXPECT_TRUE(Control<wxCheckBox>(dialog, CDlgSplitter::IDC_MAP_FILES)->GetValue());
    // 4001 is above the allowed 4000, so OK is refused with one prompt and the dialog stays open.
    Type(dialog, CDlgSplitter::IDC_SIZE, "4001");
    Press(dialog, wxID_OK);
    EXPECT_TRUE(dialog.Model() && dialog.Model()->IsWindow());
    // Size 0 and time 0 are accepted, and ticking Plexon files adds a .plx file next to each map
    // piece.
    Type(dialog, CDlgSplitter::IDC_SIZE, "0");
    Type(dialog, CDlgSplitter::IDC_TIME, "0");
    Tick(dialog, CDlgSplitter::IDC_PLEXON_FILES, true);
    EXPECT_TRUE(SaveScreenshot(*dialog.Widget(), "DlgSplitter"));
    Press(dialog, wxID_OK);
  }));
  EXPECT_EQ(shell.prompts, std::vector<std::string>{"Splitter: Please enter an integer between 0 and 4000."});
  // One line names the first map piece and both kinds of files.
  ASSERT_TRUE(PumpUntil(loop, [&] { return !ReportLines().empty(); }));
  const std::string line = ReportLines()[0];
  // The first piece takes the recording's name with the number 0001.
  const std::string map = out + "/rec0001.map";
  // rfind at position 0 tests that the line starts with the piece's path in parentheses, followed
  // by the kinds of files written.
  EXPECT_EQ(line.rfind("(" + map + ")Plexon and Corvent data files", 0), 0u) << line;
  const SLoadedRecording copy = LoadRecording(map);
  ASSERT_TRUE(copy.opened);
  // The map piece keeps all three channel records of board 1.
  EXPECT_EQ(copy.boards->GetBoard(0)->GetChannelCount(), 3);
  const SPlxFile plx = ReadPlx(ReadFileBytes(out + "/rec0001.plx"));
  EXPECT_TRUE(plx.wellFormed);
  // The Plexon file has two slow channels, and A2 is the second.
  ASSERT_EQ(plx.slows.size(), 2u);
  EXPECT_EQ(plx.slows[1].name, "A2");
  std::vector<int16_t> a2;
  // Collects the words of the blocks the filter takes as A2's, in file order.
  for (const SPlxFile::SBlock& block : plx.blocks)
    if (block.type == 5 && block.channel == 1) a2.insert(a2.end(), block.words.begin(), block.words.end());
  // The file keeps 14 of the 16 bits.
  EXPECT_EQ(a2, (std::vector<int16_t>{25, -50, 75, -100, 125, -150, 175, -200}));
}

}  // namespace

TEST(StatusDialogFace, ShowsTheStepTheFileCountAndTheBar) {
  CWxEventLoop loop;
  int files = 0;
  // The status dialog reads the file count through this callback. The count is still 0 when the
  // window is created, and the window starts hidden.
  CDlgStatus status(loop, [&] { return files; });
  CDlgStatusFace face(status, nullptr);
  ASSERT_TRUE(status.Create());
  EXPECT_FALSE(face.Widget()->IsShown());
  // The count changes only after Create. The loop pumps events, for at most five seconds, until
  // the dialog has picked up 4.
  files = 4;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (status.GetFileCount() == 0 && std::chrono::steady_clock::now() < end) {
    loop.PumpOnce();
    wxTheApp->ProcessPendingEvents();
    SettleGui(1);
  }
  status.SetFileProgress(0, 100);
  // Files 0 and 1 report 100 and 50. With four files the bar's range is 400 and its value 100 + 50
  // = 150.
  status.SetFileProgress(1, 50);
  status.SetCurrentFile("/data/rec2.map");
  face.ShowState();
  EXPECT_EQ(face.step->GetLabel(), "Step 1 of 2 : Reading files");
  EXPECT_EQ(face.fileCount->GetLabel(), "Number of files to convert: 4");
  EXPECT_EQ(face.progress->GetRange(), 400);
  EXPECT_EQ(face.progress->GetValue(), 150);
  EXPECT_EQ(face.currentFile->GetLabel(), "Current file /data/rec2.map");
  EXPECT_TRUE(SaveScreenshot(*face.Widget(), "DlgStatus"));
  // The window is destroyed and events are settled before the loop and the status object go out of
  // scope.
  status.DestroyWindow();
  SettleGui(2);
}

// Without a test's answer the runner waits in a loop of its own until the
// dialog ends, with the other windows disabled meanwhile.
TEST_F(SmallDialogs, ModalDialogWaitsInItsOwnLoopUntilItEnds) {
  bool frameEnabledMeanwhile = true;
  // CallAfter queues the callback, and it runs only once an event loop dispatches it, here the
  // dialog's own loop. It records whether the frame was enabled at that moment, then presses OK on
  // the Options dialog.
  wxTheApp->CallAfter([&] {
    frameEnabledMeanwhile = face.Frame()->IsEnabled();
    for (wxWindow* window : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<wxDialog*>(window);
      // Skips other top-level windows and any dialog already being deleted, so OK goes only to the
      // live Options dialog.
      if (!dialog || dialog->GetTitle() != "Options" || dialog->IsBeingDeleted()) continue;
      wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
      ok.SetEventObject(dialog->FindWindow(wxID_OK));
      dialog->FindWindow(wxID_OK)->HandleWindowEvent(ok);
    }
  });
  // No runner answer is involved, so ShowOptions blocks until the queued callback ends the dialog.
  app.MainFrame().ShowOptions();  // returns once OK ended the dialog
  EXPECT_FALSE(frameEnabledMeanwhile);
  // Once the dialog has ended, the frame is enabled again.
  EXPECT_TRUE(face.Frame()->IsEnabled());
}
