// The main of the test programs. A test that imports a MAT file starts the
// program's own executable as the import's reader: every test program is
// one too. With SORVALE_TEST_WINDOW_MOVES_AT_EVERY_READ=1 every map-file
// reader of the process moves its window at every read.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

#include "dialogs/MatImportHelper.h"
#include "platform/ShellServices.h"
#include "recording/RecordFile.h"
#include "recording/TraceFile.h"
#include "tests/support/WorkingFolder.h"

int main(int argc, char** argv) {
  if (const int helper = RunMatImportHelperIfAsked(argc, argv); helper >= 0) _exit(helper);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new CWorkingFolderKept);
  SetTraceNotice(ShowOnShell);  // as the program does
  if (const char* moving = std::getenv("SORVALE_TEST_WINDOW_MOVES_AT_EVERY_READ"); moving && std::string(moving) == "1")
    CRecordFile::SetWindowMovesAtEveryRead(true);
  return RUN_ALL_TESTS();
}
