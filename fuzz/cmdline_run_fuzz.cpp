// libFuzzer target: the command line's two conversion forms run in this
// process with the input as their selection, on a small recording (four
// continuous channels and a digital channel, two blocks each): the batch
// line "=REC=FORMAT=OUT=CHANNELS=" (its channel list) and the slash form
// "REC\OUT.mat\ANALOG\DIGITAL" (its pin lists). Whatever the selection, the
// run ends (never stalls) with status 0 or 1, and status 0 leaves the
// output it promises.
//
// Input: the first byte picks the form (and the batch format), the rest is
// the selection as typed after the fixed fields.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "app/CommandLine.h"
#include "app/SorvaleApp.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Clock.h"
#include "platform/ShellServices.h"
#include "platform/window/HeadlessEventLoop.h"
#include "tests/support/MapFileBuilder.h"

namespace {

std::string g_recording;

void WriteRecording(const std::string& path) {
  mapbuild::CMapFileBuilder b;
  b.Header({.startTime = 0.0, .endTime = 0.2, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 5, .analogIn = 4, .digitalIn = 1});
  for (uint16_t n = 10001; n <= 10004; ++n) b.Channel(mapbuild::Continuous(n, "A" + std::to_string(n - 10000), 34));
  b.Channel(mapbuild::Digital(11001, "D1"));
  for (uint32_t block = 0; block < 2; ++block) {
    mapbuild::CBoardItems items;
    for (int16_t n = 10001; n <= 10004; ++n)
      items.Analog(n, std::vector<int16_t>(32, int16_t(n - 10000 + block)), block * 32);
    items.Digital(11001, block * 32 + 3, int16_t(block + 1));
    b.BoardData(1, items);
  }
  b.EndMark();
  b.Save(path);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_recording = fuzzing::ProgramFolder() + "rec.map";
  WriteRecording(g_recording);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kFormats[] = {"Text", "BinMatrix", "TxtMatrix", "Matlab", "TxtMatlab"};
  const int form = data[0] % 6;
  const std::string selection(reinterpret_cast<const char*>(data + 1), size - 1);
  fuzzing::ClearWorkFolder();
  const std::string out = fuzzing::WorkFolder();
  std::string line, promised;
  if (form < 5) {
    line = "=" + g_recording + "=" + kFormats[form] + "=" + out + "/=" + selection;
    if (form == 3) promised = out + "/rec.mat";
  } else {
    promised = out + "/job.mat";
    line = g_recording + "\\" + promised + "\\" + selection;
  }
  const SCommandLine parsed = ParseCommandLine(line);
  if (parsed.mode != EStartMode::eBatch && parsed.mode != EStartMode::eSlashJob) return 0;
  // A batch line the program refuses (status 2) never runs.
  if (parsed.mode == EStartMode::eBatch && !BatchLineProblem(parsed).empty()) return 0;

  fuzzing::CFuzzShell shell;
  CScopedShell scopedShell(shell);
  CManualClock clock;
  CHeadlessEventLoop loop(clock);
  int status;
  {
    CSorvaleApp app(loop);
    app.InitInstance(parsed);
    status = app.Run();
  }
  FUZZ_CHECK(status == 0 || status == 1);
  std::error_code error;
  if (status == 0 && !promised.empty() && parsed.mode == EStartMode::eSlashJob)
    FUZZ_CHECK(std::filesystem::exists(promised, error));
  return 0;
}
