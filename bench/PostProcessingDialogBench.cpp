// Post-processing as a user starts it from the window, against whole
// headless `sorvale FOLDER/` processes on the same folder. Run it through
// bench/postprocessing_dialog_bench.sh (a display, a window manager, the
// cores it may use).
//   sorvale_postprocessing_dialog_bench [SIZES_MB] [PAIRS] [KINDS] [KEEP]
// (default 300,600 3 sines,spikes). For each kind of recording and each
// size, a folder holds the recording and a list file naming it; the
// program's most recent workspace detects spikes by RMS on every channel
// and writes a map file. Each pair takes in turn, each of the two dialog
// runs with a floor beside it (before it in one pair, after it in the next):
//  1. the floor: `sorvale FOLDER/` started as a process without a display,
//     timed from its start to its exit (wall; user and system CPU);
//  2. the program's main window made as `sorvale FOLDER/` makes it with a
//     display, its Post Processing dialog opened on the folder with
//     "Show Segmentation Results" off, Start clicked (the button's own wx
//     event), timed until the run has ended with its outputs closed: wall,
//     the process's CPU, the window's thread and the worker's;
//  3. the same with "Show Segmentation Results" on (the results window open).
// Recordings: "sines", 16 continuous channels at 44 kHz of pure sines as
// examples/sorvale_make_recording writes them (64 samples a block; no spike
// crosses the threshold); "spikes", 16 channels at 44 kHz of noise with a
// spike every 400 samples, a block each (the results window shows them).
// Goal: each run of the dialog at most 1.15x the floor in wall time and in
// CPU time (medians of the pairs' ratios). A 50 ms probe timer, a toolkit
// event like a click on Pause, notes how late the window answers during the
// runs (goal 0.2 s). The outputs of the dialog's runs are compared with the
// floor's byte for byte, all but the header's date and time of writing.
// KEEP: the last recording, workspace and outputs are copied there.
// SORVALE_BENCH_EACH set in the environment prints every run beside its floor.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/init.h>
#include <wx/mdi.h>
#include <wx/timer.h>

#include "app/CommandLine.h"
#include "app/SorvaleApp.h"
#include "app/wx/MainWindowFace.h"
#include "bench/CpuTime.h"
#include "bench/RmsWorkspace.h"
#include "bench/SpikyRecording.h"
#include "display/wx/DisplayFaces.h"
#include "platform/Clock.h"
#include "platform/ShellServices.h"
#include "platform/wx/WxEventLoop.h"
#include "postprocessing/DlgPostProcessing.h"
#include "postprocessing/wx/DlgPostProcessingFace.h"
#include "postprocessing/wx/PostProcessingFaces.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kChannels = 16;
constexpr float kRateKHz = 44.0f;

namespace fs = std::filesystem;

// The folder beside this program's: build/bench/.. .
std::string BuildFolder() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return self.parent_path().parent_path().string();
}

struct SCpu {
  double wall = 0, cpu = 0, window = 0, worker = 0;
};

// Starts argv with the environment less the display's variables, waits for
// it; wall and CPU (user + system) of the whole process.
std::optional<SCpu> RunHeadless(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::fflush(stdout);
  const double began = bench::WallSeconds();
  const pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    if (FILE* devnull = std::freopen("/dev/null", "w", stdout)) (void)devnull;
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return std::nullopt;
  SCpu run;
  run.wall = bench::WallSeconds() - began;
  run.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s exited with status %d\n", args[0].c_str(), WEXITSTATUS(status));
    return std::nullopt;
  }
  return run;
}

// CPU seconds (user + system) of each thread of this process.
std::map<int, double> ThreadCpu() {
  std::map<int, double> threads;
  const double tick = double(sysconf(_SC_CLK_TCK));
  for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
    std::ifstream in(entry.path() / "stat");
    std::string line;
    std::getline(in, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) utime = std::atof(field.c_str());
      if (i == 15) stime = std::atof(field.c_str());
    }
    threads[std::atoi(entry.path().filename().c_str())] = (utime + stime) / tick;
  }
  return threads;
}

// Fires every 50 ms and notes how late it came.
class CProbe : public wxTimer {
 public:
  void Notify() override {
    const double now = bench::WallSeconds();
    if (m_last > 0) m_late = std::max(m_late, now - m_last - 0.050);
    m_last = now;
  }
  double Late() const { return m_late; }

 private:
  double m_last = 0;
  double m_late = 0;
};

struct SDialogRun {
  SCpu cpu;
  double late = 0;
  bool ended = false;
};

// The program's window as `sorvale FOLDER/` makes it with a display, Start
// clicked in its Post Processing dialog; until the run has ended.
SDialogRun RunDialog(const std::string& folder) {
  SDialogRun run;
  CWxEventLoop loop;
  CSorvaleApp app(loop);
  CMainFrameFace face(app);
  CHeadlessShell shell;  // a failure is printed, not shown in a box the bench would wait on
  CScopedShell scopedShell(shell);
  face.Frame()->Show();
  app.InitInstance(ParseCommandLine(folder + "/"));
  face.ShowPostProcessing(folder);
  CDlgPostProcessingFace* post = face.PostProcessing();
  if (!post) return run;
  auto* dlg = static_cast<CDlgPostProcessing*>(post->Model());
  while (loop.PumpOnce()) {
  }
  wxWindow* start = post->Widget()->FindWindow(static_cast<int>(postdlg::kStartStop));
  // Idle comes after every round of events: the first after the run's end stops the loop.
  bool started = false;
  auto idle = [&](wxIdleEvent& event) {
    event.Skip();
    if (started && !dlg->IsRunning()) loop.Quit(0);
  };
  wxTheApp->Bind(wxEVT_IDLE, idle);
  CProbe probe;
  const int self = getpid();
  const std::map<int, double> before = ThreadCpu();
  const double cpuBefore = bench::CpuSeconds();
  const double began = bench::WallSeconds();
  wxCommandEvent click(wxEVT_BUTTON, start->GetId());
  click.SetEventObject(start);
  start->ProcessWindowEvent(click);
  started = true;
  probe.Start(50);
  if (dlg->IsRunning()) loop.Run();
  run.cpu.wall = bench::WallSeconds() - began;
  run.cpu.cpu = bench::CpuSeconds() - cpuBefore;
  probe.Stop();
  wxTheApp->Unbind(wxEVT_IDLE, idle);
  const std::map<int, double> after = ThreadCpu();
  // The window's thread is the process's own; the worker has ended with the
  // run, so its CPU is what the threads still there did not use.
  double living = 0;
  for (const auto& [tid, seconds] : after) {
    const auto was = before.find(tid);
    const double used = seconds - (was == before.end() ? 0 : was->second);
    if (tid == self) run.cpu.window = used;
    living += used;
  }
  run.cpu.worker = std::max(0.0, run.cpu.cpu - living);
  run.late = probe.Late();
  run.ended = !dlg->IsRunning() && dlg->Run().GetFailures().empty();
  face.Frame()->Close(true);
  while (loop.PumpOnce()) {
  }
  return run;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The bytes two outputs may differ in: the header's date and time of
// writing, from the same header written at two different times.
std::vector<size_t> DateBytes(const std::string& a, const std::string& b) {
  std::vector<size_t> at;
  for (size_t i = 0; i < std::min<size_t>({a.size(), b.size(), 4096}); ++i)
    if (a[i] != b[i]) at.push_back(i);
  return at;
}

bool SameBut(std::string a, std::string b, const std::vector<size_t>& skip) {
  // The date (6 bytes) and time (4 bytes) at most: any other difference counts.
  if (a.size() != b.size() || skip.size() > 10) return false;
  for (size_t i : skip) a[i] = b[i] = 0;
  return a == b;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void WriteRecording(const std::string& kind, const std::string& build, const std::string& path, int seconds) {
  if (kind == "spikes") {
    bench::WriteSpikyRecording(path, seconds, kRateKHz);
    return;
  }
  const std::string command = build + "/examples/sorvale_make_recording '" + path + "' --channels " +
                              std::to_string(kChannels) + " --seconds " + std::to_string(seconds) + " --rate-khz " +
                              std::to_string(int(kRateKHz));
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "%s failed\n", command.c_str());
}

void EmptyFolder(const std::string& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  {
    std::stringstream list(argc > 1 ? argv[1] : "300,600");
    for (std::string item; std::getline(list, item, ',');) sizes.push_back(std::atoi(item.c_str()));
  }
  const int pairs = argc > 2 ? std::atoi(argv[2]) : 3;
  std::vector<std::string> kinds;
  {
    std::stringstream list(argc > 3 ? argv[3] : "sines,spikes");
    for (std::string item; std::getline(list, item, ',');) kinds.push_back(item);
  }
  const std::optional<std::string> keep = argc > 4 ? std::optional<std::string>(argv[4]) : std::nullopt;
  if (sizes.empty() || pairs <= 0 || kinds.empty()) return 2;
  for (int size : sizes)
    if (size <= 0) return 2;
  for (const std::string& kind : kinds)
    if (kind != "sines" && kind != "spikes") return 2;
  const std::string build = BuildFolder();
  const std::string program = build + "/sorvale";
  wxApp::SetInstance(new wxApp);
  int toolkitArgc = 1;
  if (!wxEntryStart(toolkitArgc, argv)) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  RegisterPostProcessingFaces();
  RegisterDisplayFaces();
  // A folder of this run's own: two benches at once must not share their recordings and outputs.
  const CTempDir scratch;
  const fs::path root = scratch.Path();
  const std::string folder = (root / "in").string(), out = (root / "out").string(), home = (root / "home").string();
  for (const std::string& f : {folder, out, home}) fs::create_directories(f);
  CScopedEnv homeEnv("SORVALE_HOME", home);
  std::ofstream(folder + "/job.lsm") << "rec.map\n";  // the dialog lists the map files of a list file

  bool identical = true, ended = true;
  double late[2] = {0, 0};  // window closed, open
  std::printf(
      "post-processing from the window against `sorvale FOLDER/`, %d channels at %.0f kHz, %d pairs per "
      "size taking turns; medians (ratios: medians of each pair's)\n",
      kChannels, double(kRateKHz), pairs);
  for (const std::string& kind : kinds) {
    // The recording's bytes per second of signal, from a short one.
    WriteRecording(kind, build, folder + "/rec.map", 10);
    const double bytesPerSecond = double(fs::file_size(folder + "/rec.map")) / 10.0;
    for (int size : sizes) {
      const int seconds = std::max(1, int(size * 1e6 / bytesPerSecond + 0.5));
      WriteRecording(kind, build, folder + "/rec.map", seconds);
      const double megabytes = double(fs::file_size(folder + "/rec.map")) / 1e6;
      std::vector<double> floorWall, floorCpu;
      std::vector<SCpu> dialog[2];
      std::vector<double> wallRatio[2], cpuRatio[2];
      for (int i = 0; i < pairs; ++i) {
        for (const int window : {0, 1}) {
          // Each dialog run has a floor of its own beside it, before it in
          // one pair and after it in the next: the machine's pace, which
          // drifts over minutes, weighs on both alike.
          std::optional<SCpu> floor;
          std::string headless;
          const auto runFloor = [&] {
            bench::WriteRmsWorkspace(home, out, kChannels, 0);
            EmptyFolder(out);
            floor = RunHeadless({program, folder + "/"});
            if (!floor) return false;
            floorWall.push_back(floor->wall);
            floorCpu.push_back(floor->cpu);
            headless = FileBytes(out + "/recPost.map");
            return true;
          };
          std::optional<SDialogRun> run;
          std::string bytes;
          const auto runDialog = [&] {
            bench::WriteRmsWorkspace(home, out, kChannels, window);
            EmptyFolder(out);
            run = RunDialog(folder);
            bytes = FileBytes(out + "/recPost.map");
          };
          const bool floorFirst = (i + window) % 2 == 0;
          if (floorFirst && !runFloor()) return 1;
          runDialog();
          if (!floorFirst && !runFloor()) return 1;
          if (std::getenv("SORVALE_BENCH_EACH"))
            std::printf("    pair %d, window %s, %s first: floor %.2f s CPU %.2f s; dialog %.2f s CPU %.2f s (worker %.2f s)\n",
                        i + 1, window ? "open" : "closed", floorFirst ? "floor" : "dialog", floor->wall, floor->cpu,
                        run->cpu.wall, run->cpu.cpu, run->cpu.worker);
          ended = ended && run->ended;
          dialog[window].push_back(run->cpu);
          wallRatio[window].push_back(run->cpu.wall / floor->wall);
          cpuRatio[window].push_back(run->cpu.cpu / floor->cpu);
          late[window] = std::max(late[window], run->late);
          identical = identical && SameBut(bytes, headless, DateBytes(bytes, headless)) && !bytes.empty();
          if (keep && i + 1 == pairs) {
            fs::create_directories(*keep);
            std::ofstream(*keep + (window ? "/recPost-open.map" : "/recPost-closed.map"), std::ios::binary) << bytes;
          }
        }
        if (keep && i + 1 == pairs) {
          fs::copy_file(folder + "/rec.map", *keep + "/rec.map", fs::copy_options::overwrite_existing);
          fs::copy_file(home + "/job.ini", *keep + "/job.ini", fs::copy_options::overwrite_existing);
        }
      }
      auto medianOf = [](const std::vector<SCpu>& runs, double SCpu::*field) {
        std::vector<double> values;
        for (const SCpu& r : runs) values.push_back(r.*field);
        return Median(values);
      };
      std::printf("  %s, %.0f MB (%d s of signal):\n", kind.c_str(), megabytes, seconds);
      std::printf("    sorvale FOLDER/ (floor)  wall %6.2f s   CPU %6.2f s   %6.1f MB/s\n", Median(floorWall),
                  Median(floorCpu), megabytes / Median(floorWall));
      for (const int window : {0, 1})
        std::printf(
            "    dialog, window %-6s   wall %6.2f s %5.2fx   CPU %6.2f s %5.2fx   (worker %5.2f s, window's thread "
            "%5.2f s)\n",
            window ? "open" : "closed", medianOf(dialog[window], &SCpu::wall), Median(wallRatio[window]),
            medianOf(dialog[window], &SCpu::cpu), Median(cpuRatio[window]), medianOf(dialog[window], &SCpu::worker),
            medianOf(dialog[window], &SCpu::window));
    }
  }
  std::printf("  goal: at most 1.15x the floor, wall and CPU\n");
  std::printf(
      "  the window answered a probe at most %.3f s late with the results window closed, %.3f s open (goal "
      "0.2 s)\n",
      late[0], late[1]);
  std::printf("  the dialog's outputs %s the floor's, byte for byte but the header's date and time\n",
              identical ? "equal" : "DIFFER FROM");
  if (!ended) std::printf("  a dialog run did not end well (see above)\n");
  fs::remove_all(root);
  std::fflush(stdout);
  std::_Exit(identical && ended ? 0 : 1);
}
