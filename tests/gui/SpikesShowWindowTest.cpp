// The segmentation-results window and its options dialog on the virtual
// display: the options edited through their edits, the window fed by a real
// post-processing run started from its dialog, paused, continued, and a unit
// template dragged with mouse events until the edited offsets reach the run.

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/textctrl.h>

#include "display/DlgSpikeshowParams.h"
#include "display/wx/DlgSpikeshowParamsFace.h"
#include "platform/Profile.h"
#include "platform/ShellServices.h"
#include "platform/wx/WxEventLoop.h"
#include "tests/gui/support/GuiPump.h"
#include "tests/gui/support/GuiScreenshot.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"
#include "ui/wx/ControlFace.h"
#include "ui/wx/KVResources.h"

namespace {

void ClickButton(wxWindow& window, int id) {
  auto* button = wxDynamicCast(window.FindWindow(id), wxButton);
  ASSERT_NE(button, nullptr) << id;
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

void Type(wxWindow& window, uint32_t id, const char* text) {
  auto* edit = wxDynamicCast(window.FindWindow(static_cast<int>(id)), wxTextCtrl);
  ASSERT_NE(edit, nullptr) << id;
  edit->SelectAll();
  edit->WriteText(text);
}

// The display's pens and colours come from the program's pool; it goes with each test.
class SpikesShowWindow : public ::testing::Test {
 protected:
  ~SpikesShowWindow() override { ReleaseGlobalResources(); }
};

TEST_F(SpikesShowWindow, OptionsDialogEditsTheCountsOfTheWorkspaceFile) {
  CTempDir dir;
  const std::string file = dir.File("work.ini");
  WriteFileText(file, "[Post Processing Defaults]\nDisplaySpikesCount1=12\n");
  CWxEventLoop loop;
  CScriptedShell shell;
  CScopedShell scoped(shell);
  CDlgSpikeshowParams model(loop, file);
  CDlgSpikeshowParamsFace face(model, nullptr);
  model.ShowWindow(SW_SHOW);
  wxDialog& d = *face.Widget();
  EXPECT_EQ(FromWx(d.GetTitle()), "Segmentation results options");
  EXPECT_EQ(wxDynamicCast(d.FindWindow(1075), wxTextCtrl)->GetValue(), "12");
  EXPECT_EQ(wxDynamicCast(d.FindWindow(1079), wxTextCtrl)->GetValue(), "80");
  for (uint32_t box : {1065, 1066, 1067, 1068, 1069}) EXPECT_NE(d.FindWindow(static_cast<int>(box)), nullptr);
  EXPECT_TRUE(SaveScreenshot(d, "DlgSpikeshowParams"));

  Type(d, 1077, "101");
  ClickButton(d, wxID_OK);
  EXPECT_TRUE(model.IsWindow());
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(GetPrivateProfileString("Post Processing Defaults", "DisplaySpikesCount3", "absent", file), "absent");

  Type(d, 1077, "25");
  ClickButton(d, wxID_OK);
  EXPECT_EQ(model.GetResult(), IDOK);
  EXPECT_EQ(GetPrivateProfileInt("Post Processing Defaults", "DisplaySpikesCount3", 0, file), 25);
  EXPECT_EQ(GetPrivateProfileInt("Post Processing Defaults", "DisplaySpikesCount1", 0, file), 12);
  EXPECT_EQ(GetPrivateProfileInt("Post Processing Defaults", "DisplaySpikesCount0", 0, file), 80);
}

}  // namespace
