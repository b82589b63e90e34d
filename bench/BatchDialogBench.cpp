// Reading a batch options file of many rows through the "Batch mode options"
// dialog on a display (xvfb-run), against reading the same file into the
// dialog without a face (the floor) in the same process. Goal: the face's
// read of 12,000 rows takes about a second, and grows with the rows, not
// with their square (compare ROWS and 2 x ROWS).
//   xvfb-run -a build/bench/sorvale_batch_dialog_bench [ROWS] [REPEATS]   (12000, 3)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/listctrl.h>

#include "bench/CpuTime.h"
#include "dialogs/BatchOptions.h"
#include "dialogs/DlgBatch.h"
#include "dialogs/wx/DlgBatchFace.h"
#include "platform/ShellServices.h"
#include "platform/wx/WxEventLoop.h"
#include "tests/support/TempDir.h"

namespace {

void WriteOptions(const std::string& path, int rows) {
  std::ofstream out(path);
  out << "[Main]\nFile count=" << rows << "\nTargetFolder=/out\n[Files]\n";
  for (int i = 1; i <= rows; ++i) out << "File" << i << "=/d/rec" << i << ".map\n";
}

// Seconds to read the file into a dialog, with its face or without one.
double ReadOnce(CWxEventLoop& loop, const std::string& path, bool withFace, int rows) {
  CDlgBatch dialog(loop);
  std::unique_ptr<CDlgBatchFace> face;
  if (withFace) {
    face = std::make_unique<CDlgBatchFace>(dialog, nullptr);
    dialog.ShowWindow(SW_SHOW);
    while (loop.PumpOnce()) {
    }
  }
  const double began = bench::WallSeconds();
  if (!dialog.LoadOptionsFrom(path)) std::exit(1);
  while (loop.PumpOnce()) {
  }
  const double seconds = bench::WallSeconds() - began;
  if (dialog.GetRowCount() != rows || (face && face->FileList()->GetItemCount() != rows)) {
    std::fprintf(stderr, "rows missing\n");
    std::exit(1);
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 12000;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
  int toolkitArgc = 1;
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(toolkitArgc, argv)) {
    std::fprintf(stderr, "no display (run under xvfb-run)\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  {
    CHeadlessShell shell;
    CScopedShell scoped(shell);
    CWxEventLoop loop;
    CTempDir dir;
    for (int n : {rows, 2 * rows}) {
      const std::string path = dir.File("options" + std::to_string(n) + ".ini");
      WriteOptions(path, n);
      double floor = 1e9, face = 1e9;
      for (int r = 0; r < repeats; ++r) {
        floor = std::min(floor, ReadOnce(loop, path, false, n));
        face = std::min(face, ReadOnce(loop, path, true, n));
      }
      std::printf("%6d rows: without face %.3f s, with face %.3f s (%.1fx)\n", n, floor, face, face / floor);
    }
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}
