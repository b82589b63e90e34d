#include "tests/doc/DocFixture.h"

#include "tests/velloc/StreamRecordBuilder.h"

namespace {

std::vector<uint8_t> MotorSpeed(uint8_t source, int16_t motor, int32_t speed) {
  CStreamRecord record = CStreamRecord::Command(110, 6, source).I16(6, motor).I32(8, speed);
  const auto* bytes = static_cast<const uint8_t*>(record.Data());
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

SDocRun::SDocRun(const mapbuild::CMapFileBuilder& builder, const std::string& name) {
  scopedShell = std::make_unique<CScopedShell>(shell);
  source = dir.File(name);
  builder.Save(source);
  host.targetFolder = dir.Path();
  doc.SetHost(&host);
  opened = doc.OnOpenDocument(source) && StepUntilIdle();
}

bool SDocRun::StepUntilIdle(int maxSteps) {
  for (int i = 0; i < maxSteps; ++i) {
    if (doc.IsIdle()) return true;
    doc.ConvertNextRecord();
  }
  return doc.IsIdle();
}
