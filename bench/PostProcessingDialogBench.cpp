// Post-processing as a user starts it from the window, against whole
// headless `sorvale FOLDER/` processes on the same folder. Run it through
// bench/postprocessing_dialog_bench.sh (a display, a window manager).
//   sorvale_postprocessing_dialog_bench [SIZES_MB] [ROUNDS] [KINDS] [KEEP]
// (default 300 3 sines,spikes). For each kind of recording and each size, a
// folder holds the recording and a list file naming it; the program's most
// recent workspace detects spikes by RMS on every channel and writes a map
// file. Each round runs, in turn:
//  - the floor, three times: `sorvale FOLDER/` started as a process without
//    a display, from its start to its exit (wall; user and system CPU);
//  - between the floor's runs, the dialog: `sorvale FOLDER/` started with the
//    display, as a user starts it; its window opens the Post Processing
//    dialog on the folder, the bench brings the keyboard's focus to Start
//    with Tab and presses Space (XTest), and times the run from that key
//    press until the output has its name, no file of the target folder is
//    held open and the folder's files stopped growing: wall, the whole
//    process's CPU (every thread), the worker's and the window's thread's
//    (the program's first thread).
// Each round runs the dialog with "Show Segmentation Results" off (the
// results window closed) and on (open); SORVALE_BENCH_RESULTS=closed or open
// runs one of them. Every run also gives what the kernel counted: page
// faults, context switches, migrations between cores. Each round is printed,
// its dialog runs as ratios to the median of its floor's, then the medians.
// Recordings: "sines", 16 continuous channels at 44 kHz of pure sines as
// examples/sorvale_make_recording writes them (64 samples a block; no spike
// crosses the threshold); "spikes", 16 channels at 44 kHz of noise with a
// spike every 400 samples, a block each (the results window shows them).
// Goal (medians of the rounds' ratios): with the results window closed the
// dialog at most 1.1x the floor's wall and 1.15x its CPU time, open 1.25x
// both. The window is pinged every 250 ms as a window
// manager pings it (a click on Pause waits as long): the longest wait for
// an answer (goal 0.2 s). The outputs of the dialog's runs are compared with
// the floor's byte for byte, all but the header's date and time of writing.
// KEEP: the last recording, workspace and outputs are copied there.
// SORVALE_PROGRAM: another build's program (default: the one beside this).

#include <sys/resource.h>
#include <sys/wait.h>
#include <signal.h>
#include <time.h>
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

#include <X11/keysym.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/init.h>
#include <wx/mdi.h>

#include "app/CommandLine.h"
#include "app/SorvaleApp.h"
#include "app/wx/MainWindowFace.h"
#include "bench/CpuTime.h"
#include "bench/RmsWorkspace.h"
#include "bench/SpikyRecording.h"
#include "bench/TaskCounters.h"
#include "bench/XUserInput.h"
#include "display/wx/DisplayFaces.h"
#include "platform/FormatText.h"
#include "platform/ShellServices.h"
#include "platform/wx/WxEventLoop.h"
#include "postprocessing/DlgPostProcessing.h"
#include "postprocessing/wx/DlgPostProcessingFace.h"
#include "postprocessing/wx/PostProcessingFaces.h"
#include "tests/gui/support/XClientWindows.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kChannels = 16;
constexpr char kDialogTitle[] = "Post Processing";
constexpr float kRateKHz = 44.0f;

namespace fs = std::filesystem;

// The folder beside this program's: build/bench/.. .
std::string BuildFolder() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return self.parent_path().parent_path().string();
}

// One run: wall and the process's CPU (user + system), what the kernel
// counted; of a dialog run also its worker's and its window's thread's share.
struct SRun {
  double wall = 0, cpu = 0;
  bench::STaskCounts counts, worker, window;
  double late = 0;  // the longest a ping waited for the window
  bool ended = true;
};

// Starts the program with these arguments, its output to /dev/null; with
// display false, without the display's variables (as from a terminal
// without a desktop). Each run is a session of its own, as a desktop's
// program and a terminal's command are: where the kernel shares the cores
// between sessions first (autogroup), the bench's own polling and the
// display server never take the program's share, nor the other helpers'
// sessions more of it in one run than in another.
// SORVALE_BENCH_SAME_SESSION=1 keeps them in the bench's session.
pid_t StartProgram(const std::vector<std::string>& args, bool display) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (!std::getenv("SORVALE_BENCH_SAME_SESSION")) setsid();
  if (!display) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
  }
  if (FILE* devnull = std::freopen("/dev/null", "w", stdout)) (void)devnull;
  if (FILE* devnull = std::freopen("/dev/null", "w", stderr)) (void)devnull;
  execv(argv[0], argv.data());
  _exit(127);
}

// The whole headless process, from its start to its exit.
std::optional<SRun> RunHeadless(const std::vector<std::string>& args) {
  const bench::CTaskCounters counters(true);
  const double began = bench::WallSeconds();
  const pid_t pid = StartProgram(args, false);
  if (pid < 0) return std::nullopt;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return std::nullopt;
  SRun run;
  run.wall = bench::WallSeconds() - began;
  run.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  run.counts = counters.Read();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s exited with status %d\n", args[0].c_str(), WEXITSTATUS(status));
    return std::nullopt;
  }
  return run;
}

// CPU seconds a process has used (all its threads, ended ones included).
double ProcessCpu(pid_t pid) {
  clockid_t clock;
  timespec t{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0) return 0;
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// How a user reaches Start in the Post Processing dialog of `sorvale
// FOLDER/` with the keyboard: the Tab presses from the focus the dialog
// opens with. Found on the program's own dialog made here on the same
// display, pressing Tab until Start has the focus.
std::optional<int> TabsToStart(const std::string& folder) {
  CWxEventLoop loop;
  CSorvaleApp app(loop);
  CMainFrameFace face(app);
  CHeadlessShell shell;
  CScopedShell scopedShell(shell);
  face.Frame()->Show();
  app.InitInstance(ParseCommandLine(folder + "/"));
  face.ShowPostProcessing(folder);
  CDlgPostProcessingFace* post = face.PostProcessing();
  std::optional<int> tabs;
  CXClientWindows windows;
  CXUserInput input;
  auto settle = [&] {
    for (int i = 0; i < 20; ++i) {
      while (loop.PumpOnce()) {
      }
      wxTheApp->ProcessPendingEvents();
      wxYield();
      usleep(10000);
    }
  };
  if (post && windows.WaitForWindow(getpid(), kDialogTitle, 5)) {
    settle();
    wxWindow* start = post->Widget()->FindWindow(static_cast<int>(postdlg::kStartStop));
    for (int n = 0; start && n < 60 && !tabs; ++n) {
      if (wxWindow::FindFocus() == start) tabs = n;
      input.Key(XK_Tab);
      settle();
    }
    post->Widget()->Hide();  // not to cover the program's own
  }
  face.Frame()->Close(true);
  while (loop.PumpOnce()) {
  }
  return tabs;
}

// The files of a folder with their sizes.
std::map<std::string, uintmax_t> FolderSizes(const std::string& folder) {
  std::map<std::string, uintmax_t> sizes;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::error_code sizeError;
    sizes[entry.path().filename().string()] = entry.file_size(sizeError);
  }
  return sizes;
}

// Whether the process holds a file of the folder open.
bool HoldsFileIn(pid_t pid, const std::string& folder) {
  std::error_code ec;
  const std::string prefix = fs::weakly_canonical(folder, ec).string() + "/";
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code linkError;
    if (fs::read_symlink(fd.path(), linkError).string().rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// `sorvale FOLDER/` with a display, as a user runs it: the program's window
// opens the Post Processing dialog on the folder; the user brings the
// keyboard's focus to Start with Tab and presses Space. The run is timed
// from the key press until the output has its name, no file of the target
// folder is held open and the folder's files have stopped growing (the same
// for half a second; the end is when they last changed), the whole process's
// CPU over that time (every thread), the window pinged every 250 ms
// meanwhile.
std::optional<SRun> RunDialog(const std::string& program, const std::string& folder, const std::string& target,
                              const std::string& output, int tabs, double timeout) {
  const pid_t pid = StartProgram({program, folder + "/"}, true);
  if (pid < 0) return std::nullopt;
  std::optional<SRun> result;
  CXClientWindows windows;
  CXUserInput input;
  if (const std::optional<unsigned long> window = windows.WaitForWindow(pid, kDialogTitle, 30)) {
    // Until the program has drawn the dialog and waits for the user: two
    // fifths of a second in which it took no more than 10 ms of CPU.
    auto waitQuiet = [&] {
      for (int quiet = 0, tries = 0; quiet < 2 && tries < 150; ++tries) {
        const double cpu = ProcessCpu(pid);
        usleep(200000);
        quiet = ProcessCpu(pid) - cpu < 0.005 ? quiet + 1 : 0;
      }
    };
    waitQuiet();
    for (int i = 0; i < tabs; ++i) {
      input.Key(XK_Tab);
      usleep(50000);
    }
    waitQuiet();
    // The window's thread is the program's first; the worker is a thread it
    // starts (its counts are added to the inherited counters when it ends).
    const bench::CTaskCounters windowThread(false, pid), process(true, pid);
    const double cpuBefore = ProcessCpu(pid);
    const double began = bench::WallSeconds();
    input.Key(XK_space);
    std::error_code error;
    bool started = false;
    std::map<std::string, uintmax_t> sizes;
    double changedAt = began, cpuAtChange = cpuBefore;
    bool ended = false;
    while (bench::WallSeconds() - began < timeout) {
      input.Ping(*window);
      usleep(10000);
      const double now = bench::WallSeconds();
      const double cpu = ProcessCpu(pid);
      // A key that missed Start: the program stays idle.
      started = started || cpu - cpuBefore > 0.2;
      if (!started && now - began > 10) break;
      std::map<std::string, uintmax_t> seen = FolderSizes(target);
      const bool held = HoldsFileIn(pid, target);
      if (seen != sizes || held) {
        sizes = std::move(seen);
        changedAt = now;
        cpuAtChange = cpu;
        continue;
      }
      if (fs::exists(output, error) && now - changedAt >= 0.5) {
        ended = true;
        break;
      }
    }
    SRun run;
    run.wall = changedAt - began;
    run.cpu = cpuAtChange - cpuBefore;
    run.window = windowThread.Read();
    run.counts = process.Read();
    run.worker = run.counts - run.window;
    run.late = input.LongestWait();
    run.ended = ended;
    if (!started) std::fprintf(stderr, "the key press did not start the run\n");
    result = run;
  } else {
    std::fprintf(stderr, "the program's Post Processing dialog did not come\n");
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  return result;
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

// "a,b,c" as its items.
std::vector<std::string> Items(const char* list) {
  std::vector<std::string> items;
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, ',');) items.push_back(item);
  return items;
}

std::string Counts(const bench::STaskCounts& c) {
  return FormatText("%.2f s CPU, %llu faults, %llu switches, %llu migrations", c.cpu,
                    static_cast<unsigned long long>(c.faults), static_cast<unsigned long long>(c.switches),
                    static_cast<unsigned long long>(c.migrations));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (const std::string& item : Items(argc > 1 ? argv[1] : "300")) sizes.push_back(std::atoi(item.c_str()));
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::vector<std::string> kinds = Items(argc > 3 ? argv[3] : "sines,spikes");
  const std::optional<std::string> keep = argc > 4 ? std::optional<std::string>(argv[4]) : std::nullopt;
  std::vector<int> windows;  // "Show Segmentation Results": 0 closed, 1 open
  for (const std::string& item : Items(std::getenv("SORVALE_BENCH_RESULTS") ? std::getenv("SORVALE_BENCH_RESULTS")
                                                                             : "closed,open"))
    windows.push_back(item == "open" ? 1 : item == "closed" ? 0 : -1);
  if (sizes.empty() || rounds <= 0 || kinds.empty() || windows.empty()) return 2;
  for (int size : sizes)
    if (size <= 0) return 2;
  for (const std::string& kind : kinds)
    if (kind != "sines" && kind != "spikes") return 2;
  for (int window : windows)
    if (window < 0) return 2;
  const std::string build = BuildFolder();
  const std::string program = std::getenv("SORVALE_PROGRAM") ? std::getenv("SORVALE_PROGRAM") : build + "/sorvale";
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

  std::optional<int> tabs;  // to Start in the dialog, the same for every recording
  bool identical = true, ended = true;
  double late[2] = {0, 0};  // results window closed, open
  std::printf(
      "post-processing from the window against `sorvale FOLDER/`, %d channels at %.0f kHz; %d rounds, each of "
      "three headless runs (the floor) and one dialog run per results window; ratios to the round's median floor\n",
      kChannels, double(kRateKHz), rounds);
  for (const std::string& kind : kinds) {
    // The recording's bytes per second of signal, from a short one.
    WriteRecording(kind, build, folder + "/rec.map", 10);
    const double bytesPerSecond = double(fs::file_size(folder + "/rec.map")) / 10.0;
    for (int size : sizes) {
      const int seconds = std::max(1, int(size * 1e6 / bytesPerSecond + 0.5));
      WriteRecording(kind, build, folder + "/rec.map", seconds);
      const double megabytes = double(fs::file_size(folder + "/rec.map")) / 1e6;
      bench::WriteRmsWorkspace(home, out, kChannels, 0);
      if (!tabs) tabs = TabsToStart(folder);
      if (!tabs) {
        std::fprintf(stderr, "Tab does not reach Start in the Post Processing dialog\n");
        return 1;
      }
      std::printf("  Start is %d Tab presses from the dialog's first focus; Space presses it\n", *tabs);
      std::printf("  %s, %.0f MB (%d s of signal):\n", kind.c_str(), megabytes, seconds);
      std::vector<SRun> floors;
      std::vector<SRun> dialog[2];
      std::vector<double> wallRatio[2], cpuRatio[2];
      for (int round = 1; round <= rounds; ++round) {
        // The dialog runs between the floor's: the machine's pace, which
        // drifts over minutes, weighs on both alike.
        std::vector<int> order = {-1};
        for (int window : windows) order.insert(order.end(), {window, -1});
        while (order.size() < windows.size() + 3) order.insert(order.begin(), -1);
        std::string headless;
        std::vector<SRun> roundFloors;
        std::vector<std::pair<int, SRun>> roundDialogs;
        std::map<int, std::string> dialogBytes;
        for (int step : order) {
          bench::WriteRmsWorkspace(home, out, kChannels, std::max(step, 0));
          EmptyFolder(out);
          if (step < 0) {
            const std::optional<SRun> floor = RunHeadless({program, folder + "/"});
            if (!floor) return 1;
            roundFloors.push_back(*floor);
            headless = FileBytes(out + "/recPost.map");
          } else {
            const double timeout = 60 + 20 * (roundFloors.empty() ? 60 : roundFloors.back().wall);
            const std::optional<SRun> run = RunDialog(program, folder, out, out + "/recPost.map", *tabs, timeout);
            if (!run) return 1;
            roundDialogs.emplace_back(step, *run);
            dialogBytes[step] = FileBytes(out + "/recPost.map");
          }
        }
        std::vector<double> wall, cpu;
        std::printf("    round %d, floor:", round);
        for (const SRun& f : roundFloors) {
          wall.push_back(f.wall);
          cpu.push_back(f.cpu);
          std::printf(" %.2f s (CPU %.2f s, %llu faults)", f.wall, f.cpu,
                      static_cast<unsigned long long>(f.counts.faults));
        }
        std::printf("\n");
        floors.insert(floors.end(), roundFloors.begin(), roundFloors.end());
        for (const auto& [window, run] : roundDialogs) {
          const double w = run.wall / Median(wall), c = run.cpu / Median(cpu);
          std::printf("      dialog, results %-6s %.2f s %.2fx, CPU %.2f s %.2fx; worker %s; window's thread %s\n",
                      window ? "open" : "closed", run.wall, w, run.cpu, c, Counts(run.worker).c_str(),
                      Counts(run.window).c_str());
          dialog[window].push_back(run);
          wallRatio[window].push_back(w);
          cpuRatio[window].push_back(c);
          late[window] = std::max(late[window], run.late);
          ended = ended && run.ended;
          const std::string& bytes = dialogBytes[window];
          identical = identical && SameBut(bytes, headless, DateBytes(bytes, headless)) && !bytes.empty();
          if (keep && round == rounds) {
            fs::create_directories(*keep);
            std::ofstream(*keep + (window ? "/recPost-open.map" : "/recPost-closed.map"), std::ios::binary) << bytes;
          }
        }
        if (keep && round == rounds) {
          fs::copy_file(folder + "/rec.map", *keep + "/rec.map", fs::copy_options::overwrite_existing);
          fs::copy_file(home + "/job.ini", *keep + "/job.ini", fs::copy_options::overwrite_existing);
        }
      }
      const auto medianOf = [](const std::vector<SRun>& runs, auto field) {
        std::vector<double> values;
        for (const SRun& r : runs) values.push_back(double(field(r)));
        return Median(values);
      };
      std::printf("    medians: floor %.2f s, CPU %.2f s, %.0f faults, %.0f switches, %.0f migrations (%.1f MB/s)\n",
                  medianOf(floors, [](const SRun& r) { return r.wall; }),
                  medianOf(floors, [](const SRun& r) { return r.cpu; }),
                  medianOf(floors, [](const SRun& r) { return r.counts.faults; }),
                  medianOf(floors, [](const SRun& r) { return r.counts.switches; }),
                  medianOf(floors, [](const SRun& r) { return r.counts.migrations; }),
                  megabytes / medianOf(floors, [](const SRun& r) { return r.wall; }));
      for (int window : windows) {
        const std::vector<SRun>& runs = dialog[window];
        std::printf(
            "      dialog, results %-6s %.2f s %.2fx, CPU %.2f s %.2fx; worker %.2f s CPU, %.0f faults, %.0f "
            "switches, %.0f migrations; window's thread %.2f s CPU, %.0f faults\n",
            window ? "open" : "closed", medianOf(runs, [](const SRun& r) { return r.wall; }), Median(wallRatio[window]),
            medianOf(runs, [](const SRun& r) { return r.cpu; }), Median(cpuRatio[window]),
            medianOf(runs, [](const SRun& r) { return r.worker.cpu; }),
            medianOf(runs, [](const SRun& r) { return r.worker.faults; }),
            medianOf(runs, [](const SRun& r) { return r.worker.switches; }),
            medianOf(runs, [](const SRun& r) { return r.worker.migrations; }),
            medianOf(runs, [](const SRun& r) { return r.window.cpu; }),
            medianOf(runs, [](const SRun& r) { return r.window.faults; }));
      }
    }
  }
  std::printf("  goal: results closed at most 1.1x the floor's wall and 1.15x its CPU; open 1.25x both\n");
  for (int window : windows)
    std::printf("  a ping waited at most %.3f s for the window with the results window %s (goal 0.2 s)\n",
                late[window], window ? "open" : "closed");
  std::printf("  the dialog's outputs %s the floor's, byte for byte but the header's date and time\n",
              identical ? "equal" : "DIFFER FROM");
  if (!ended) std::printf("  a dialog run did not end well (see above)\n");
  fs::remove_all(root);
  std::fflush(stdout);
  std::_Exit(identical && ended ? 0 : 1);
}
