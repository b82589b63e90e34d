// Starts the toolkit once for every test of the program.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include "dialogs/MatImportHelper.h"
#include "ui/wx/WxToolkit.h"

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
  int result = wxTheApp->CallOnInit() ? RUN_ALL_TESTS() : 1;
  wxEntryCleanup();
  return result;
}
