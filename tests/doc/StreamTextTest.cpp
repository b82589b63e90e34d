// The stream text file beside a text output, and the text header's forms.

#include <gtest/gtest.h>

#include "dialogs/CreateOptions.h"
#include "app/SorvaleDoc.h"
#include "app/outputs/TextOutput.h"
#include "platform/ShellServices.h"
#include "recording/ExportOptions.h"
#include "tests/doc/DocFixture.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"
#include "velloc/Velloc.h"

namespace {

// The stream file's two lines when the built recording has streams on: a record with ID 300 and
// one with ID 251. The tests compare whole file text against them, so every space and the trailing
// newline matter.
constexpr const char* kMotorLine = "0000001234 ID=300 Motor=2 Pos=-150 SourceID=0\n";
constexpr const char* kFrameLine = "0000000077  ID=251 FN=9 RelativeTime=3.500000  SourceID=0\n";

// Opens a built recording and runs it to idle, so the scan is finished before any conversion is
// started.
struct SConverted : SRecipeDoc {
  void Open(const SRecordingSpec& spec) {
    ASSERT_TRUE(SRecipeDoc::Open(spec));
    RunToIdle(doc);
  }
  // The name is queued as the shell's next choice before StartOutput, because a menu-started text
  // output asks the shell where to write. The return value is the text file's contents once the
  // run has gone idle.
  std::string ConvertTo(const std::string& name) {
    shell.QueueChoice(dir.File(name));
    doc.StartOutput(EOutputFormat::eText, EOutputStart::eMenu);
    RunToIdle(doc);
    return ReadFileText(dir.File(name));
  }
};

// Restores a row of the stream-command table.
struct SScopedCommandStatus {
  // The row's current status is read before the new one is set. The destructor writes back old ==
  // 1, so only a stored status of 1 comes back as on.
  SScopedCommandStatus(int id, bool status) : id(id), old(GetCommandStatus(id)) { SetCommandStatus(id, status); }
  ~SScopedCommandStatus() { SetCommandStatus(id, old == 1); }
  int id;
  int old;
};

// Command 300 is off only inside the braces, so aStream.txt holds just the ID 251 line. After the
// braces the row is restored, and bStream.txt gets both lines.
TEST(StreamText, CommandSelectionDecidesWhichRecordsAreWritten) {
  SConverted c;
  SRecordingSpec spec;
  spec.streams = true;
  c.Open(spec);
  {
    SScopedCommandStatus off(300, false);
    c.ConvertTo("a.txt");
  }
  EXPECT_EQ(ReadFileText(c.dir.File("aStream.txt")), kFrameLine);
  // A second conversion makes a stream file of its own.
  c.ConvertTo("b.txt");
  EXPECT_EQ(ReadFileText(c.dir.File("bStream.txt")), std::string(kMotorLine) + kFrameLine);
  EXPECT_EQ(ReadFileText(c.dir.File("aStream.txt")), kFrameLine);
  // Each of the two conversions reports its text file and its stream file, which makes four lines.
  EXPECT_EQ(c.shell.reportLines.size(), 4u);
}

TEST(StreamText, RecordsThatHoldNoWholeStreamRecordAreSkipped) {
  SConverted c;
  SRecordingSpec spec;
  // An 'E' record of length 4 (still creates the stream file; it carries no
  // event) and one whose stream record claims more words than it holds
  // (damaged: its message is lost, and the outputs say so).
  spec.trailing = {{4, 0, 'E', 0}, {16, 0, 'E', 0, 1, 0, 0, 0, 40, 0, 'M', 0, 100, 0, 2, 0}};
  c.Open(spec);
  // The damaged record does not keep the scan from finishing.
  EXPECT_TRUE(c.doc.IsScanDone());
  c.ConvertTo("out.txt");
  // The stream file exists but is empty, since neither trailing record yields an event line.
  EXPECT_EQ(ReadFileText(c.dir.File("outStream.txt")), "");
  const std::string note =
      " - incomplete: the input file is corrupted, data blocks hold items that could not be decoded";
  // The text report and the stream report carry the same note. The note begins with its own space,
  // so "Stream file" comes without the trailing space it has when nothing was lost.
  EXPECT_EQ(c.shell.reportLines, (std::vector<std::string>{"(" + c.dir.File("out.txt") + ")Usual text" + note,
                                                           "(" + c.dir.File("outStream.txt") + ")Stream file" + note}));
}

TEST(StreamText, HeaderLineDayNamesAndMatlabComment) {
  EXPECT_STREQ(CTextOutput::DayName(0), "Sun ");
  EXPECT_STREQ(CTextOutput::DayName(4), "Thr ");
  EXPECT_STREQ(CTextOutput::DayName(6), "Sat ");
  EXPECT_STREQ(CTextOutput::DayName(7), "??? ");

  SConverted c;
  SRecordingSpec spec;
  spec.weekday = 0;
  c.Open(spec);
  SProgramSettings settings;
  // With matlabCompatibleText set, the header line starts with '%', which MATLAB reads as a
  // comment. Weekday 0 gives "Sun ", whose own space plus the separator makes the two spaces
  // before the date.
  settings.exports.matlabCompatibleText = 1;
  c.doc.SetProgramSettings(&settings);
  const std::string text = c.ConvertTo("out.txt");
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), "%" + c.source + " Sun  01/01/2020    12:30:15\n");
}

// A command-line batch start asks the shell nothing, so no choice is queued. The text lands in the
// recording's folder as rec.txt.
TEST(StreamText, CommandLineTextJobWritesBesideTheSource) {
  SConverted c;
  c.Open({});
  c.doc.StartOutput(EOutputFormat::eText, EOutputStart::eCommandLineBatch);
  RunToIdle(c.doc);
  // The batch slot must be released once the job has run to idle.
  EXPECT_TRUE(c.doc.IsBatchFree());
  EXPECT_NE(ReadFileText(c.dir.File("rec.txt")).find("Mark\t10001\t103\n"), std::string::npos);
  // Only one report line is expected, because the default spec has no streams and so no stream
  // file.
  EXPECT_EQ(c.shell.reportLines, std::vector<std::string>{"(" + c.dir.File("rec.txt") + ")Usual text"});
}

}  // namespace
