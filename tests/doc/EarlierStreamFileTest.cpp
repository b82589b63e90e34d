// A text conversion of a recording without stream records writes no stream
// file: one of an earlier conversion beside the new text is no part of it.
// In the window the user is asked: Yes removes it with the earlier text, No
// keeps it and its line says so.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "platform/ShellServices.h"
#include "tests/doc/DocFixture.h"
#include "tests/support/Files.h"
#include "tests/support/PlainRecording.h"
#include "tests/support/TempDir.h"

TEST(EarlierStreamFile, TheUserDecidesWhetherItGoesWithTheEarlierText) {
  CScopedProgramHome home;
  CTempDir dir;
  SavePlainRecording(dir.File("x.map"));
  const std::string out = dir.File("x.txt"), stream = dir.File("xStream.txt");
  for (const int answer : {eAnswerYes, eAnswerNo}) {
    SCOPED_TRACE(answer);
    WriteFileText(stream, "OLD\n");
    CScriptedShell shell;
    CScopedShell scope(shell);
    CSorvaleDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(dir.File("x.map")));
    RunToIdle(doc);
    shell.QueueChoice(out);
    shell.QueueAnswer(answer);
    doc.StartOutput(EOutputFormat::eText, EOutputStart::eMenu);
    RunToIdle(doc);
    ASSERT_EQ(shell.prompts.size(), 1u);
    EXPECT_EQ(shell.prompts[0].caption, "Stream file");
    std::vector<std::string> lines = {"(" + out + ")Usual text"};
    if (answer == eAnswerYes) {
      EXPECT_FALSE(FileExists(stream));
    } else {
      EXPECT_EQ(ReadFileText(stream), "OLD\n");
      lines.push_back("(" + stream +
                      ")Error: the stream file of an earlier conversion stays beside the new output (the recording "
                      "has no stream records; it goes only when the question to remove it is answered Yes)");
    }
    EXPECT_EQ(shell.reportLines, lines);
  }
}
