// Opening, scanning and converting built recordings to text.

#include <gtest/gtest.h>

#include "app/SorvaleDoc.h"
#include "platform/ShellServices.h"
#include "recording/ExportOptions.h"
#include "tests/doc/DocFixture.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"
#include "velloc/Velloc.h"

namespace {

// The header line, the Info lines, the block lines in file order and the mark
// at the time stamp of the block before it.
std::string GoldenText(const std::string& header, int mapFormat) {
  // Map formats from 4 on carry a port status and the port name. Older formats have none, so the
  // text says so and names the port "1-Port 0". Only the Mpx case uses format 4.
  const std::string portInfo =
      mapFormat >= 4 ? "Status=0 \tP0 \n"
                     : "Status=(File was created in older versions. No status available) \t1-Port 0 \n";
  // The DigPort line gives the port value twice: 16 binary digits, then decimal, so
  // 0000000000000011 is the 3 after it. Widths and tabs are compared byte for byte.
  return header +
         "Info Contin \t10001 \t40000.00000000  \t5 \tA1 \t152.58789 \t1.000\n"
         "Info Digital \t11001 \t1.00000000  \t3 \tStatus=0 \tD1\n"
         "Info DigPort \t12000 \t1.00000000  \t3 \t" + portInfo +
         "Contin \t10001 \t        100 \t \t      1      2      3\n"
         "Digital \t11001 \t1 \t101\n"
         "Contin \t10001 \t        103 \t \t      4      5      6\n"
         "DigPort \t12000 \t104 \t0000000000000011 \t3\n"
         "Mark\t10001\t103\n"
         "Contin \t10001 \t        106 \t \t      7      8      9\n";
}

// One recording variant: the suffix of the test name, the source file name, the map format the
// recording is built with, and whether it holds stream records.
struct STextCase {
  const char* name;
  const char* file;
  int mapFormat;
  bool streams;
};

class TextConversion : public ::testing::TestWithParam<STextCase> {};

// Runs one recording through open, scan and text conversion, and checks the text against
// GoldenText for its map format.
TEST_P(TextConversion, OpenScanAndTextMatchGolden) {
  const STextCase& c = GetParam();
  CScopedProgramHome home;
  CTempDir dir;
  const std::string source = dir.File(c.file);
  SRecordingSpec spec;
  spec.mapFormat = c.mapFormat;
  spec.streams = c.streams;
  BuildRecording(spec).Save(source);
  CScriptedShell shell;
  CScopedShell scope(shell);

  CSorvaleDoc doc;
  // OnOpenDocument returns with the scan still pending, so the document is not idle until
  // RunToIdle drains it.
  ASSERT_TRUE(doc.OnOpenDocument(source));
  EXPECT_FALSE(doc.IsIdle());
  RunToIdle(doc);
  EXPECT_TRUE(doc.IsScanDone());
  EXPECT_TRUE(shell.reportLines.empty());
  // The table holds only the continuous and digital channels, each with the time stamp of its
  // first block: 100 and 101.
  ASSERT_EQ(doc.ChannelTable().size(), 2u);
  EXPECT_EQ(doc.ChannelTable()[0].firstTimeStamp, 100);
  EXPECT_EQ(doc.ChannelTable()[1].firstTimeStamp, 101);
  // Both channels start selected, which is why both appear in the golden text.
  EXPECT_EQ(doc.Boards()->FindChannel(10001)->m_bSelected, 1);
  EXPECT_EQ(doc.Boards()->FindChannel(11001)->m_bSelected, 1);
  EXPECT_EQ(doc.Run().Progress(), 100);

  const std::string out = dir.File("out.txt");
  // The queued path answers the menu start's question. The empty prompts below show that no other
  // question was asked.
  shell.QueueChoice(out);
  doc.StartOutput(EOutputFormat::eText, EOutputStart::eMenu);
  EXPECT_FALSE(doc.IsIdle());
  RunToIdle(doc);
  EXPECT_TRUE(shell.prompts.empty());

  const std::string text = ReadFileText(out);
  // The header is the source path, the "Thr " label (DayName(4)), then the date and time of the
  // built recording.
  const std::string header = source + " Thr  01/01/2020    12:30:15\n";
  ASSERT_EQ(text.substr(0, header.size()), header);
  EXPECT_NE(text.find("\nMark\t10001\t103\n"), std::string::npos) << text;
  EXPECT_EQ(text, GoldenText(header, c.mapFormat)) << text;

  std::vector<std::string> reports = {"(" + out + ")Usual text"};
  if (c.streams) {
    const std::string stream = dir.File("outStream.txt");
    // The stream file takes the output name with "Stream" added before the extension: out.txt
    // gives outStream.txt.
    EXPECT_EQ(doc.GetStreamPath(), stream);
    EXPECT_EQ(ReadFileText(stream),
              "0000001234 ID=300 Motor=2 Pos=-150 SourceID=0\n"
              "0000000077  ID=251 FN=9 RelativeTime=3.500000  SourceID=0\n");
    // A whole conversion reports "Stream file " with a trailing space; a damaged one puts its note
    // there instead.
    reports.push_back("(" + stream + ")Stream file ");
  } else {
    // Without stream records no stream file is created at all.
    EXPECT_FALSE(FileExists(dir.File("outStream.txt")));
  }
  EXPECT_EQ(shell.reportLines, reports);
  EXPECT_TRUE(doc.IsIdle());
  // Converting leaves the document unmodified.
  EXPECT_FALSE(doc.IsModified());
}

// The name lambda turns each case into a test suffix such as
// Recordings/TextConversion.OpenScanAndTextMatchGolden/Mpx.
INSTANTIATE_TEST_SUITE_P(Recordings, TextConversion,
                         ::testing::Values(STextCase{"Map", "rec.map", 3, false},
                                           STextCase{"Mpx", "rec.mpx", 4, false},
                                           STextCase{"Streams", "streams.map", 3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
