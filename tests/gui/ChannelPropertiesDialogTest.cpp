// The channel properties dialog editing one or several workspace records:
// what it shows where they disagree, and what OK writes back.

#include <gtest/gtest.h>

#include <functional>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "platform/wx/WxEventLoop.h"
#include "postprocessing/DlgConversionChannelProperties.h"
#include "postprocessing/wx/DlgConversionChannelPropertiesFace.h"
#include "tests/gui/support/GuiScreenshot.h"
#include "ui/wx/ControlFace.h"

namespace {

using Dlg = CDlgConversionChannelProperties;

// Output name is the channel name plus "o", and the rate is fixed at 20000. The segmented name is
// set only for a non-empty seg, so "" leaves the record's default. For example, Record(10001, 4,
// "Elec1", "S1", 1) gives the output name "Elec1o".
SConversionChannelParams Record(uint32_t id, int type, const std::string& name, const std::string& seg, int convert) {
  SConversionChannelParams r;
  r.SetChannelId(id);
  r.SetChannelType(type);
  r.SetChannelName(name);
  r.SetOutputChannelName(name + "o");
  r.SetSamplingRate(20000);
  r.SetConvert(convert);
  if (!seg.empty()) r.SetSegmentedChannelName(seg);
  return r;
}

// wxDynamicCast yields null when no window has this id or it is not a wxTextCtrl; callers
// dereference the result directly.
wxTextCtrl* Edit(wxDialog& d, uint32_t id) { return wxDynamicCast(d.FindWindow(static_cast<int>(id)), wxTextCtrl); }
wxCheckBox* Convert(wxDialog& d) { return wxDynamicCast(d.FindWindow(static_cast<int>(Dlg::kConvert)), wxCheckBox); }

// A user's click: the box shows its next state, then tells its handlers.
void ClickConvert(wxDialog& d, wxCheckBoxState shown) {
  Convert(d)->Set3StateValue(shown);
  wxCommandEvent event(wxEVT_CHECKBOX, Dlg::kConvert);
  event.SetEventObject(Convert(d));
  // Command events propagate to parent windows, so a handler bound on the box or on the dialog
  // receives this one, while the box already reports the new state.
  Convert(d)->ProcessWindowEvent(event);
}

// SetValue, unlike ChangeValue, emits a text-changed event; that event is what lets an edited
// field leave its grey look in the tests below.
void Type(wxDialog& d, uint32_t id, const std::string& text) { Edit(d, id)->SetValue(ToWx(text)); }

void PressOk(wxDialog& d) {
  // The OK command is sent straight to the button's handlers rather than through a mouse click, so
  // neither focus nor an on-screen position is needed.
  wxCommandEvent event(wxEVT_BUTTON, wxID_OK);
  event.SetEventObject(d.FindWindow(wxID_OK));
  d.FindWindow(wxID_OK)->ProcessWindowEvent(event);
}

// A field counts as grey only at exactly 0xEEEEEE; fields whose value agrees across the records
// keep their normal background.
bool Grey(wxDialog& d, uint32_t id) { return Edit(d, id)->GetBackgroundColour() == wxColour(0xEE, 0xEE, 0xEE); }

// Channel type codes passed to Record; a record of type 5 makes the dialog hide the segmented-name
// field.
constexpr int kContinuous = 4, kEvent = 5;

TEST(ChannelPropertiesDialog, ThreeDisagreeingRecordsShowTheFirstOnGreyUntilEdited) {
  CWxEventLoop loop;
  Dlg dlg(loop);
  dlg.AddChannelParams(Record(10001, kContinuous, "Elec1", "S1", 1));
  dlg.AddChannelParams(Record(10002, kContinuous, "Elec2", "S2", 0));
  dlg.AddChannelParams(Record(10003, kContinuous, "Elec3", "S3", 1));
  CDlgConversionChannelPropertiesFace face(dlg, nullptr);
  wxDialog& d = *face.Widget();
  dlg.ShowWindow(SW_SHOW);

  // With converts 1, 0, 1 no single state fits, so the box opens three-state and undetermined.
  EXPECT_EQ(Convert(d)->Get3StateValue(), wxCHK_UNDETERMINED);
  EXPECT_EQ(FromWx(Edit(d, Dlg::kOriginalName)->GetValue()), "Elec1");
  EXPECT_EQ(FromWx(Edit(d, Dlg::kNewName)->GetValue()), "Elec1o");
  EXPECT_EQ(FromWx(Edit(d, Dlg::kRate)->GetValue()), "20000.000000");
  // Names differ per record, so these fields show the first record's values on grey.
  EXPECT_TRUE(Grey(d, Dlg::kOriginalName));
  EXPECT_TRUE(Grey(d, Dlg::kNewName));
  EXPECT_TRUE(Grey(d, Dlg::kSegmentedName));
  EXPECT_FALSE(Grey(d, Dlg::kRate));  // all at 20 kHz
  // A disagreeing field also shows its text dimmed to 0x555555.
  EXPECT_EQ(Edit(d, Dlg::kNewName)->GetForegroundColour(), wxColour(0x55, 0x55, 0x55));
  SaveScreenshot(d, "ChannelPropertiesThreeDisagree");

  Type(d, Dlg::kNewName, "Spk");
  EXPECT_FALSE(Grey(d, Dlg::kNewName));
  EXPECT_TRUE(Grey(d, Dlg::kOriginalName));
  ClickConvert(d, wxCHK_CHECKED);
  EXPECT_EQ(Convert(d)->Get3StateValue(), wxCHK_CHECKED);
  // Once a definite state is clicked, the model itself leaves three-state mode, not just the
  // widget.
  EXPECT_FALSE(dlg.IsThreeState());
  PressOk(d);
  EXPECT_EQ(dlg.GetResult(), IDOK);
  for (int i = 0; i < 3; ++i) {
    const SConversionChannelParams r = dlg.GetChannelParams(i);
    EXPECT_EQ(r.GetConvert(), 1);
    // A typed name is numbered per record in record order: "Spk" is stored as "Spk_1", "Spk_2" and
    // "Spk_3".
    EXPECT_EQ(r.GetOutputChannelName(), "Spk_" + std::to_string(i + 1));
    // Grey fields that were never typed into keep each record's own value on OK.
    EXPECT_EQ(r.GetChannelName(), "Elec" + std::to_string(i + 1));  // untouched
    EXPECT_EQ(r.GetParams().sSegmentedChannelName, "S" + std::to_string(i + 1));
  }
}

TEST(ChannelPropertiesDialog, OkWritesOnlyTheChangedFields) {
  struct SCase {
    const char* name;
    std::vector<SConversionChannelParams> records;
    std::function<void(wxDialog&)> edit;
    // Receives a copy of the input records and changes it into what OK must leave behind; an empty
    // lambda means OK changes nothing.
    std::function<void(std::vector<SConversionChannelParams>&)> expect;  // turns the input into the expected records
  };
  const SCase cases[] = {
      {"one record: a plain box, unchecked",
       {Record(10001, kContinuous, "Elec1", "S1", 1)},
       [](wxDialog& d) {
         // A lone record cannot disagree with anything, so the box is a plain two-state one.
         EXPECT_FALSE(Convert(d)->Is3State());
         ClickConvert(d, wxCHK_UNCHECKED);
       },
       [](auto& r) { r[0].SetConvert(0); }},
      {"one record: an empty new name copies the channel name",
       {Record(10001, kContinuous, "Elec1", "S1", 1)},
       [](wxDialog& d) { Type(d, Dlg::kNewName, ""); },
       [](auto& r) { r[0].SetOutputChannelName(""); }},
      {"nothing touched",
       {Record(10001, kContinuous, "A", "S1", 1), Record(10002, kContinuous, "B", "", 0)},
       [](wxDialog&) {},
       [](auto&) {}},
      {"several records: an emptied segmented name clears every one and its Sort",
       {Record(10001, kContinuous, "A", "S1", 1), Record(10002, kContinuous, "B", "S2", 1)},
       [](wxDialog& d) { Type(d, Dlg::kSegmentedName, ""); },
       [](auto& r) {
         // The Sort compared below is whatever this setter leaves on the expected copy, so the
         // dialog must clear Sort the same way it clears the name.
         for (auto& x : r) x.SetSegmentedChannelName("");
       }},
      {"an event record hides the segmented name; names are numbered",
       {Record(10001, kContinuous, "A", "S1", 1), Record(11001, kEvent, "Ev", "", 1)},
       [](wxDialog& d) {
         // One event record in the selection is enough to hide the field.
         EXPECT_FALSE(Edit(d, Dlg::kSegmentedName)->IsShown());
         Type(d, Dlg::kNewName, "Ch");
       },
       [](auto& r) {
         // Numbering runs over all records in order, whatever their type.
         r[0].SetOutputChannelName("Ch_1");
         r[1].SetOutputChannelName("Ch_2");
       }},
  };
  CWxEventLoop loop;
  for (const SCase& c : cases) {
    // Failures inside this iteration are labelled with the case name.
    SCOPED_TRACE(c.name);
    // Every case gets a fresh dialog and face; only the event loop is shared.
    Dlg dlg(loop);
    for (const auto& r : c.records) dlg.AddChannelParams(r);
    CDlgConversionChannelPropertiesFace face(dlg, nullptr);
    c.edit(*face.Widget());
    PressOk(*face.Widget());
    // An ASSERT returns from the whole test, so a failure here also skips the remaining cases.
    ASSERT_EQ(dlg.GetResult(), IDOK);
    std::vector<SConversionChannelParams> expected = c.records;
    c.expect(expected);
    // OK must neither add nor drop records.
    ASSERT_EQ(dlg.GetChannelParamsCount(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
      const SConversionChannelParams got = dlg.GetChannelParams(static_cast<int>(i));
      // The streamed index tells which record failed.
      EXPECT_EQ(got.GetConvert(), expected[i].GetConvert()) << i;
      EXPECT_EQ(got.GetChannelName(), expected[i].GetChannelName()) << i;
      EXPECT_EQ(got.GetOutputChannelName(), expected[i].GetOutputChannelName()) << i;
      EXPECT_EQ(got.GetParams().sSegmentedChannelName, expected[i].GetParams().sSegmentedChannelName) << i;
      EXPECT_EQ(got.GetSort(), expected[i].GetSort()) << i;
      EXPECT_EQ(got.GetSamplingRate(), expected[i].GetSamplingRate()) << i;
    }
  }
}

TEST(ChannelPropertiesDialog, RecordsAreUniqueByChannelId) {
  CWxEventLoop loop;
  Dlg dlg(loop);
  // The return value is the record's index: a new id is appended at the end, a known id replaces
  // its record in place.
  EXPECT_EQ(dlg.AddChannelParams(Record(10001, kContinuous, "A", "", 1)), 0);
  EXPECT_EQ(dlg.AddChannelParams(Record(10002, kContinuous, "B", "", 1)), 1);
  // Id 10001 is already at index 0, so "A2" overwrites "A" there, as the read below confirms.
  EXPECT_EQ(dlg.AddChannelParams(Record(10001, kContinuous, "A2", "", 1)), 0);
  EXPECT_EQ(dlg.AddChannelParams(Record(0, kContinuous, "Z", "", 1)), 2);
  // Id 0 never matches an existing record, so each add with id 0 appends: first index 2, then 3.
  EXPECT_EQ(dlg.AddChannelParams(Record(0, kContinuous, "Z", "", 1)), 3);  // id 0 is never found
  EXPECT_EQ(dlg.GetChannelParams(0).GetChannelName(), "A2");
  // Index 9 is past the four stored records and yields a record equal to AllZero() instead of
  // failing.
  EXPECT_EQ(dlg.GetChannelParams(9), SConversionChannelParams::AllZero());
}

}  // namespace
