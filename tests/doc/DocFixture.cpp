/*
 * Builds the test recordings and the helpers that drive a document over them. BuildRecording lays
 * out a header, one board with its channels (plus port 12000 from map format 4 on), a group, then
 * board data blocks. The spec's inserted, stream, mark, extra and trailing records go in a fixed
 * order, closed by an end mark unless the spec says otherwise. RunToIdle steps a document one
 * record at a time up to a limit, and SRecipeDoc and SDocRun save a recording and open it on their
 * document.
 */
#include "tests/doc/DocFixture.h"

#include "tests/velloc/StreamRecordBuilder.h"

using namespace mapbuild;

CMapFileBuilder BuildRecording(const SRecordingSpec& spec) {
  CMapFileBuilder b;
  b.Header({.length = spec.headerLength,
            .weekday = spec.weekday,
            .startTime = 1.5,
            .endTime = 9.5,
            .eraseRows = 7,
            .mapFormat = static_cast<uint8_t>(spec.mapFormat)});
  b.System({.boards = 1, .groups = 1});
  // Format 4 and later boards hold three channel records, the third being the port record; earlier
  // formats hold two and have no port, so FindPort(12000) finds nothing.
  if (spec.mapFormat >= 4) {
    b.Board({.channelRecords = 3, .analogIn = 1, .digitalIn = 1, .portRecords = 1});
    b.Channel(Continuous(10001, "A1", 5));
    b.Channel(Digital(11001, "D1"));
    b.Port({.layout = 4, .id = 12000, .name = "P0"});
  } else {
    b.Board({.channelRecords = 2, .analogIn = 1, .digitalIn = 16});
    b.Channel(Continuous(10001, "A1", 5));
    b.Channel(Digital(11001, "D1"));
  }
  b.Group({.subGroupRecords = 1});
  b.SubGroup({.members = {10001}});
  b.BoardData(1, CBoardItems().Analog(10001, {1, 2, 3}, 100).Digital(11001, 101, 1));
  // Inserted records sit between the first and second board blocks, so damage there has a board
  // block after it to resynchronise at.
  for (const std::vector<uint8_t>& record : spec.inserted) b.Raw(record);
  if (spec.streams) b.StreamEvent(1234, MotorCommand());
  b.BoardData(1, CBoardItems().Analog(10001, {4, 5, 6}, 103).Port(12000, 0x0003, 104));
  b.Mark(10001, 7);
  b.AnalogData(10001, {7, 8, 9}, 106);
  if (spec.streams) b.StreamEvent(0, FrameStatus());
  for (int i = 0; i < spec.extraMarks; ++i) {
    b.Mark(10001, uint64_t(i));
    // Only every tenth mark (i = 0, 10, 20, …) is followed by a data block, so 80000 marks give
    // 8000 blocks, stamped 200 + i.
    if (i % 10 != 0) continue;
    if (spec.extraBoardBlocks) {
      b.BoardData(1, CBoardItems().Analog(10001, {1, 1, 1}, uint32_t(200 + i)));
    } else {
      b.AnalogData(10001, {1, 1, 1}, uint32_t(200 + i));
    }
  }
  // Trailing records follow all data and come before the end mark, so damage here has no board
  // block after it.
  for (const std::vector<uint8_t>& record : spec.trailing) b.Raw(record);
  if (spec.closed) b.EndMark();
  return b;
}

std::vector<uint8_t> MotorCommand() {
  return CMapFileBuilder::StreamRecord('M', 0, {100, 2, 0xFF6A, 0xFFFF});
}

std::vector<uint8_t> FrameStatus() {
  // Status 563: time stamp 77, frame 9, 500000 and 3.
  return CMapFileBuilder::StreamRecord('S', 0, {563, 0, 77, 0, 9, 0, 0xA120, 0x0007, 3, 0});
}

// Returns the steps taken; a result equal to limit means the document never went idle, which tests
// detect by comparing with the limit.
int RunToIdle(CSorvaleDoc& doc, int limit) {
  int steps = 0;
  while (!doc.IsIdle() && steps < limit) {
    doc.ConvertNextRecord();
    ++steps;
  }
  return steps;
}


bool SRecipeDoc::Open(const SRecordingSpec& spec) {
  BuildRecording(spec).Save(source);
  return doc.OnOpenDocument(source);
}

namespace {

std::vector<uint8_t> MotorSpeed(uint8_t source, int16_t motor, int32_t speed) {
  CStreamRecord record = CStreamRecord::Command(110, 6, source).I16(6, motor).I32(8, speed);
  const auto* bytes = static_cast<const uint8_t*>(record.Data());
  // Words() counts 16-bit words, so the byte length is twice it.
  return std::vector<uint8_t>(bytes, bytes + record.Words() * 2u);
}

}  // namespace

mapbuild::CMapFileBuilder BuildDocRecording(bool withStream) {
  mapbuild::CMapFileBuilder b;
  b.Header({.appVersion = 60, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 3, .analogIn = 2, .digitalIn = 16, .portRecords = 0});
  mapbuild::SChannelFields a1 = mapbuild::Continuous(10001, "A1", 5);
  a1.rateKHz = 1.0f;
  a1.gainWord = 0;
  b.Channel(a1);
  mapbuild::SChannelFields a2 = mapbuild::Continuous(10002, "a.b", 5);
  a2.rateKHz = 1.0f;
  a2.gainWord = 0;
  b.Channel(a2);
  b.Channel(mapbuild::Digital(11001, "D1", 1.0f));
  b.BoardData(1, mapbuild::CBoardItems().Analog(10001, {1, 2, 3}, 0).Analog(10002, {-7, 8, 9}, 0));
  if (withStream) b.StreamEvent(2, MotorSpeed(3, 2, -150));
  b.BoardData(1, mapbuild::CBoardItems().Analog(10001, {4, 5, 6}, 3).Analog(10002, {10, 11, 12}, 3).Digital(
                     11001, 4, 1));
  if (withStream) b.StreamEvent(5, MotorSpeed(4, 5, 70000));
  b.EndMark();
  return b;
}

mapbuild::CMapFileBuilder BuildOneChannelDefinitions() {
  mapbuild::CMapFileBuilder b;
  b.Header({.appVersion = 60, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 1, .analogIn = 1});
  mapbuild::SChannelFields a1 = mapbuild::Continuous(10001, "A1", 5);
  a1.rateKHz = 1.0f;
  b.Channel(a1);
  return b;
}

SDocRun::SDocRun(const mapbuild::CMapFileBuilder& builder, const std::string& name) {
  // The shell scope is set up before the open so that questions asked while opening reach this
  // run's shell.
  scopedShell = std::make_unique<CScopedShell>(shell);
  source = dir.File(name);
  builder.Save(source);
  AttachHost(doc, host);
  // opened is true only when the open succeeds and the scan reaches idle; && skips stepping when
  // the open fails.
  opened = doc.OnOpenDocument(source) && StepUntilIdle();
}

bool SDocRun::StepUntilIdle(int maxSteps) {
  RunToIdle(doc, maxSteps);
  return doc.IsIdle();
}
