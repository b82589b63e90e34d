// Starts the toolkit once for every test of the program.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <vector>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/toplevel.h>

#include "dialogs/MatImportHelper.h"
#include "platform/ShellServices.h"
#include "recording/TraceFile.h"
#include "tests/support/WorkingFolder.h"
#include "ui/wx/WxToolkit.h"

namespace {

// The windows an earlier test destroyed go before the next test makes its own
// (the toolkit deletes them when idle, and would then do so in the middle of
// the next test, taking what they still point at with them).
class CEarlierWindowsGone : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { wxTheApp->ProcessIdle(); }
};

// A test leaves no window behind: one left over would stand over the next
// test's windows, take their focus or their place. The test that leaves one
// fails, naming it, and the window goes.
class CNoWindowLeftBehind : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    wxTheApp->ProcessIdle();  // windows destroyed by the test are deleted when idle
    std::vector<wxWindow*> left;
    for (wxWindow* window : wxTopLevelWindows)
      if (!window->IsBeingDeleted()) left.push_back(window);
    for (wxWindow* window : left) {
      ADD_FAILURE() << "the test left the window \"" << window->GetLabel().utf8_string() << "\" behind"
                    << (window->IsShown() ? "" : " (hidden)");
      window->Destroy();
    }
    wxTheApp->ProcessIdle();
  }
};

}  // namespace

int main(int argc, char** argv) {
  // The MATLAB import's reader is this program started again.
  if (const int helper = RunMatImportHelperIfAsked(argc, argv); helper >= 0) _exit(helper);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new CWorkingFolderKept);
  SetTraceNotice(ShowOnShell);  // as the program does
  // The toolkit owns the application object and deletes it in wxEntryCleanup.
  PrepareToolkitStart();
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "test_gui: the toolkit could not start (no display?)\n");
    return 1;
  }
  wxImage::AddHandler(new wxPNGHandler);
  ::testing::UnitTest::GetInstance()->listeners().Append(new CEarlierWindowsGone);
  ::testing::UnitTest::GetInstance()->listeners().Append(new CNoWindowLeftBehind);
  int result = wxTheApp->CallOnInit() ? RUN_ALL_TESTS() : 1;
  wxEntryCleanup();
  return result;
}
