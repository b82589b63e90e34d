// One output driven without a document: the fakes of what it sees (the
// recording, the run's services) and the run whose protocol it follows.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "app/SorvaleMessages.h"
#include "app/outputs/TextOutput.h"
#include "platform/FileCause.h"
#include "tests/support/OutputFakes.h"
#include "tests/support/TempDir.h"

// A text file that cannot be made: the output retries on steps of its own,
// 99 more times, then gives up; in the menu batch with one report line and
// one error ending the batch step, otherwise with the question and the line;
// both name the cause (the folder is missing).
TEST(OutputThroughAFake, TextFileThatCannotBeMadeIsRetriedThenGivenUp) {
  for (const bool menuBatch : {true, false}) {
    SCOPED_TRACE(menuBatch);
    CTempDir dir;
    CFakeRecording recording(dir.File("rec.map"));
    CFakeServices services(menuBatch);
    CConversionRun run;
    std::vector<int> results;
    run.SetResultSink([&](int result) { results.push_back(result); });
    CTextOutput text({recording, run, services});
    const std::string target = dir.File("missing/rec.txt");
    run.Target(target);

    text.Start(EOutputFormat::eText, EOutputStart::eMenuBatch);
    int steps = 0;
    int result = 0;
    while (text.TakesOwnSteps() && steps < 1000) {
      EXPECT_FALSE(TakeOwnStep(run, text, result));  // a retry ends no work of its own
      ++steps;
    }
    EXPECT_EQ(steps, 99);
    EXPECT_FALSE(text.IsActive());
    EXPECT_FALSE(run.IsConverting());
    EXPECT_FALSE(run.IsBatchBusy());
    EXPECT_FALSE(services.modified);
    const std::string cause = GetFileExceptionText(eCauseFileNotFound);
    EXPECT_EQ(services.lines, std::vector<std::string>{"(" + target + ")Can't create file: " + cause});
    if (menuBatch) {
      EXPECT_TRUE(services.prompts.empty());
      EXPECT_EQ(results, std::vector<int>{eBatchError});
    } else {
      ASSERT_EQ(services.prompts.size(), 1u);
      EXPECT_EQ(services.prompts[0].caption, "Can't create file");
      EXPECT_EQ(services.prompts[0].text, target + "\n" + cause);
      EXPECT_TRUE(results.empty());
    }
  }
}
