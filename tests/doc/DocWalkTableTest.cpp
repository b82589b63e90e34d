// Every recording of the walk table through the document's text conversion,
// answering Yes to going on after damage: the text holds the blocks that
// every other reader of the table (the record walk, the pipeline source,
// merging) delivers, sample by sample.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/SorvaleDoc.h"
#include "platform/ShellServices.h"
#include "tests/doc/DocFixture.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"
#include "tests/support/WalkRecordings.h"

TEST(DocWalkTable, TextHoldsTheBlocksEveryReaderDelivers) {
  for (const walkfiles::SWalkRecording& recording : walkfiles::WalkRecordings()) {
    SCOPED_TRACE(recording.name);
    CScopedProgramHome home;
    CTempDir dir;
    const std::string source = walkfiles::SaveWalkRecording(recording, dir.Path(), "walk");
    const std::string out = dir.File("walk.txt");
    CScriptedShell shell;
    CScopedShell scope(shell);
    if (recording.damaged) shell.QueueAnswer(eAnswerYes);  // the scan meets the damage first
    CSorvaleDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(source));
    RunToIdle(doc);
    shell.QueueChoice(out);
    doc.StartOutput(EOutputFormat::eText, EOutputStart::eMenu);
    RunToIdle(doc);
    EXPECT_EQ(shell.prompts.size(), recording.damaged ? 1u : 0u);
    const std::string report = "(" + out + ")Usual text" +
                               (recording.damaged
                                    ? " - incomplete: the input file is corrupted, damaged records were skipped"
                                    : "");
    EXPECT_EQ(shell.reportLines, std::vector<std::string>{report});

    const std::string prefix = "Contin \t" + std::to_string(walkfiles::kContinuous) + " \t";
    std::istringstream text(ReadFileText(out));
    std::vector<uint32_t> stamps;
    for (std::string line; std::getline(text, line);) {
      if (line.rfind(prefix, 0) != 0) continue;
      std::istringstream cells(line.substr(prefix.size()));
      uint32_t stamp = 0;
      cells >> stamp;
      std::vector<int16_t> samples;
      for (int value = 0; cells >> value;) samples.push_back(static_cast<int16_t>(value));
      EXPECT_EQ(samples, walkfiles::Samples(stamp)) << line;
      stamps.push_back(stamp);
    }
    EXPECT_EQ(stamps, recording.stamps);
  }
}
