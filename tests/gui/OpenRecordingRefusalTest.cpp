// Text Save As from a recording's window onto a recording open in another
// tab, as a user walks it: the chooser answers with the other recording (as
// after the toolkit's Replace), a real message box refuses the conversion
// and the report window names both; the other recording stays byte for byte
// and its tab still shows it.

#include <gtest/gtest.h>

#include <string>

#include <wx/mdi.h>

#include "app/SorvaleMessages.h"
#include "app/wx/SorvaleViewFace.h"
#include "tests/gui/support/GuiScreenshot.h"
#include "tests/gui/support/MainWindowRun.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

TEST(OpenRecordingRefusal, SaveAsOntoARecordingOpenInAnotherTabIsRefused) {
  CTempDir dir;
  const std::string a = dir.File("a.map"), b = dir.File("b.map");
  WriteRoadRecording(a, 200);
  WriteRoadRecording(b, 200);
  const std::string bytes = ReadFileText(b);
  CMainWindowRun run;
  for (const std::string& path : {a, b}) {
    CSorvaleDoc* doc = run.Open(path);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(run.PumpUntil([&] { return doc->IsScanDone() && doc->IsIdle(); }));
  }
  // a.map's tab comes to the front.
  CSorvaleViewFace* aView = nullptr;
  for (wxWindow* child : run.face.Frame()->GetClientWindow()->GetChildren())
    if (auto* view = dynamic_cast<CSorvaleViewFace*>(child); view && view->Document().GetSourcePath() == a)
      aView = view;
  ASSERT_NE(aView, nullptr);
  aView->Activate();
  ASSERT_TRUE(run.PumpUntil([&] { return run.ActiveView() == aView; }, 3));

  run.boxes.clear();
  run.shell.choices.push_back(b);
  run.Menu(*aView, ID_CONVERT_TO_TEXT);
  const std::string why = "it is the same file as " + b + ", which is open in a window";
  const std::string line = "(" + b + ")Can't create file: " + why;
  ASSERT_TRUE(run.PumpUntil([&] {
    for (const std::string& reported : run.ReportLines())
      if (reported.find(line) != std::string::npos) return true;
    return false;
  }));
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].caption, "Can't create file");
  EXPECT_EQ(run.boxes[0].text, b + "\n" + why);
  EXPECT_TRUE(aView->Document().IsIdle());
  EXPECT_EQ(ReadFileText(b), bytes);
  run.Pump();
  EXPECT_TRUE(SaveScreenshot(*run.face.Report().Widget(), "SaveAsOntoAnOpenRecordingRefused"));
}
