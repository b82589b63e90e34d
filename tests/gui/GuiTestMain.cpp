// Starts the toolkit once for every test of the program.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include "dialogs/MatImportHelper.h"
#include "ui/wx/WxToolkit.h"

namespace {

// The windows an earlier test destroyed go before the next test makes its own
// (the toolkit deletes them when idle, and would then do so in the middle of
// the next test, taking what they still point at with them).
class CEarlierWindowsGone : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { wxTheApp->ProcessIdle(); }
};

}  // namespace

int main(int argc, char** argv) {
  // The MATLAB import's reader is this program started again.
  if (const int helper = RunMatImportHelperIfAsked(argc, argv); helper >= 0) _exit(helper);
  ::testing::InitGoogleTest(&argc, argv);
  // The toolkit owns the application object and deletes it in wxEntryCleanup.
  PrepareToolkitStart();
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "test_gui: the toolkit could not start (no display?)\n");
    return 1;
  }
  wxImage::AddHandler(new wxPNGHandler);
  ::testing::UnitTest::GetInstance()->listeners().Append(new CEarlierWindowsGone);
  int result = wxTheApp->CallOnInit() ? RUN_ALL_TESTS() : 1;
  wxEntryCleanup();
  return result;
}
