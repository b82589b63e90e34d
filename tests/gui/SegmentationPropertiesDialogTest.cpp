// The segmentation properties dialog on one or several channel rows: the
// checks of typed values against the rows' lowest rate, and what reaches the rows.

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "platform/ShellServices.h"
#include "platform/wx/WxEventLoop.h"
#include "postprocessing/DlgPostProcessingChannelProperties.h"
#include "postprocessing/wx/DlgPostProcessingChannelPropertiesFace.h"
#include "tests/gui/support/GuiScreenshot.h"
#include "ui/wx/ControlFace.h"

namespace {

using Dlg = CDlgPostProcessingChannelProperties;

// SetValue, unlike ChangeValue, sends the text-changed event, so the dialog's handlers see the
// text as if it were typed.
void Type(wxDialog& d, uint32_t id, const std::string& text) {
  wxDynamicCast(d.FindWindow(static_cast<int>(id)), wxTextCtrl)->SetValue(ToWx(text));
}

// Sends the button event straight to the control's own handler chain, so OK, Cancel or Set as
// Default run their handlers synchronously, without a real click.
void Press(wxDialog& d, int id) {
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(d.FindWindow(id));
  d.FindWindow(id)->ProcessWindowEvent(event);
}

// Rows that disagree on a field show it on this exact grey; any other shade counts as not grey.
bool Grey(wxDialog& d, uint32_t id) {
  return d.FindWindow(static_cast<int>(id))->GetBackgroundColour() == wxColour(0xEE, 0xEE, 0xEE);
}

// Members are destroyed in reverse order: the face, then the dialog, then the rows it edits, and
// only last the shell that collects its prompts.
struct SDialogRun {
  CWxEventLoop loop;
  CScriptedShell shell;
  CScopedShell scoped{shell};
  std::vector<CPostProcessingChannel> rows;
  std::unique_ptr<Dlg> dlg;
  std::unique_ptr<CDlgPostProcessingChannelPropertiesFace> face;

  // Rows are moved in before the dialog takes them, because the tests read run.rows to see what
  // the dialog wrote; the face is built last, over a dialog that already holds all its rows.
  explicit SDialogRun(std::vector<CPostProcessingChannel> r) : rows(std::move(r)) {
    dlg = std::make_unique<Dlg>(loop);
    for (CPostProcessingChannel& row : rows) dlg->AddRow(row);
    face = std::make_unique<CDlgPostProcessingChannelPropertiesFace>(*dlg, nullptr);
  }
  wxDialog& D() { return *face->Widget(); }
  std::string LastPrompt() const { return shell.prompts.empty() ? "" : shell.prompts.back().text; }
};

// A continuous channel named "E" plus its id, in items of 252 samples, as the detection-buffer
// bounds below assume.
CPostProcessingChannel Row(uint32_t id, double rateHz) {
  return CPostProcessingChannel::Continuous(id, "E" + std::to_string(id), rateHz, 252);
}

// At 24000 Hz, 0.4 ms of dead time is 9.6 samples and is refused, while 0.5 ms is 12 samples and
// passes; the shown bounds 0.417 and 4.167 ms are 10 and 100 samples.
TEST(SegmentationPropertiesDialog, TypedValuesAreCheckedInOrderAndOnlyValidOnesReachTheRows) {
  struct SCase {
    const char* name;
    std::vector<std::pair<uint32_t, std::string>> typed;
    // "?" accepts any prompt text, as long as one is shown.
    std::string message;  // "" when OK passes
  };
  const SCase cases[] = {
      {"dead time of 9.6 samples", {{Dlg::kDeadTime, "0.4"}},
       "For this samplingrate the dead time must be between 0.417 and 4.167 mSec."},
      {"dead time of 12 samples", {{Dlg::kDeadTime, "0.5"}}, ""},
      {"RMS factor at its bounds", {{Dlg::kRmsFactor, "1"}, {Dlg::kTestTime, "2000"}}, ""},
      {"RMS factor below", {{Dlg::kRmsFactor, "0.99"}}, "The RMS factor value should be between 1.000 and 100.000."},
      {"blanks only", {{Dlg::kT1, "   "}, {Dlg::kRmsFactor, "0.5"}}, "Please set offset time for template1."},
      {"two failing fields: the first in check order", {{Dlg::kT2, "5000"}, {Dlg::kRmsFactor, "500"}},
       "The RMS factor value should be between 1.000 and 100.000."},
      {"too short in total", {{Dlg::kPreTime, "0.2"}, {Dlg::kPostTime, "0.2"}},
       "For this samplingrate the total duration must be greater than 0.417 mSec."},
      {"not a number", {{Dlg::kSegmentLength, "abc"}}, "?"},
  };
  // Each case starts a new dialog on a new row, so no typed value carries over into the next case.
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    SDialogRun run({Row(10001, 24000)});
    // Kept to prove that a refused OK leaves the row's parameters untouched.
    const SPostProcessingParams before = run.rows[0].GetParams();
    for (const auto& [id, text] : c.typed) Type(run.D(), id, text);
    Press(run.D(), wxID_OK);
    if (c.message.empty()) {
      EXPECT_EQ(run.dlg->GetResult(), IDOK) << run.LastPrompt();
      continue;
    }
    // A result of 0 means OK was refused and the dialog stayed open.
    EXPECT_EQ(run.dlg->GetResult(), 0);  // stays open
    ASSERT_FALSE(run.shell.prompts.empty());
    if (c.message != "?") {
      EXPECT_EQ(run.LastPrompt(), c.message);
    }
    EXPECT_EQ(run.rows[0].GetParams(), before);  // nothing written
  }
}

// A row segmented by online detections refuses an offset or a length with
// which segments would leave its detection buffer before they are cut.
TEST(SegmentationPropertiesDialog, SegmentsBeyondTheDetectionBufferAreRefused) {
  // 20 kHz in items of 252 samples, a test time of 100 ms (2000 samples):
  // segments start at most 2000 - 2 x 252 samples (74.8 ms) before their
  // event and are 2000 - 252 samples (87.4 ms) long at most.
  struct SCase {
    const char* name;
    // 0 segments by online detections, 1 by RMS; only 0 is bound by the detection buffer.
    int option;
    std::vector<std::pair<uint32_t, std::string>> typed;
    std::string message;  // "" when OK passes
  };
  const std::string lead = "For this samplingrate and test time the ";
  // At 20 kHz, a test time of 100 ms is 2000 samples: 2000 - 504 = 1496 samples gives -74.8 ms,
  // and 2000 - 252 = 1748 samples gives 87.4 ms. With 200 ms, 4000 - 504 samples gives -174.8 ms,
  // so a T2 of -200 ms is refused.
  const SCase cases[] = {
      {"T1 of -500 ms",
       0,
       {{Dlg::kTestTime, "100"}, {Dlg::kT1, "-500"}},
       lead + "offset time for template1 must be at least -74.800 mSec."},
      {"L just past the bound",
       0,
       {{Dlg::kTestTime, "100"}, {Dlg::kL, "-75"}},
       lead + "offset time for level must be at least -74.800 mSec."},
      {"a length the buffer does not hold",
       0,
       {{Dlg::kTestTime, "100"}, {Dlg::kSegmentLength, "90"}},
       lead + "length time must be at most 87.400 mSec."},
      {"the test time shortened under an offset",
       0,
       {{Dlg::kT2, "-200"}, {Dlg::kTestTime, "200"}},
       lead + "offset time for template2 must be at least -174.800 mSec."},
      {"at the bounds", 0, {{Dlg::kTestTime, "100"}, {Dlg::kT1, "-74.8"}, {Dlg::kSegmentLength, "87.4"}}, ""},
      {"a longer test time", 0, {{Dlg::kTestTime, "1000"}, {Dlg::kT1, "-500"}}, ""},
      {"a row segmented by RMS", 1, {{Dlg::kTestTime, "100"}, {Dlg::kT1, "-500"}}, ""},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPostProcessingChannel row = Row(10001, 20000);
    SPostProcessingParams p = row.GetParams();
    // The option is set before the dialog is built, so the dialog opens in that mode.
    p.nDetectionOption = c.option;
    row.SetParams(p);
    SDialogRun run({row});
    for (const auto& [id, text] : c.typed) Type(run.D(), id, text);
    Press(run.D(), wxID_OK);
    if (c.message.empty()) {
      EXPECT_EQ(run.dlg->GetResult(), IDOK) << run.LastPrompt();
      continue;
    }
    EXPECT_EQ(run.dlg->GetResult(), 0);
    EXPECT_EQ(run.LastPrompt(), c.message);
    // The refused OK must leave the row exactly as it went in, option included.
    EXPECT_EQ(run.rows[0].GetParams(), p);
  }
}

// Only the second row's dead time and option differ, so dead time is grey and shows the first
// row's 1.000, while pre time agrees and is not grey.
TEST(SegmentationPropertiesDialog, RowsThatDisagreeShowTheFirstOnGreyAndTakeTheTypedValue) {
  std::vector<CPostProcessingChannel> rows = {Row(10001, 24000), Row(10002, 44000)};
  SPostProcessingParams p = rows[1].GetParams();
  p.fDeadTime = 2.0f;
  p.nDetectionOption = 0;
  rows[1].SetParams(p);
  SDialogRun run(rows);
  wxDialog& d = run.D();
  EXPECT_TRUE(Grey(d, Dlg::kDeadTime));
  EXPECT_FALSE(Grey(d, Dlg::kPreTime));
  EXPECT_EQ(FromWx(wxDynamicCast(d.FindWindow(Dlg::kDeadTime), wxTextCtrl)->GetValue()), "  1.000");
  // A radio group shows one mode at most: rows that disagree show neither.
  EXPECT_FALSE(wxDynamicCast(d.FindWindow(Dlg::kOnline), wxRadioButton)->GetValue());
  EXPECT_FALSE(wxDynamicCast(d.FindWindow(Dlg::kRms), wxRadioButton)->GetValue());
  SaveScreenshot(d, "SegmentationPropertiesTwoRowsDisagree");

  // The 8.333 ms bound is 200 samples at the lower rate, 24 kHz, which is the tightest of the two
  // rows; at 44 kHz it would allow about 366 samples.
  Type(d, Dlg::kPostTime, "20");  // 480 samples at 24 kHz
  Press(d, wxID_OK);
  EXPECT_EQ(run.LastPrompt(),
            "For the samplingrate of one or more of the selected channels the post time must be between 0.000 and "
            "8.333 mSec.");
  Type(d, Dlg::kPostTime, "2");
  Type(d, Dlg::kDeadTime, "3");
  // Typing into a grey field clears its grey at once, because the text event reaches the dialog.
  EXPECT_FALSE(Grey(d, Dlg::kDeadTime));
  Press(d, wxID_OK);
  ASSERT_EQ(run.dlg->GetResult(), IDOK) << run.LastPrompt();
  // After OK, both rows take the typed values, including the row whose dead time differed.
  for (const CPostProcessingChannel& row : run.rows) {
    EXPECT_FLOAT_EQ(row.GetParams().fDeadTime, 3.0f);
    EXPECT_FLOAT_EQ(row.GetParams().fPostTime, 2.0f);
  }
  // Untouched, the options stay each row's own.
  EXPECT_EQ(run.rows[0].GetParams().nDetectionOption, 1);
  EXPECT_EQ(run.rows[1].GetParams().nDetectionOption, 0);
}

TEST(SegmentationPropertiesDialog, ClicksReachTheRowsAtOnceAndDefaultsAreTakenUnchecked) {
  std::vector<CPostProcessingChannel> rows = {Row(10001, 24000)};
  SPostProcessingParams p = rows[0].GetParams();
  p.nKeepOverlap = 1;
  rows[0].SetParams(p);
  SDialogRun run(rows);
  wxDialog& d = run.D();
  auto* keep = wxDynamicCast(d.FindWindow(Dlg::kKeepOverlap), wxCheckBox);
  EXPECT_EQ(keep->Get3StateValue(), wxCHK_CHECKED);
  // Sets the state the toolkit would give a three-state box clicked while checked; the dialog's
  // handler must turn it into unchecked.
  keep->Set3StateValue(wxCHK_UNDETERMINED);  // the toolkit's next state out of checked
  wxCommandEvent click(wxEVT_CHECKBOX, Dlg::kKeepOverlap);
  click.SetEventObject(keep);
  keep->ProcessWindowEvent(click);
  EXPECT_EQ(keep->Get3StateValue(), wxCHK_UNCHECKED);
  // A checkbox click is written into the row at once, not on OK.
  EXPECT_EQ(run.rows[0].GetParams().nKeepOverlap, 0);

  Type(d, Dlg::kT1, "5000");
  Press(d, Dlg::kSetAsDefault);
  // Set as Default copies the current fields, the typed T1 and the clicked overlap alike, into
  // m_defaults and counts one change.
  EXPECT_EQ(run.dlg->m_nDefaultsChanged, 1);
  EXPECT_FLOAT_EQ(run.dlg->m_defaults.fT1Offset, 5000.0f);
  EXPECT_EQ(run.dlg->m_defaults.nKeepOverlap, 0);
  Press(d, wxID_CANCEL);
  // Cancel does not undo the click already written, but the typed T1 never reaches the row, since
  // typed fields are only taken on OK.
  EXPECT_EQ(run.rows[0].GetParams().nKeepOverlap, 0);  // stays after Cancel
  EXPECT_FLOAT_EQ(run.rows[0].GetParams().fT1Offset, 1.0f);
}

// Rows that agree show their mode, and only it, before and after a click.
TEST(SegmentationPropertiesDialog, TheModeOfAgreeingRowsIsTheOneCheckedButton) {
  // Both modes are run, each on two agreeing rows of different rates.
  for (const int option : {0, 1}) {
    SCOPED_TRACE(option);
    std::vector<CPostProcessingChannel> rows = {Row(10001, 24000), Row(10002, 44000)};
    for (CPostProcessingChannel& row : rows) {
      SPostProcessingParams p = row.GetParams();
      p.nDetectionOption = option;
      row.SetParams(p);
    }
    SDialogRun run(rows);
    wxDialog& d = run.D();
    auto* online = wxDynamicCast(d.FindWindow(Dlg::kOnline), wxRadioButton);
    auto* rms = wxDynamicCast(d.FindWindow(Dlg::kRms), wxRadioButton);
    EXPECT_EQ(online->GetValue(), option == 0);
    EXPECT_EQ(rms->GetValue(), option == 1);
    if (option == 0) SaveScreenshot(d, "SegmentationPropertiesOnlineMode");

    // A click on the other mode moves the one check there and reaches every row.
    wxRadioButton* other = option == 0 ? rms : online;
    // SetValue sends no event, so the click's event is built and processed by hand, with SetInt(1)
    // for checked.
    other->SetValue(true);
    wxCommandEvent click(wxEVT_RADIOBUTTON, other->GetId());
    click.SetInt(1);
    click.SetEventObject(other);
    other->ProcessWindowEvent(click);
    EXPECT_EQ(online->GetValue(), option == 1);
    EXPECT_EQ(rms->GetValue(), option == 0);
    // The new mode, 1 - option, reaches every row at once.
    for (const CPostProcessingChannel& row : run.rows) EXPECT_EQ(row.GetParams().nDetectionOption, 1 - option);
  }
}

}  // namespace
