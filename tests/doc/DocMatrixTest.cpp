// Matrix conversions through the document: the binary matrix and the text
// matrix written from it, compared with golden text.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/SorvaleMessages.h"
#include "app/outputs/MatrixOutput.h"
#include "tests/doc/DocFixture.h"
#include "tests/support/DocumentOutputs.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Files.h"

namespace {

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

constexpr const char* kDateLine = " Wed  01/01/2020    12:30:15\n";
constexpr const char* kFirstRowLine = "No of the first row=0\n";
constexpr const char* kNumberLine = "\t  10001  \t  10002  \t  11001  \n";
constexpr const char* kModeLine = "\tCont.  \tCont.  \tDigit. \n";
constexpr const char* kRateLine = "\t1.00000000  \t1.00000000  \t1.00000000  \n";
// The samples the builder put in, one row per millisecond; D1 went up at 4.
constexpr const char* kRows =
    "\t     1 \t    -7 \t-1     \n"
    "\t     2 \t     8 \t-1     \n"
    "\t     3 \t     9 \t-1     \n"
    "\t     4 \t    10 \t-1     \n"
    "\t     5 \t    11 \t     1 \n"
    "\t     6 \t    12 \t-1     \n";

TEST(DocMatrix, TextMatrixJobWritesTheChosenHeaderLinesAndRows) {
  struct SCase {
    SMatrixTextOptions options;
    std::string header;
  };
  const std::vector<SCase> cases = {
      {{}, std::string(kDateLine) + kFirstRowLine + kNumberLine + kModeLine + kRateLine},
      {{0, 0, 0, 0, 0}, ""},
      {{1, 0, 1, 0, 0}, std::string(kDateLine) + kNumberLine},
      {{0, 1, 0, 1, 1}, std::string(kFirstRowLine) + kModeLine + kRateLine},
  };
  for (const SCase& c : cases) {
    SDocRun run(BuildDocRecording(true));
    ASSERT_TRUE(run.opened);
    run.host.SetMatrixText(c.options);
    run.doc.StartOutput(EOutputFormat::eTxtMatrix, EOutputStart::eCommandLineBatch);
    ASSERT_TRUE(run.StepUntilIdle());
    const std::string text = run.dir.File("mec.txt");
    EXPECT_EQ(ReadFileText(text), c.header + kRows);
    EXPECT_EQ(run.shell.reportLines, (std::vector<std::string>{"(" + text + ")Text matrix"}));
    EXPECT_TRUE(Exists(run.dir.File("rec.mtc")));
    EXPECT_FALSE(run.doc.IsWriting(EOutputFamily::eMatrix));
  }
}

// The binary matrix made only for the text matrix never takes its name: a
// file of that name from before (the user's, or another run's) stays as it
// was, and nothing of the intermediate is left.
TEST(DocMatrix, MenuBatchDeletesTheBinaryMatrixAndGivesOneResult) {
  SDocRun run(BuildDocRecording(false));
  ASSERT_TRUE(run.opened);
  WriteFileText(run.dir.File("rec.mtc"), "earlier");
  run.host.menuBatch = true;
  run.host.options.m_bDeleteBinaryMatrix = true;
  run.doc.Run().Target(run.dir.File("out.txt"));
  const int before = run.doc.GetBatchResultCount();
  run.doc.StartOutput(EOutputFormat::eTxtMatrix, EOutputStart::eMenuBatch);
  const bool idle = run.StepUntilIdle();
  run.host.menuBatch = false;
  ASSERT_TRUE(idle);
  EXPECT_EQ(run.doc.GetBatchResultCount(), before + 1);
  EXPECT_EQ(run.doc.GetLastBatchResult(), eBatchMatrixDone);
  EXPECT_EQ(ReadFileText(run.dir.File("out.txt")),
            std::string(kDateLine) + kFirstRowLine + kNumberLine + kModeLine + kRateLine + kRows);
  EXPECT_EQ(ReadFileText(run.dir.File("rec.mtc")), "earlier");
  for (const auto& entry : std::filesystem::directory_iterator(run.dir.Path()))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

TEST(DocMatrix, BinaryMatrixThenMatrixToText) {
  SDocRun run(BuildDocRecording(true));
  ASSERT_TRUE(run.opened);
  run.doc.StartOutput(EOutputFormat::eBinMatrix, EOutputStart::eCommandLineBatch);
  ASSERT_TRUE(run.StepUntilIdle());
  const std::string mtc = run.dir.File("rec.mtc");
  EXPECT_TRUE(Exists(mtc));
  EXPECT_EQ(run.shell.reportLines, (std::vector<std::string>{"(" + mtc + ")Matrix file"}));

  // A text name typed without an extension gets ".txt".
  run.shell.QueueChoice(mtc);
  run.shell.QueueChoice(run.dir.File("rows"));
  run.host.SetMatrixText({0, 0, 0, 0, 0});
  run.doc.OnCommand(ID_MATRIX_TO_TEXT);
  ASSERT_TRUE(run.StepUntilIdle());
  EXPECT_EQ(ReadFileText(run.dir.File("rows.txt")), kRows);
  EXPECT_EQ(run.shell.reportLines.back(), "(" + run.dir.File("rows.txt") + ")Text matrix");

  // A binary matrix the user chose is read, never deleted, whatever the
  // option for the binary matrices the conversions make.
  const std::string mtcBytes = ReadFileText(mtc);
  run.host.options.m_bDeleteBinaryMatrix = true;
  run.shell.QueueChoice(mtc);
  run.shell.QueueChoice(run.dir.File("again.txt"));
  run.doc.OnCommand(ID_MATRIX_TO_TEXT);
  ASSERT_TRUE(run.StepUntilIdle());
  EXPECT_EQ(ReadFileText(run.dir.File("again.txt")), kRows);
  EXPECT_EQ(ReadFileText(mtc), mtcBytes);
}

// A text matrix that cannot be written says why.
TEST(DocMatrix, FailedTextMatrixWriteNamesItsCause) {
  SDocRun run(BuildDocRecording(false));
  ASSERT_TRUE(run.opened);
  run.doc.StartOutput(EOutputFormat::eBinMatrix, EOutputStart::eCommandLineBatch);
  ASSERT_TRUE(run.StepUntilIdle());
  const std::string text = run.dir.File("rows.txt");
  run.shell.QueueChoice(run.dir.File("rec.mtc"));
  run.shell.QueueChoice(text);
  // Writes past 20 bytes fail, as on a full disk.
  {
    CFileSizeLimit limit(20);
    run.doc.OnCommand(ID_MATRIX_TO_TEXT);
    ASSERT_TRUE(run.StepUntilIdle());
  }
  EXPECT_EQ(run.shell.reportLines.back(),
            "(" + text + ")Text matrix is not created: Can't write file " + text + ": The disk is full.");
  EXPECT_FALSE(Exists(text));
}

TEST(DocMatrix, TextMatrixOverItsOwnBinaryIsRefused) {
  SDocRun run(BuildDocRecording(false));
  ASSERT_TRUE(run.opened);
  run.doc.StartOutput(EOutputFormat::eBinMatrix, EOutputStart::eCommandLineBatch);
  ASSERT_TRUE(run.StepUntilIdle());
  const std::string mtc = run.dir.File("rec.mtc");
  const std::string before = ReadFileText(mtc);
  run.shell.QueueChoice(mtc);
  run.shell.QueueChoice(mtc);
  run.doc.OnCommand(ID_MATRIX_TO_TEXT);
  ASSERT_TRUE(run.StepUntilIdle());
  EXPECT_EQ(ReadFileText(mtc), before);
  EXPECT_EQ(run.shell.reportLines.back(),
            "(" + mtc + ")Text matrix is not created: The text matrix cannot be the matrix file itself");
}

// A text matrix given up (the document closed, or the shell stopping the
// run while the matrix file pumps), or one that cannot be written, takes
// with it the binary matrix kept for it: that takes its name only beside a
// whole text matrix, so a .mtc of its name from before stays as it was.
TEST(DocMatrix, TheBinaryMatrixOfATextMatrixNotMadeNeverTakesItsName) {
  enum class EEnd { eClosed, eShellStops, eFolderInTheWay };
  for (const EEnd end : {EEnd::eClosed, EEnd::eShellStops, EEnd::eFolderInTheWay}) {
    SCOPED_TRACE(end == EEnd::eClosed       ? "closed during the text stage"
                 : end == EEnd::eShellStops ? "the shell stops the text stage"
                                            : "a folder where the text matrix goes");
    SDocRun run(BuildDocRecording(false));
    ASSERT_TRUE(run.opened);
    WriteFileText(run.dir.File("rec.mtc"), "earlier");
    const std::string text = run.dir.File("mec.txt");
    if (end == EEnd::eFolderInTheWay) std::filesystem::create_directory(text);
    const std::map<std::string, std::string> before = FolderContents(run.dir.Path());
    run.doc.StartOutput(EOutputFormat::eTxtMatrix, EOutputStart::eCommandLineBatch);
    if (end != EEnd::eFolderInTheWay) {
      for (int i = 0; i < 1000 && !OutputAs<CMatrixOutput>(run.doc).IsTextStage(); ++i) run.doc.ConvertNextRecord();
      ASSERT_TRUE(OutputAs<CMatrixOutput>(run.doc).IsTextStage());
      if (end == EEnd::eClosed) {
        run.doc.RequestClose();
        run.doc.ConvertNextRecord();
      } else {
        run.shell.keepRunning = false;
        ASSERT_TRUE(run.StepUntilIdle());
        EXPECT_GT(run.shell.pumps, 0);
      }
    } else {
      ASSERT_TRUE(run.StepUntilIdle());
      EXPECT_EQ(run.shell.reportLines,
                (std::vector<std::string>{"(" + text + ")Text matrix is not created: Can't create file " + text +
                                          ": A folder of that name is in the way."}));
    }
    EXPECT_FALSE(run.doc.IsWriting(EOutputFamily::eMatrix));
    EXPECT_EQ(FolderContents(run.dir.Path()), before);
  }
}

TEST(DocMatrix, BinaryMatrixThatCannotBeMadeIsAFailure) {
  SDocRun run(BuildDocRecording(false));
  ASSERT_TRUE(run.opened);
  std::filesystem::create_directory(run.dir.File("rec.mtc"));
  run.doc.StartOutput(EOutputFormat::eTxtMatrix, EOutputStart::eCommandLineBatch);
  ASSERT_TRUE(run.StepUntilIdle());
  const std::string mtc = run.dir.File("rec.mtc");
  EXPECT_EQ(run.shell.reportLines,
            (std::vector<std::string>{"(" + mtc + ")Matrix file is not created: Can't create file " + mtc +
                                      ": A folder of that name is in the way."}));
  EXPECT_FALSE(Exists(run.dir.File("mec.txt")));
  EXPECT_FALSE(run.doc.IsWriting(EOutputFamily::eMatrix));
}

}  // namespace

TEST(DocMatrix, DamagedTimeStampAddsNoRows) {
  // The third block's time stamp is damaged (near 2^32 at 1 kHz): its row lies
  // outside the 32-bit signed rows of the matrix and is dropped.
  mapbuild::CMapFileBuilder b = BuildOneChannelDefinitions();
  b.BoardData(1, mapbuild::CBoardItems().Analog(10001, {1, 2, 3}, 0));
  b.BoardData(1, mapbuild::CBoardItems().Analog(10001, {4, 5, 6}, 3));
  b.BoardData(1, mapbuild::CBoardItems().Analog(10001, {7, 8, 9}, 0xFFFFFF00u));
  b.EndMark();
  SDocRun run(b);
  ASSERT_TRUE(run.opened);
  run.host.SetMatrixText({0, 0, 0, 0, 0});
  run.doc.StartOutput(EOutputFormat::eTxtMatrix, EOutputStart::eCommandLineBatch);
  ASSERT_TRUE(run.StepUntilIdle());
  EXPECT_LT(std::filesystem::file_size(run.dir.File("rec.mtc")), 4096u);
  EXPECT_EQ(ReadFileText(run.dir.File("mec.txt")),
            "\t     1 \n\t     2 \n\t     3 \n\t     4 \n\t     5 \n\t     6 \n");
}
