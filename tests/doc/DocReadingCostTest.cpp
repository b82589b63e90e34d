// What a conversion costs in reading: the scan at open and the conversion
// each read the recording's data once, whatever the walk looks at after the
// record it reads (the next record's head, to trust a block's length): such
// looks are served from the window and the read-ahead's memory, never read
// from the file again. Each pass may read a little more than the file: the
// header and the ends of the data the trusted span looks at, the overlaps
// of the read-ahead's chunks that several threads read at once.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/SorvaleDoc.h"
#include "platform/ReadAhead.h"
#include "platform/ShellServices.h"
#include "recording/OutputFormats.h"
#include "recording/RecordFile.h"
#include "tests/doc/DocFixture.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

TEST(DocReadingCost, ScanAndConversionReadASoundRecordingOnceEach) {
  CScopedProgramHome home;
  CTempDir dir;
  // 16 channels at 44 kHz for 4 s (its last block ends on the header's end
  // time) and 5 s (stopped within a block: the header's end time lies past
  // the last sample): 6 to 7 MB, a dozen read-ahead chunks.
  for (const char* seconds : {"4", "5"}) {
    SCOPED_TRACE(std::string(seconds) + " s");
    const std::string source = dir.File(std::string("rec") + seconds + ".map");
    const SProgramRun made =
        RunProgram(MakeRecordingBinary(), {source, "--channels", "16", "--seconds", seconds, "--rate-khz", "44"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const double size = double(std::filesystem::file_size(source));
    ASSERT_GT(size, 10.0 * double(CReadAhead::kDefaultChunkBytes));

    for (EOutputFormat format :
         {EOutputFormat::eText, EOutputFormat::eBinMatrix, EOutputFormat::eTxtMatrix, EOutputFormat::eMatlab}) {
      SCOPED_TRACE(OutputFormatData(format).name);
      CScriptedShell shell;
      CScopedShell scope(shell);
      CTestDocHost host;
      CSorvaleDoc doc;
      AttachHost(doc, host);
      const uint64_t atStart = CRecordFile::BytesReadByAllReaders();
      ASSERT_TRUE(doc.OnOpenDocument(source));
      RunToIdle(doc);
      ASSERT_TRUE(doc.IsScanDone());
      const uint64_t scanned = CRecordFile::BytesReadByAllReaders();
      doc.StartOutput(format, EOutputStart::eCommandLineBatch);
      RunToIdle(doc);
      ASSERT_TRUE(doc.IsIdle());
      const double scan = double(scanned - atStart);
      const double conversion = double(CRecordFile::BytesReadByAllReaders() - scanned);
      ASSERT_FALSE(shell.reportLines.empty());
      for (const std::string& line : shell.reportLines) EXPECT_EQ(line.find("incomplete"), std::string::npos) << line;
      // Each pass read the data, and no byte of it twice.
      EXPECT_GE(scan, 0.95 * size);
      EXPECT_LE(scan, 1.25 * size);
      EXPECT_GE(conversion, 0.95 * size);
      EXPECT_LE(conversion, 1.25 * size);
    }
  }
}
