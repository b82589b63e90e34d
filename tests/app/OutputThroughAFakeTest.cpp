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
    SFakeDocument doc(dir.File("rec.map"), menuBatch);
    CConversionRun& run = doc.run;
    CFakeServices& services = doc.services;
    const std::vector<int>& results = doc.results;
    CTextOutput text(doc.Context());
    const std::string target = dir.File("missing/rec.txt");
    run.Target(target);

    run.Settle(text.Start(EOutputFormat::eText, EOutputStart::eMenuBatch));
    int steps = 0;
    while (text.TakesOwnSteps() && steps < 1000) {
      // Each retry but the last goes on; the last ends the run.
      EXPECT_EQ(TakeOwnStep(run, text).Ended(), steps == 98);
      ++steps;
    }
    EXPECT_EQ(steps, 99);
    EXPECT_EQ(doc.nextRequests, 1);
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
