// Questions that replace a user's files are real message boxes whose Enter
// keeps the files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/msgdlg.h>

#include "platform/wx/WxShellServices.h"
#include "postprocessing/ChannelRows.h"
#include "postprocessing/ConversionWorkspace.h"
#include "postprocessing/PostProcessingRun.h"
#include "tests/postprocessing/PlantedRecording.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

// The answer Enter gives in a message box: its default button's.
int EnterIn(const wxMessageDialog& box) {
  const long style = box.GetMessageDialogStyle();
  if (style & wxCANCEL_DEFAULT) return wxID_CANCEL;
  if (style & wxNO_DEFAULT) return wxID_NO;
  return (style & wxYES_NO) ? wxID_YES : wxID_OK;
}

// Post-processing with an output of the recording in the target folder:
// Enter on "replace the existing files?" keeps it; OK replaces it.
TEST(ReplaceQuestion, EnterKeepsThePostProcessingOutputs) {
  CTempDir in, out;
  CConversionWorkspace workspace;
  workspace.SetInputFolder(in.Path());
  workspace.SetOutputFolder(out.Path());
  CChannelRows rows(workspace);
  const std::string file = planted::WriteRecording(in.File("rec.map"), {1200}, 40);
  rows.ReadMapChannels(file);
  rows.FindRowByChannelId(planted::kSource)->SetParams({1, 1, 1, 1, 3, 0, 1, 1.01f, 1.01f, 0.51f, 5.0, 50.01f, 0, ""});
  WriteFileText(out.File("recPost.map"), "old");

  CWxShell shell;
  std::vector<std::string> asked;
  bool pressOk = false;
  shell.SetModalRunner([&](wxDialog& dialog) {
    auto* box = dynamic_cast<wxMessageDialog*>(&dialog);
    if (!box) return static_cast<int>(wxID_CANCEL);
    asked.push_back(std::string(box->GetMessage().utf8_str()));
    return pressOk ? static_cast<int>(wxID_OK) : EnterIn(*box);
  });
  CPostProcessingRun run(workspace, rows, shell);
  run.SetCheckedFiles({file});
  EXPECT_FALSE(run.OnStartStop());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "Files already exists in the target folder. Do you want to replace the existing files?");
  EXPECT_EQ(run.GetState(), EPostProcessingState::eIdle);
  EXPECT_EQ(ReadFileText(out.File("recPost.map")), "old");

  pressOk = true;
  EXPECT_TRUE(run.OnStartStop());
  EXPECT_EQ(asked.size(), 2u);
}

}  // namespace
