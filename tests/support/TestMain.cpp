// The main of the test programs. A test that imports a MAT file starts the
// program's own executable as the import's reader: every test program is
// one too.

#include <gtest/gtest.h>

#include <unistd.h>

#include "dialogs/MatImportHelper.h"
#include "platform/ShellServices.h"
#include "recording/TraceFile.h"
#include "tests/support/WorkingFolder.h"

int main(int argc, char** argv) {
  if (const int helper = RunMatImportHelperIfAsked(argc, argv); helper >= 0) _exit(helper);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new CWorkingFolderKept);
  SetTraceNotice(ShowOnShell);  // as the program does
  return RUN_ALL_TESTS();
}
