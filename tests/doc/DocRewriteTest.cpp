// Rewriting a recording into a new map file keeps what the map format holds:
// definitions, samples, events, units, marks, stream records and board
// control items. Read back through the recording model and its text output.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "dialogs/SplitterOptions.h"
#include "recording/ChanAnalExtTrigger.h"
#include "recording/ChanDigital.h"
#include "recording/ChannelLevel.h"
#include "recording/ContinAnalog.h"
#include "recording/Port.h"
#include "recording/SetBoards.h"
#include "recording/Trigger.h"
#include "recording/WindowDisc.h"
#include "tests/doc/DocFixture.h"
#include "tests/doc/EngineReadBack.h"
#include "tests/support/Files.h"
#include "tests/support/RecordingLoader.h"

using namespace mapbuild;

namespace {

// Port code for format 4 and up; it must equal the id of the port definition made below so that
// the port items match a defined port.
constexpr int16_t kPortCodeMpx = 7;

// One board at 10 kHz, made by a recording program whose small amplitudes
// mean 38.1 uV per bit: every channel kind with gains, a level, a trigger, a
// window discriminator's points, port status, level blocks of units 0, 1 and
// 2, restart and control items, a mark and two stream records.
// lateStream: the stamp of one more stream record after every sample (0: none).
CMapFileBuilder RewriteSource(int mapFormat, uint32_t lateStream = 0) {
  // Formats 4 and up carry port records: the board's port count, the port definition and the item
  // port code all follow this flag, and format 3 uses 12000 with no port defined.
  const bool mpx = mapFormat >= 4;
  const int16_t portCode = mpx ? kPortCodeMpx : 12000;
  CMapFileBuilder b;
  b.Header({.appVersion = 60, .mapFormat = static_cast<uint8_t>(mapFormat), .program = "Cortiva"});
  b.System({.boards = 1, .groups = 0});
  // Five channel records and four analog inputs match the five channel definitions added below,
  // four of them analog; the single port record matches the one Port call made only for mpx.
  b.Board({.channelRecords = 5,
           .analogIn = 4,
           .digitalIn = 16,
           .triggerRecords = 1,
           .name = "DAP",
           .portRecords = mpx ? 1 : 0});
  SChannelFields a1 = Continuous(10001, "A1", 6);
  a1.gainWord = 250;
  SChannelFields l2 = Level(10002, "L2", 0.3f, 0.5f);
  l2.itemLength = 10;
  l2.level1 = 300;
  l2.gainWord = 150;
  // E3 sets no gain word, and the test expects it to read back as "gain 0 trigger 10001". Its
  // triggerId names the trigger defined below, whose member is E3 itself.
  SChannelFields e3{.kind = EChannelKind::eExternalTrigger,
                    .number = 10003,
                    .name = "E3",
                    .itemLength = 6,
                    .preMs = 0.2f,
                    .postMs = 0.2f,
                    .triggerId = 10001};
  // Two x0 points and three y1/y2 pairs: the same counts DescribeDefinitions prints for a window
  // discriminator.
  SChannelFields w4{.kind = EChannelKind::eWindowDiscriminator,
                    .number = 10004,
                    .name = "W4",
                    .itemLength = 6,
                    .preMs = 0.2f,
                    .postMs = 0.2f,
                    .level1 = 120,
                    .x0 = {1, 2},
                    .y1 = {10, 20, 30},
                    .y2 = {40, 50, 60},
                    .windowValues = {1, 0, 1}};
  SChannelFields d1 = Digital(11001, "D1", 10.0f);
  d1.status = 1;
  // Only the four analog channels get the board rate here; D1 takes its rate from Digital().
  for (SChannelFields* c : {&a1, &l2, &e3, &w4}) c->rateKHz = 10.0f;
  // Definition order is the order DescribeDefinitions prints, so comparing source and copy also
  // checks that the rewrite keeps it.
  for (const SChannelFields* c : {&a1, &l2, &e3, &w4, &d1}) b.Channel(*c);
  b.Trigger({.id = 10001, .members = {{10003, 2}}, .name = "T1"});
  if (mpx) b.Port({.layout = 4, .id = kPortCodeMpx, .rateKHz = 10.0f, .status = 5, .name = "P7"});
  // Six board blocks: k = 0..5 gives t = 100, 110, ..., 150 and v = 0, 10, ..., 50. Each block's
  // items lie between t and t+3.
  for (int k = 0; k < 6; ++k) {
    const uint32_t t = 100 + 10 * uint32_t(k);
    const int16_t v = static_cast<int16_t>(10 * k);
    CBoardItems items;
    // Only the first block restarts, with 7; the text output shows it as "Restart DAP \t7".
    if (k == 0) items.Restart(7);
    items.Analog(10001, {v, int16_t(v + 1), int16_t(v + 2), int16_t(v + 3)}, t)
        .Analog(10002, {1, 2, 3, v, 5, 6, 7, 8}, t + 3)
        .Analog(10003, {v, 9, 9, v}, t + 2)
        .Analog(10004, {int16_t(-v), 4, 4, int16_t(-v)}, t + 2)
        .Digital(11001, t + 1, int16_t(k % 2))
        .Port(portCode, uint16_t(k), t + 1);
    // A control item in the third block: code -111 carrying one word, 5.
    if (k == 2) items.Code(-111, {5});
    b.BoardData(1, items);
    // Level blocks stand outside the board data, stamped t+6. For k = 1, t = 110, so this block
    // prints as 116 with samples 8 down to 1 and UnitNumber 1; k = 3 gives 136 for unit 2.
    if (k == 1) b.AnalogData(10002, {8, 7, 6, 5, 4, 3, 2, 1}, t + 6, 1);
    if (k == 3) b.AnalogData(10002, {1, 1, 2, 2, 3, 3, 4, 4}, t + 6, 2);
    if (k == 2) {
      b.Mark(10001, 0);
      // The stamp is t+5 = 125, which is the time the motor command's stream line starts with.
      b.StreamEvent(t + 5, MotorCommand());
    }
    // Stamped 145, but its stream line carries 77, not this stamp.
    if (k == 4) b.StreamEvent(t + 5, FrameStatus());
  }
  // The last sample items are stamped 150 to 153, so 170 lies after every sample.
  if (lateStream) b.StreamEvent(lateStream, MotorCommand());
  b.EndMark();
  return b;
}

// What the reader makes of every definition, one line per channel and port.
std::string DescribeDefinitions(CSetBoards& boards) {
  std::ostringstream out;
  for (int b = 0; b < boards.GetBoardCount(); ++b) {
    CBoard* board = boards.GetBoard(b);
    for (int c = 0; c < board->GetChannelCount(); ++c) {
      const AChannel* channel = board->GetChannel(c);
      out << channel->m_nNumber << ' ' << channel->GetKindName() << ' ' << channel->m_sName << ' ' << channel->m_fRate
          << " item " << channel->GetItemLength();
      // The casts are not exclusive: one channel can match several kinds, and every match adds its
      // fields to the same line, as E3's expected line shows with bits, gain and trigger together.
      if (const auto* analog = dynamic_cast<const AChanAnalog*>(channel)) {
        out << " bits " << analog->GetBitResolution() << " gain " << analog->m_fGain;
      }
      if (const auto* level = dynamic_cast<const CChannelLevel*>(channel)) out << " level " << level->m_nLevel;
      if (const auto* ext = dynamic_cast<const CChanAnalExtTrigger*>(channel)) {
        // An unlinked trigger prints -1, so a link lost in the rewrite changes the description.
        out << " trigger " << (ext->m_pTrigger ? ext->m_pTrigger->m_nId : -1);
      }
      if (const auto* window = dynamic_cast<const CWindowDisc*>(channel)) {
        out << " window " << window->m_nLevel;
        for (int i = 0; i < 3; ++i) out << ' ' << window->m_nY1[i] << '/' << window->m_nY2[i];
        for (int i = 0; i < 2; ++i) out << ' ' << window->m_nX0[i];
      }
      if (const auto* digital = dynamic_cast<const CChanDigital*>(channel)) out << " status " << digital->m_uStatus;
      out << '\n';
    }
    // Ports are listed after each board's channels; format 3 defines none.
    for (int k = 0; k < board->GetPortCount(); ++k) {
      const CPort* port = board->GetPort(k);
      out << "port " << port->m_nCode << ' ' << port->m_sName << ' ' << port->m_fRate << " status " << port->m_nStatus
          << '\n';
    }
  }
  return out.str();
}

struct STextOutputs {
  // Sorting makes the comparison blind to the order in which lines come out.
  std::vector<std::string> lines;  // sorted, without the header line
  std::string stream;
};

// The document's text conversion of a map file.
STextOutputs ConvertToText(const std::string& path, const std::string& out) {
  CScriptedShell shell;
  CScopedShell scope(shell);
  CSorvaleDoc doc;
  STextOutputs result;
  // A failed open returns empty outputs, so the comparisons fail instead of reading a missing
  // file.
  if (!doc.OnOpenDocument(path)) return result;
  RunToIdle(doc);
  // The menu start asks the shell for the output path, so the answer must be queued before
  // StartOutput.
  shell.QueueChoice(out);
  doc.StartOutput(EOutputFormat::eText, EOutputStart::eMenu);
  RunToIdle(doc);
  std::istringstream text(ReadFileText(out));
  std::string line;
  // Dropped because it names the source file, which differs between the source and the rewrite.
  std::getline(text, line);  // names the source file
  while (std::getline(text, line)) result.lines.push_back(line);
  std::sort(result.lines.begin(), result.lines.end());
  result.stream = ReadFileText(doc.GetStreamPath());
  return result;
}

class CMapOnlySplitHost : public CTestDocHost {
 public:
  bool RunSplitterDialog(CDlgSplitterData& data) override {
    // With both limits zero, the tests expect exactly one output file, rec0001.map.
    data.m_uSizeMB = 0;
    data.m_uTimeMinutes = 0;
    return true;
  }
};

}  // namespace

class DocRewrite : public ::testing::TestWithParam<int> {};

TEST_P(DocRewrite, MapRoundTripKeepsWhatTheFormatHolds) {
  const int mapFormat = GetParam();
  // Format 4 sources are saved as .mpx, yet the rewrite is always a .map.
  const std::string name = mapFormat >= 4 ? "rec.mpx" : "rec.map";
  CScopedProgramHome home;
  SDocRun run(RewriteSource(mapFormat), name);
  ASSERT_TRUE(run.opened);
  CMapOnlySplitHost host;
  AttachHost(run.doc, host);
  std::filesystem::create_directory(run.dir.File("out"));
  // The split asks for an output folder; this queued answer points it at out.
  run.shell.QueueChoice(run.dir.File("out"));
  run.doc.OnCommand(ID_SPLIT_CONVERT);
  ASSERT_TRUE(run.StepUntilIdle());
  const std::string rewrite = run.dir.File("out/rec0001.map");
  // Exactly one report line and no loss note: a clean rewrite.
  ASSERT_EQ(run.shell.reportLines, std::vector<std::string>{"(" + rewrite + ")Corvent data file"});

  const SLoadedRecording source = LoadRecording(run.source);
  const SLoadedRecording copy = LoadRecording(rewrite);
  ASSERT_TRUE(copy.opened);
  const std::string definitions = DescribeDefinitions(*source.boards);
  // This pins one known line, so two equal but empty or wrong descriptions cannot pass the
  // comparison below.
  EXPECT_NE(definitions.find("10003 Triggered E3 10 item 6 bits 38.147 gain 0 trigger 10001"), std::string::npos)
      << definitions;
  EXPECT_EQ(DescribeDefinitions(*copy.boards), definitions);

  const SCollectedData before = CollectBlocks(run.source);
  const SCollectedData after = CollectBlocks(rewrite);
  // One entry per analog channel, 10001 to 10004.
  EXPECT_EQ(before.samples.size(), 4u);  // the window discriminator's blocks too
  EXPECT_TRUE(after.samples == before.samples);
  EXPECT_EQ(after.events, before.events);

  const STextOutputs sourceText = ConvertToText(run.source, run.dir.File("source.txt"));
  const STextOutputs rewriteText = ConvertToText(rewrite, run.dir.File("rewrite.txt"));
  // Exactly one occurrence, so a line repeated in the output also fails.
  const auto has = [&](const std::string& line) {
    return std::count(sourceText.lines.begin(), sourceText.lines.end(), line) == 1;
  };
  EXPECT_TRUE(has("Restart DAP \t7")) << ::testing::PrintToString(sourceText.lines);
  EXPECT_TRUE(
      has("Level \t10002 \t3 \t5 \t300 \t116      8      7      6      5      4      3      2      1 "
          "UnitNumber 1"));
  EXPECT_EQ(rewriteText.lines, sourceText.lines);
  // The frame status prints its own time field.
  EXPECT_EQ(sourceText.stream,
            "0000000125 ID=300 Motor=2 Pos=-150 SourceID=0\n"
            "0000000077  ID=251 FN=9 RelativeTime=3.500000  SourceID=0\n");
  EXPECT_EQ(rewriteText.stream, sourceText.stream);
}

// Test names show the format: Mpx for 4, Map for 3.
INSTANTIATE_TEST_SUITE_P(Formats, DocRewrite, ::testing::Values(3, 4),
                         [](const auto& info) { return info.param >= 4 ? "Mpx" : "Map"; });

// A stream record stamped after every sample, within the recording: the
// rewrite keeps it, whole and without a word of loss; one stamped 1000 s
// past the data (a damaged stamp) is left out, and the report says so.
TEST(DocRewriteLateStream, AStreamRecordAfterTheLastSampleIsKeptOneOutsideTheRecordingReported) {
  // At 10 kHz, 10000000 ticks is 1000 s, far past the last sample at 153; 170 lies just past it.
  for (const uint32_t stamp : {170u, 10000000u}) {
    SCOPED_TRACE(stamp);
    const bool within = stamp == 170u;
    CScopedProgramHome home;
    SDocRun run(RewriteSource(3, stamp));
    ASSERT_TRUE(run.opened);
    CMapOnlySplitHost host;
    AttachHost(run.doc, host);
    std::filesystem::create_directory(run.dir.File("out"));
    run.shell.QueueChoice(run.dir.File("out"));
    run.doc.OnCommand(ID_SPLIT_CONVERT);
    ASSERT_TRUE(run.StepUntilIdle());
    const std::string rewrite = run.dir.File("out/rec0001.map");
    const std::string loss =
        " - incomplete: the input file is corrupted, blocks whose time stamps lie outside the recording were left out";
    EXPECT_EQ(run.shell.reportLines,
              std::vector<std::string>{"(" + rewrite + ")Corvent data file" + (within ? "" : loss)});
    const STextOutputs sourceText = ConvertToText(run.source, run.dir.File("source.txt"));
    const STextOutputs rewriteText = ConvertToText(rewrite, run.dir.File("rewrite.txt"));
    // Without its stamp prefix, this text matches the late record whatever time it prints.
    const std::string late = "ID=300 Motor=2 Pos=-150 SourceID=0\n";
    const std::string early = "0000000125 ID=300 Motor=2 Pos=-150 SourceID=0\n"
                              "0000000077  ID=251 FN=9 RelativeTime=3.500000  SourceID=0\n";
    // When kept, the late record follows the two early ones with its stamp 170; otherwise only the
    // early ones remain.
    EXPECT_EQ(rewriteText.stream, within ? early + "0000000170 " + late : early);
    // The source always holds the late record; searching from past the early text skips the motor
    // command at 125, which has the same fields.
    EXPECT_NE(sourceText.stream.find(late, early.size()), std::string::npos) << sourceText.stream;
  }
}
