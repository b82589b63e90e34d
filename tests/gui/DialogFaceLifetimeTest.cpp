// A dialog face that goes before its widget (a face on the stack whose
// dialog was ended, the widget destroyed only at the next idle time) takes
// the widget along: none of its handlers runs on it afterwards.

#include <gtest/gtest.h>

#include <algorithm>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include "platform/wx/WxEventLoop.h"
#include "tests/gui/support/GuiScreenshot.h"
#include "ui/Dialog.h"
#include "ui/wx/DialogFace.h"

namespace {

constexpr int kCountButton = 5001;

// Counts the clicks of its button and the forget calls of its widget.
class CCountingFace : public CDialogFace {
 public:
  CCountingFace(CDialog& model, int& clicks, int& forgotten) : CDialogFace(model, nullptr) {
    auto* controls = new wxBoxSizer(wxVERTICAL);
    button = new wxButton(Widget(), kCountButton, "Count");
    button->Bind(wxEVT_BUTTON, [&clicks](wxCommandEvent&) { ++clicks; });
    controls->Add(button);
    WhenWidgetGoes([&forgotten] { ++forgotten; });
    Finish(controls);
  }
  wxButton* button = nullptr;
};

bool IsTopLevel(wxWindow* window) {
  return std::find(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), window) != wxTopLevelWindows.end();
}

void Click(wxWindow* button) {
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  button->HandleWindowEvent(click);
}

class DialogFaceLifetime : public ::testing::Test {
 protected:
  CWxEventLoop loop;
  CDialog model{loop, 100};
  int clicks = 0, forgotten = 0;
};

TEST_F(DialogFaceLifetime, WidgetGoingFirstTellsTheFaceOnce) {
  CCountingFace face(model, clicks, forgotten);
  model.ShowWindow(SW_SHOW);
  Click(face.button);
  EXPECT_EQ(clicks, 1);
  wxDialog* widget = face.Widget();
  model.ExecuteCommand(IDOK);
  SettleGui(3);
  EXPECT_FALSE(IsTopLevel(widget));
  EXPECT_EQ(forgotten, 1);
  EXPECT_EQ(face.Widget(), nullptr);
}

TEST_F(DialogFaceLifetime, FaceGoingFirstTakesItsWidgetAndSilencesIt) {
  for (bool ended : {true, false}) {
    SCOPED_TRACE(ended ? "dialog ended" : "dialog still open");
    CDialog dialog(loop, 100);
    clicks = forgotten = 0;
    auto face = std::make_unique<CCountingFace>(dialog, clicks, forgotten);
    dialog.ShowWindow(SW_SHOW);
    SettleGui(2);
    wxDialog* widget = face->Widget();
    wxButton* button = face->button;
    if (ended) dialog.ExecuteCommand(IDOK);  // the widget goes at the next idle time
    face.reset();
    Click(button);  // still there until then
    SettleGui(3);
    EXPECT_FALSE(IsTopLevel(widget));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(forgotten, 0);
    EXPECT_EQ(dialog.IsWindow(), !ended);
    if (dialog.IsWindow()) dialog.ExecuteCommand(IDCANCEL);  // without a face
  }
}

}  // namespace
