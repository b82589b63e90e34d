// The MATLAB import end to end: .mat files written by scipy (and by the
// program's own MATLAB export) imported into map files that are read back
// through the recording reader.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

#include "dialogs/DlgMatlabFile.h"
#include "dialogs/MatImportSource.h"
#include "platform/AddressSanitizer.h"
#include "platform/FileCause.h"
#include "platform/FormatText.h"
#include "platform/LeBytes.h"
#include "platform/ShellServices.h"
#include "platform/mat/MatioLibrary.h"
#include "platform/window/HeadlessEventLoop.h"
#include "tests/doc/EngineReadBack.h"
#include "recording/MapRecordWalk.h"
#include "tests/support/AddressSpaceLimit.h"
#include "tests/support/BusyMachine.h"
#include "tests/support/Files.h"
#include "tests/support/Mat73Edit.h"
#include "tests/support/MatFixtures.h"
#include "tests/support/MatPython.h"
#include "tests/support/QuietSoundMat.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScopedTmpfs.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// A channel description for scipy: column vectors, as the import wants them.
constexpr const char* kTwoChannels =
    "{'ch_name': np.array(['Left', 'Right']),"
    " 'sizes': np.array([[1000.0], [500.0]]),"
    " 'data': np.concatenate([DATA0, DATA1]).reshape(1, -1),"
    " 'samplingrate': np.array([[1.0], [0.5]]),"
    " 'starttime': np.array([[0.0], [1.0]])}";

// Samples of the two channels: channel 0 holds values that need truncation
// at indexes 3 to 5, the first and the last at the ends of 16 bits.
std::string TwoChannels() {
  std::string vars = kTwoChannels;
  auto put = [&](const std::string& key, const std::string& value) { vars.replace(vars.find(key), key.size(), value); };
  put("DATA0",
      "np.where(np.arange(1000) == 3, 32767.9, np.where(np.arange(1000) == 4, -3.9, "
      "np.where(np.arange(1000) == 5, -32768.9, (np.arange(1000) * 7) % 2000 - 1000.0)))");
  put("DATA1", "2.0 * np.arange(500) - 500.0");
  return vars;
}
double Sample0(uint32_t i) {
  return i == 3 ? 32767.9 : i == 4 ? -3.9 : i == 5 ? -32768.9 : double(int(i * 7 % 2000) - 1000);
}
int16_t Expected0(uint32_t i) {
  return i == 3 ? 32767 : i == 4 ? -3 : i == 5 ? -32768 : static_cast<int16_t>(int(i * 7 % 2000) - 1000);
}
int16_t Expected1(uint32_t i) { return static_cast<int16_t>(2 * int(i) - 500); }

// The reader's limits for a file with the processor's time (0: the
// program's own) scaled as the program scales it for this build, and how
// long it may be stuck.
MatImportLimitsRule ReaderLimits(unsigned cpuSeconds, unsigned idleSeconds) {
  return [=](uint64_t fileBytes) {
    SMatImportLimits limits = MatImportLimits(fileBytes);
    if (cpuSeconds != 0) limits.cpuSeconds = cpuSeconds * kMatImportBuildSlowdown;
    limits.idleSeconds = idleSeconds;
    return limits;
  };
}

struct SImportRun {
  int result = 0;
  std::vector<CScriptedShell::SPrompt> prompts;
  std::vector<CDlgMatlabFile::SRow> rows;
  float divisor = 0.0f;
  std::vector<uint32_t> numbers;
  std::vector<double> endTimes;
};

// Runs the dialog without a face until it ends; pressing Cancel when it is
// still open after the import stopped (a source that could not be opened).
SImportRun RunImport(const std::string& source, const std::string& target,
                     const std::function<void(CDlgMatlabFile&)>& prepare = {}) {
  SImportRun run;
  CScriptedShell shell;
  CScopedShell scoped(shell);
  CHeadlessEventLoop loop;
  CDlgMatlabFile dialog(loop, source, target);
  if (prepare) prepare(dialog);
  dialog.ShowWindow(SW_SHOW);
  dialog.OnInitDialog();
  // Only a guard against a hang: no import here comes near it, however
  // slow the machine.
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  while (dialog.IsWindow() && std::chrono::steady_clock::now() < until) {
    loop.RunFor(20);
    if (dialog.IsWindow() && !dialog.IsRunning() && dialog.GetOutcome() == CDlgMatlabFile::EOutcome::eNone)
      dialog.ExecuteCommand(IDCANCEL);
  }
  EXPECT_FALSE(dialog.IsWindow()) << "the dialog did not end";
  run.result = dialog.GetResult();
  run.prompts = shell.prompts;
  run.rows = dialog.GetRows();
  run.divisor = dialog.GetProgressDivisor();
  for (const auto& channel : dialog.GetChannels()) {
    run.numbers.push_back(channel.m_uChannelNumber);
    run.endTimes.push_back(channel.m_dEndTime);
  }
  return run;
}

// Names of the files in a folder.
std::vector<std::string> FolderFiles(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(MatImport, ScipyChannelsReadBackWithEverySample) {
  CTempDir dir;
  const std::string mat = dir.File("two.mat"), map = dir.File("two.map");
  ASSERT_EQ(SaveMatWithScipy(mat, TwoChannels()), "");
  const SImportRun run = RunImport(mat, map);
  EXPECT_EQ(run.result, IDOK);
  EXPECT_TRUE(run.prompts.empty());
  EXPECT_EQ(run.numbers, (std::vector<uint32_t>{10001, 10002}));
  EXPECT_EQ(run.endTimes, (std::vector<double>{1.0, 2.0}));
  EXPECT_EQ(run.divisor, 1.0f);
  ASSERT_EQ(run.rows.size(), 2u);
  EXPECT_EQ(run.rows[0], (CDlgMatlabFile::SRow{"Left ", "1.000000", "0.000000", "1.000000"}));
  EXPECT_EQ(run.rows[1], (CDlgMatlabFile::SRow{"Right", "0.500000", "1.000000", "2.000000"}));
  // Nothing but the source and the map file: no temporary left.
  EXPECT_EQ(FolderFiles(dir.Path()), (std::vector<std::string>{"two.map", "two.mat"}));

  // Every sample at its time stamp: channel 10002 starts at 1 s x 500 Hz.
  const SCollectedData data = CollectBlocks(map);
  ASSERT_EQ(data.samples.count(10001), 1u);
  ASSERT_EQ(data.samples.count(10002), 1u);
  const auto& first = data.samples.at(10001);
  const auto& second = data.samples.at(10002);
  ASSERT_EQ(first.size(), 1000u);
  ASSERT_EQ(second.size(), 500u);
  for (uint32_t i = 0; i < 1000; ++i) EXPECT_EQ(first.at(i), Expected0(i)) << i;
  for (uint32_t i = 0; i < 500; ++i) EXPECT_EQ(second.at(500 + i), Expected1(i)) << i;

  // Blocks of 62 samples, each stamped with its first sample's time stamp.
  std::map<int16_t, std::vector<uint64_t>> stamps;
  for (const SDataRecord& record : ListDataRecords(map)) {
    EXPECT_EQ(record.type, '5');
    stamps[record.id].push_back(record.value);
  }
  ASSERT_EQ(stamps[10001].size(), 17u);  // 16 x 62 + 8
  ASSERT_EQ(stamps[10002].size(), 9u);   // 8 x 62 + 4
  EXPECT_EQ(stamps[10001][1], 62u);
  EXPECT_EQ(stamps[10001][16], 992u);
  EXPECT_EQ(stamps[10002][0], 500u);
  EXPECT_EQ(stamps[10002][8], 996u);

  // The time range in the 'h' record and the end mark.
  const std::vector<uint8_t> bytes = ReadFileBytes(map);
  ASSERT_GT(bytes.size(), 60u);
  EXPECT_EQ(le::GetF64(bytes.data(), 20), 0.0);
  EXPECT_EQ(le::GetF64(bytes.data(), 28), 2.0);
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 5, bytes.end()), std::vector<uint8_t>(5, 0xFF));

  // Its summary: the shorter last blocks leave no samples out, so no erase rows.
  CScopedProgramHome home;
  const SProgramRun summary = RunProgram(SorvaleBinary(), {map});
  EXPECT_EQ(summary.exitCode, 0) << summary.err;
  EXPECT_NE(summary.out.find("Total erase rows - 0\n"), std::string::npos) << summary.out;
}

// Variables in any order (here "data" first, an unknown text and another
// variable between them) give the same samples; the unknown ones are named
// in one message.
TEST(MatImport, VariablesInAnyOrder) {
  CTempDir dir;
  const std::string variables =
      "{'data': np.array([[1.0, 2.0, 3.0, -4.0, 5.0]]), 'note': 'hello',"
      " 'gain': np.array([[2.0]]), 'ch_name': np.array(['a', 'b']),"
      " 'starttime': np.array([[0.0], [0.0]]), 'sizes': np.array([[2.0], [3.0]]),"
      " 'samplingrate': np.array([[2.0], [4.0]])}";
  // The same in MAT 5 and in MAT 4.
  ASSERT_EQ(SaveMatsWithScipy({{dir.File("v5.mat"), variables}, {dir.File("v4.mat"), variables + ", format='4'"}}), "");
  for (const char* version : {"v5", "v4"}) {
    SCOPED_TRACE(version);
    const std::string map = dir.File(std::string(version) + ".map");
    const SImportRun run = RunImport(dir.File(std::string(version) + ".mat"), map);
    EXPECT_EQ(run.result, IDOK);
    ASSERT_EQ(run.prompts.size(), 1u);
    EXPECT_EQ(run.prompts[0].text, "2 unknown arrays: <note>, <gain>.");
    EXPECT_EQ(run.prompts[0].caption, "Error");
    const SCollectedData data = CollectBlocks(map);
    ASSERT_EQ(data.samples.size(), 2u);
    EXPECT_EQ(data.samples.at(10001), (std::map<uint32_t, int16_t>{{0, 1}, {1, 2}}));
    EXPECT_EQ(data.samples.at(10002), (std::map<uint32_t, int16_t>{{0, 3}, {1, -4}, {2, 5}}));
  }
}

// Bad input: the message, no map file, and the dialog ends without OK.
TEST(MatImport, BadInputGivesItsMessageAndNoOutput) {
  struct Case {
    const char* name;
    std::string variables;  // scipy dict, or raw bytes when raw is set
    bool raw;
    std::vector<std::string> messages;
  };
  const std::string names = "'ch_name': np.array(['a', 'b'])";
  const std::string rest = "'samplingrate': np.array([[1.0], [1.0]]), 'starttime': np.array([[0.0], [0.0]])";
  const Case cases[] = {
      {"text file", "this is not a MAT file at all, just text\n", true, {"Could not open matlab file."}},
      {"empty file", "", true, {"The file doesn't contain valid data."}},
      {"no variables", "{}", false, {"The file doesn't contain valid data."}},
      // What was passed over is said with the refusal, in one message.
      {"only unknown", "{'x': np.array([[1.0]])}", false, {"Unknown array <x>\nThe file doesn't contain valid data."}},
      {"names do not match",
       "{" + names +
           ", 'sizes': np.array([[1.0], [1.0]]), 'data': np.array([[1.0, 2.0]]),"
           " 'samplingrate': np.array([[1.0], [1.0], [1.0]]), 'starttime': np.array([[0.0], [0.0]])}",
       false,
       {"The matrixes does not contains the same channels number"}},
      {"rates in a row",
       "{" + names +
           ", 'sizes': np.array([[1.0], [1.0]]), 'data': np.array([[1.0, 2.0]]),"
           " 'samplingrate': np.array([[1.0, 1.0]]), 'starttime': np.array([[0.0], [0.0]])}",
       false,
       {"The matrixes does not contains the same channels number"}},
      // One of the five of another class is named with its class ({} is the file).
      {"data of another class",
       "{" + names + ", 'sizes': np.array([[1.0], [1.0]]), 'data': np.array([[1, 2]], dtype=np.int16), " + rest + "}",
       false,
       {"The file doesn't contain valid data: variable \"data\" of {} is of class int16; it must be of class double."}},
      {"names of class double",
       "{'note': 'hi', 'ch_name': np.array([[1.0], [2.0]]), 'sizes': np.array([[1.0], [1.0]]),"
       " 'data': np.array([[1.0, 2.0]]), " +
           rest + "}",
       false,
       {"Unknown array <note>.\nThe file doesn't contain valid data: variable \"ch_name\" of {} is of class double; "
        "it must be of class char."}},
      // Logical arrays are no doubles, whatever their values.
      {"logical data",
       "{" + names + ", 'sizes': np.array([[1.0], [1.0]]), 'data': np.array([[True, False]]), " + rest + "}",
       false,
       {"The file doesn't contain valid data: variable \"data\" of {} is of class logical; it must be of class "
        "double."}},
      // Entries of a channel whose imaginary parts are not 0, as samples are.
      {"complex sizes",
       "{" + names + ", 'sizes': np.array([[1.0], [1.0 + 2j]]), 'data': np.array([[1.0, 2.0]]), " + rest + "}",
       false,
       {"The file doesn't contain valid data: <sizes> entry 2 is 1+2i; a number of samples must be a real number."}},
      {"complex sampling rates",
       "{" + names +
           ", 'sizes': np.array([[1.0], [1.0]]), 'data': np.array([[1.0, 2.0]]),"
           " 'samplingrate': np.array([[1.0 + 0.5j], [1.0]]), 'starttime': np.array([[0.0], [0.0]])}",
       false,
       {"The file doesn't contain valid data: <samplingrate> entry 1 is 1+0.5i; a sampling rate must be a real "
        "number."}},
      {"complex start times in MAT 4",
       "{" + names +
           ", 'sizes': np.array([[1.0], [1.0]]), 'data': np.array([[1.0, 2.0]]),"
           " 'samplingrate': np.array([[1.0], [1.0]]), 'starttime': np.array([[0.0], [0.0 - 1j]])}, format='4'",
       false,
       {"The file doesn't contain valid data: <starttime> entry 2 is 0-1i; a start time must be a real number."}},
      // Kept from a report: one channel, its entry complex in each variable.
      {"kept complex sizes",
       ReadFileText(ReproFixturePath("matimport-sizes-complex.mat")),
       true,
       {"The file doesn't contain valid data: <sizes> entry 1 is 400+1i; a number of samples must be a real "
        "number."}},
      {"kept complex sampling rate",
       ReadFileText(ReproFixturePath("matimport-samplingrate-complex.mat")),
       true,
       {"The file doesn't contain valid data: <samplingrate> entry 1 is 40+1i; a sampling rate must be a real "
        "number."}},
      {"kept complex start time",
       ReadFileText(ReproFixturePath("matimport-starttime-complex.mat")),
       true,
       {"The file doesn't contain valid data: <starttime> entry 1 is 0+2i; a start time must be a real number."}},
      {"rates in a structure",
       "{" + names +
           ", 'sizes': np.array([[1.0], [1.0]]), 'data': np.array([[1.0, 2.0]]),"
           " 'samplingrate': {'kHz': np.array([[1.0], [1.0]])}, 'starttime': np.array([[0.0], [0.0]])}",
       false,
       {"The file doesn't contain valid data: variable \"samplingrate\" of {} is of class struct; it must be of class "
        "double."}},
      {"data shorter than the sizes",
       "{" + names + ", 'sizes': np.array([[2.0], [2.0]]), 'data': np.array([[1.0, 2.0, 3.0]]), " + rest + "}",
       false,
       {"The file doesn't contain valid data: <data> holds 3 samples, fewer than the 4 that <sizes> counts."}},
      {"negative size",
       "{" + names + ", 'sizes': np.array([[1.0], [-1.0]]), 'data': np.array([[1.0, 2.0]]), " + rest + "}",
       false,
       {"The file doesn't contain valid data: <sizes> entry 2 is -1; a number of samples must be from 0 to "
        "4294967295."}},
      {"rate of zero",
       "{" + names +
           ", 'sizes': np.array([[1.0], [1.0]]), 'data': np.array([[1.0, 2.0]]),"
           " 'samplingrate': np.array([[1.0], [0.0]]), 'starttime': np.array([[0.0], [0.0]])}",
       false,
       {"The file doesn't contain valid data: <samplingrate> entry 2 is 0; a sampling rate must be above 0 and at "
        "most 1000000 kHz."}},
      {"start time not a number",
       "{" + names +
           ", 'sizes': np.array([[1.0], [1.0]]), 'data': np.array([[1.0, 2.0]]),"
           " 'samplingrate': np.array([[1.0], [1.0]]), 'starttime': np.array([[np.nan], [0.0]])}",
       false,
       {"The file doesn't contain valid data: <starttime> entry 1 is NaN; a start time must be a number of seconds "
        "from 0 on."}},
      {"negative start time",
       "{" + names +
           ", 'sizes': np.array([[1.0], [1.0]]), 'data': np.array([[1.0, 2.0]]),"
           " 'samplingrate': np.array([[1.0], [1.0]]), 'starttime': np.array([[0.0], [-0.5]])}",
       false,
       {"The file doesn't contain valid data: <starttime> entry 2 is -0.5; a start time must be a number of seconds "
        "from 0 on."}},
      // Samples 1-based over the whole of "data": channel 2 starts at its third.
      {"sample not a number",
       "{" + names + ", 'sizes': np.array([[2.0], [2.0]]), 'data': np.array([[1.0, 2.0, 3.0, np.nan]]), " + rest + "}",
       false,
       {"The file doesn't contain valid data: <data> sample 4 (channel 2, sample 2) is NaN; every sample must be a "
        "finite number."}},
      {"infinite sample",
       "{" + names + ", 'sizes': np.array([[2.0], [2.0]]), 'data': np.array([[1.0, np.inf, 3.0, 4.0]]), " + rest + "}",
       false,
       {"The file doesn't contain valid data: <data> sample 2 (channel 1, sample 2) is +Inf; every sample must be a "
        "finite number."}},
  };
  // One folder per case, the MAT files written in one go.
  std::vector<std::unique_ptr<CTempDir>> dirs;
  std::vector<std::pair<std::string, std::string>> scipyFiles;
  for (const Case& c : cases) {
    dirs.push_back(std::make_unique<CTempDir>());
    const std::string mat = dirs.back()->File("in.mat");
    if (c.raw)
      std::ofstream(mat, std::ios::binary) << c.variables;
    else
      scipyFiles.emplace_back(mat, c.variables);
  }
  ASSERT_EQ(SaveMatsWithScipy(scipyFiles), "");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const CTempDir& dir = *dirs[i];
    const std::string mat = dir.File("in.mat"), map = dir.File("out.map");
    const SImportRun run = RunImport(mat, map);
    EXPECT_EQ(run.result, IDCANCEL);
    std::vector<std::string> texts, expected = c.messages;
    for (const auto& prompt : run.prompts) texts.push_back(prompt.text);
    for (std::string& text : expected)
      if (const size_t at = text.find("{}"); at != std::string::npos) text.replace(at, 2, mat);
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(FolderFiles(dir.Path()), std::vector<std::string>{"in.mat"});
  }
}

// A damaged MAT file, a target that cannot be made and a disk that fills
// up: the message, no map file and no temporary left, and no OK.
TEST(MatImport, FailuresLeaveNoOutput) {
  CTempDir dir;
  const std::string whole = dir.File("whole.mat"), big = dir.File("big.mat"), cut = dir.File("cut.mat");
  ASSERT_EQ(SaveMatsWithScipy({{whole, TwoChannels()},
                               {big,
                                "{'ch_name': np.array(['a']), 'sizes': np.array([[40000.0]]),"
                                " 'data': np.ones((1, 40000)), 'samplingrate': np.array([[40.0]]),"
                                " 'starttime': np.array([[0.0]])}"}}),
            "");
  std::vector<uint8_t> bytes = ReadFileBytes(whole);
  bytes.resize(bytes.size() - 4000);
  std::ofstream(cut, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

  SImportRun run = RunImport(cut, dir.File("cut.map"));
  EXPECT_EQ(run.result, IDCANCEL);
  ASSERT_FALSE(run.prompts.empty());
  // The message goes on with what the MAT file reader met.
  EXPECT_EQ(run.prompts.back().text.rfind("The file doesn't contain valid data: ", 0), 0u) << run.prompts.back().text;

  const std::string noFolder = whole + "/out.map";  // its folder is a file
  run = RunImport(whole, noFolder);
  EXPECT_EQ(run.result, IDCANCEL);
  ASSERT_EQ(run.prompts.size(), 1u);
  EXPECT_EQ(run.prompts[0].text.rfind("Could not create the map file " + noFolder + ": ", 0), 0u)
      << run.prompts[0].text;
  EXPECT_EQ(FolderFiles(dir.Path()), (std::vector<std::string>{"big.mat", "cut.mat", "whole.mat"}));

  // A FIFO is refused by what it is, before any reader waits for its writer.
  const std::string fifo = dir.File("fifo.mat");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  run = RunImport(fifo, dir.File("fifo.map"));
  ASSERT_EQ(run.prompts.size(), 1u);
  EXPECT_EQ(run.prompts[0].text, "Could not open matlab file.\n" + fifo + ": it is not a regular file.");
  EXPECT_FALSE(fs::exists(dir.File("fifo.map")));
  fs::remove(fifo);

  CScopedTmpfs small(16 * 1024, false);
  if (!small.Mounted()) GTEST_SKIP() << "no small file system to fill: " << small.Problem();
  const std::string full = small.Path() + "/big.map";
  run = RunImport(big, full);
  EXPECT_EQ(run.result, IDCANCEL);
  ASSERT_EQ(run.prompts.size(), 1u);
  EXPECT_EQ(run.prompts[0].text, "Could not write the map file " + full + ": " + GetFileExceptionText(eCauseDiskFull));
  EXPECT_TRUE(FolderFiles(small.Path()).empty());
}

// Cancel while the worker writes: it stops, the dialog ends with Cancel, and
// no map file is left (an earlier file of that name stays as it was).
TEST(MatImport, CancelWhileWritingLeavesNoOutput) {
  CTempDir dir;
  const std::string mat = dir.File("two.mat"), map = dir.File("two.map");
  ASSERT_EQ(SaveMatWithScipy(mat, TwoChannels()), "");
  std::ofstream(map) << "earlier file";

  std::mutex mutex;
  std::condition_variable changed;
  bool reached = false, released = false;
  int blocks = 0;
  CScriptedShell shell;
  CScopedShell scoped(shell);
  CHeadlessEventLoop loop;
  CDlgMatlabFile dialog(loop, mat, map);
  dialog.SetBlockWrittenHook([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (++blocks != 3) return;
    reached = true;
    changed.notify_all();
    changed.wait(lock, [&] { return released; });
  });
  auto release = [&] {
    {
      std::lock_guard<std::mutex> lock(mutex);
      released = true;
    }
    changed.notify_all();
  };
  // A test that stops early must not leave the worker waiting for ever.
  struct SReleaseAtEnd {
    std::function<void()> release;
    ~SReleaseAtEnd() { release(); }
  } releaseAtEnd{release};
  dialog.ShowWindow(SW_SHOW);
  dialog.OnInitDialog();
  {
    std::unique_lock<std::mutex> lock(mutex);
    // Only a guard against a hang, as the waits below.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(10), [&] { return reached; }));
  }
  dialog.ExecuteCommand(IDCANCEL);  // the worker is mid-way: this only asks it to stop
  EXPECT_TRUE(dialog.IsWindow());
  EXPECT_TRUE(dialog.IsAbortSet());
  release();
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  while (dialog.IsWindow() && std::chrono::steady_clock::now() < until) loop.RunFor(20);
  EXPECT_FALSE(dialog.IsWindow());
  EXPECT_EQ(dialog.GetResult(), IDCANCEL);
  EXPECT_EQ(dialog.GetOutcome(), CDlgMatlabFile::EOutcome::eAborted);
  EXPECT_EQ(dialog.GetCancelText(), "Exit");
  EXPECT_EQ(blocks, 3);
  EXPECT_TRUE(shell.prompts.empty());
  EXPECT_EQ(FolderFiles(dir.Path()), (std::vector<std::string>{"two.map", "two.mat"}));
  std::ifstream earlier(map);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), std::istreambuf_iterator<char>()), "earlier file");
}

// A recording exported to MATLAB by the program, put into the import's
// variables by scipy, imports to the same samples.
TEST(MatImport, ExportedRecordingImportsToTheSameSamples) {
  CTempDir dir;
  CScopedProgramHome home;
  const std::string recording = dir.File("rec.map");
  BuildEngineRecording(30).Save(recording);
  const SProgramRun exported =
      RunProgram(SorvaleBinary(), {"=" + recording + "=Matlab=" + dir.Path() + "=10001-10002="}, {}, 60);
  ASSERT_EQ(exported.exitCode, 0) << exported.out << exported.err;
  const std::string reshaped =
      RunOnMat(dir.File("rec.mat"),
               "names = ['CA1', 'CA2']\n"
               "rows = [m[n].astype(np.float64).ravel() for n in names]\n"
               "sio.savemat(sys.argv[1].replace('rec.mat', 'back.mat'), {\n"
               "    'ch_name': np.array(names),\n"
               "    'sizes': np.array([[float(len(r))] for r in rows]),\n"
               "    'data': np.concatenate(rows).reshape(1, -1),\n"
               "    'samplingrate': np.array([[float(m[n + '_KHz'].ravel()[0])] for n in names]),\n"
               "    'starttime': np.array([[float(m[n + '_TimeBegin'].ravel()[0])] for n in names])})\n"
               "print('ok')");
  ASSERT_EQ(reshaped, "ok\n");

  const std::string map = dir.File("back.map");
  const SImportRun run = RunImport(dir.File("back.mat"), map);
  ASSERT_EQ(run.result, IDOK);
  const SCollectedData original = CollectBlocks(recording);
  const SCollectedData imported = CollectBlocks(map);
  for (uint16_t channel : {10001, 10002}) {
    SCOPED_TRACE(channel);
    ASSERT_EQ(original.samples.count(channel), 1u);
    ASSERT_EQ(imported.samples.count(channel), 1u);
    std::vector<int16_t> before, after;
    for (const auto& [stamp, value] : original.samples.at(channel)) before.push_back(value);
    for (const auto& [stamp, value] : imported.samples.at(channel)) after.push_back(value);
    EXPECT_EQ(before.size(), 3000u);
    EXPECT_EQ(after, before);
  }
}

// Arrays that declare gigabytes the file cannot hold, in a field of a
// structure, past the end of the file or compressed, are refused by name
// before they are read: the whole import stays within a quarter gigabyte.
TEST(MatImport, DeclaredGigabytesAreRefusedWithinAQuarterGigabyte) {
  const std::string invalid = "The file doesn't contain valid data: ";
  const std::string nested = ReproFixturePath("matimport-nested-struct-2g.mat");
  const std::string beyond = ReproFixturePath("matimport-declared-beyond-file-2g.mat");
  const std::string packed = ReproFixturePath("matimport-compressed-4g.mat");
  const std::pair<std::string, std::string> cases[] = {
      {nested, invalid + "field \"f\" of variable \"data\" of " + nested +
                   " declares 16384 x 16384 elements, more than the 240 bytes the file holds for it can give"},
      {beyond, invalid + "variable \"data\" of " + beyond +
                   " declares 16384 x 16384 elements, more than the 80 bytes the file holds for it can give"},
      {packed, invalid + "variable \"data\" of " + packed +
                   " declares 268000000 x 1 elements, more than the 285431 bytes the file holds for it can give"},
  };
  // matio and the worker's first thread are loaded before the limit.
  CTempDir warm;
  ASSERT_EQ(SaveMatWithScipy(warm.File("in.mat"), "{'x': np.array([[1.0]])}"), "");
  RunImport(warm.File("in.mat"), warm.File("out.map"));
  for (const auto& entry : cases) {
    // Named, not bound: clang 14 lambdas cannot capture structured bindings.
    const auto& source = entry.first;
    const auto& message = entry.second;
    SCOPED_TRACE(source);
    CTempDir dir;
    const std::string target = dir.File("out.map");
    const int result = RunWithAddressSpaceLimit(256u << 20, [&] {
      const SImportRun run = RunImport(source, target);
      if (run.result != IDCANCEL || fs::exists(target)) return 2;
      if (run.prompts.empty() || run.prompts.back().text != message) {
        std::fprintf(stderr, "%s\n", run.prompts.empty() ? "no prompt" : run.prompts.back().text.c_str());
        return 3;
      }
      return ::testing::Test::HasFailure() ? 4 : 0;
    });
    EXPECT_EQ(result, 0);
  }
}

// Sizes the file cannot fill, more channels than a map file numbers, and
// rates and times no recording has: refused, naming the variable, with no
// map file left.
TEST(MatImport, HostileSizesRatesAndTimesAreRefusedByName) {
  struct Case {
    const char* name;
    std::string source;  // a kept fixture, or a scipy dict written here
    std::string message;
  };
  const std::string invalid = "The file doesn't contain valid data: ";
  const std::string names = ReproFixturePath("matimport-oom-4c31a4cc.mat");
  const std::string starts = ReproFixturePath("matimport-timeout-9769ce25.mat");
  const Case cases[] = {
      {"names declared far beyond the file", names,
       invalid + "variable \"ch_name\" of " + names +
           " declares 4194306 x 5 elements, more than the 72 bytes the file holds for it can give"},
      {"start times declared far beyond the file", starts,
       invalid + "variable \"starttime\" of " + starts +
           " declares 2 x 16777217 elements, more than the 80 bytes the file holds for it can give"},
      {"a rate of 1e-300 kHz", ReproFixturePath("11_rate_tiny.mat"),
       invalid + "<samplingrate> entry 1 is 1e-300; a sampling rate must be at least 0.001 kHz."},
      {"more channels than a map file numbers",
       "{'ch_name': np.array(['c'] * 32768), 'sizes': np.ones((32768, 1)), 'data': np.ones((1, 32768)),"
       " 'samplingrate': np.ones((32768, 1)), 'starttime': np.zeros((32768, 1))}",
       invalid + "<ch_name> has 32768 rows, one per channel; a map file takes at most 32767 channels."},
      {"a start beyond the time stamps",
       "{'ch_name': np.array(['a']), 'sizes': np.array([[1.0]]), 'data': np.array([[1.0]]),"
       " 'samplingrate': np.array([[1.0]]), 'starttime': np.array([[5e6]])}",
       invalid + "channel 1 (<starttime> 5e+06 s, <sizes> 1 at 1 kHz) would end after the last time stamp a map file "
                 "can hold."},
  };
  std::vector<std::unique_ptr<CTempDir>> dirs;
  std::vector<std::pair<std::string, std::string>> scipyFiles;
  for (const Case& c : cases) {
    dirs.push_back(std::make_unique<CTempDir>());
    if (c.source.front() == '{') scipyFiles.emplace_back(dirs.back()->File("in.mat"), c.source);
  }
  ASSERT_EQ(SaveMatsWithScipy(scipyFiles), "");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string source = c.source.front() == '{' ? dirs[i]->File("in.mat") : c.source;
    const SImportRun run = RunImport(source, dirs[i]->File("out.map"));
    EXPECT_EQ(run.result, IDCANCEL);
    ASSERT_FALSE(run.prompts.empty());
    EXPECT_EQ(run.prompts.back().text, c.message);
    EXPECT_FALSE(fs::exists(dirs[i]->File("out.map")));
  }

  // A variable whose name was emptied is named by its place.
  CTempDir dir;
  const std::string nameless = dir.File("nameless.mat");
  const SProgramRun made = RunProgram("/usr/bin/python3", {"-c", R"(
import sys, numpy as np, scipy.io as sio
sio.savemat(sys.argv[1], {'ch_name': np.array(['a']), 'x': np.array([[1.0]])})
b = bytearray(open(sys.argv[1], 'rb').read())
i = b.find(bytes([1, 0, 1, 0, ord('x')]))
b[i + 2] = 0
b[i + 4] = 0
open(sys.argv[1], 'wb').write(b)
)",
                                                           nameless});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const SImportRun run = RunImport(nameless, dir.File("out.map"));
  ASSERT_EQ(run.prompts.size(), 1u);
  EXPECT_EQ(run.prompts[0].text,
            "Unknown array <variable 2, which has no name>\nThe matrixes does not contains the same channels number");
}

namespace {

// The environment a started program gets, changed while this lives (the
// import's reader is started with the test's own).
class CScopedEnvironment {
 public:
  explicit CScopedEnvironment(std::map<std::string, std::string> values) : m_values(std::move(values)) {
    for (const auto& [name, value] : m_values) setenv(name.c_str(), value.c_str(), 1);
  }
  ~CScopedEnvironment() {
    for (const auto& entry : m_values) unsetenv(entry.first.c_str());
  }

 private:
  std::map<std::string, std::string> m_values;
};

std::vector<std::string> Texts(const SImportRun& run) {
  std::vector<std::string> texts;
  for (const auto& prompt : run.prompts) texts.push_back(prompt.text);
  return texts;
}

// The two channels as a MAT 7.3 file (HDF5, written by matio): with extras,
// "data" is complex (its real part the samples, its imaginary parts 0 but
// sample 1201's, imaginaryPart) and a structure "s" stands
// beside the five variables; scalars doubles v0000, v0001, ... stand after
// them.
void WriteTwoChannels73(const std::string& mat, matio_compression compression, bool extras, int scalars = 0,
                        double imaginaryPart = 0.0) {
  std::string why;
  ASSERT_NE(matlayer::LoadMatio(why), nullptr) << why;
  const matlayer::SMatio& m = matlayer::Matio();
  mat_t* file = m.CreateVer(mat.c_str(), nullptr, MAT_FT_MAT73);
  ASSERT_NE(file, nullptr);
  // "Left " and "Right", a row each, column by column.
  uint16_t names[10];
  const char* rows[2] = {"Left ", "Right"};
  for (int c = 0; c < 5; ++c)
    for (int r = 0; r < 2; ++r) names[c * 2 + r] = static_cast<uint16_t>(rows[r][c]);
  std::vector<double> real(1500), imaginary(1500, 0.0);
  imaginary[1200] = imaginaryPart;
  for (uint32_t i = 0; i < 1000; ++i) real[i] = Sample0(i);
  for (uint32_t i = 0; i < 500; ++i) real[1000 + i] = Expected1(i);
  mat_complex_split_t complex{real.data(), imaginary.data()};
  double sizes[2] = {1000, 500}, rates[2] = {1.0, 0.5}, starts[2] = {0.0, 1.0}, one = 1;
  size_t nameDims[2] = {2, 5}, column[2] = {2, 1}, row[2] = {1, 1500}, scalar[2] = {1, 1};
  std::vector<matvar_t*> variables = {
      m.VarCreate("ch_name", MAT_C_CHAR, MAT_T_UINT16, 2, nameDims, names, 0),
      m.VarCreate("sizes", MAT_C_DOUBLE, MAT_T_DOUBLE, 2, column, sizes, 0),
      extras ? m.VarCreate("data", MAT_C_DOUBLE, MAT_T_DOUBLE, 2, row, &complex, MAT_F_COMPLEX)
             : m.VarCreate("data", MAT_C_DOUBLE, MAT_T_DOUBLE, 2, row, real.data(), 0),
      m.VarCreate("samplingrate", MAT_C_DOUBLE, MAT_T_DOUBLE, 2, column, rates, 0),
      m.VarCreate("starttime", MAT_C_DOUBLE, MAT_T_DOUBLE, 2, column, starts, 0),
  };
  if (extras) {
    const char* fields[] = {"f"};
    matvar_t* structure = m.VarCreateStruct("s", 2, scalar, fields, 1);
    m.VarSetStructFieldByIndex(structure, 0, 0, m.VarCreate(nullptr, MAT_C_DOUBLE, MAT_T_DOUBLE, 2, scalar, &one, 0));
    variables.push_back(structure);
  }
  for (int i = 0; i < scalars; ++i) {
    const std::string name = FormatText("v%04d", i);
    variables.push_back(m.VarCreate(name.c_str(), MAT_C_DOUBLE, MAT_T_DOUBLE, 2, scalar, &one, 0));
  }
  for (matvar_t* variable : variables) {
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(m.VarWrite(file, variable, compression), 0);
    m.VarFree(variable);
  }
  m.Close(file);
}

// The rows and the map file of an import of the two channels.
void ExpectTwoChannels(const SImportRun& run, const std::string& map) {
  ASSERT_EQ(run.rows.size(), 2u);
  EXPECT_EQ(run.rows[0], (CDlgMatlabFile::SRow{"Left ", "1.000000", "0.000000", "1.000000"}));
  EXPECT_EQ(run.rows[1], (CDlgMatlabFile::SRow{"Right", "0.500000", "1.000000", "2.000000"}));
  const SCollectedData read = CollectBlocks(map);
  ASSERT_EQ(read.samples.count(10001), 1u);
  ASSERT_EQ(read.samples.count(10002), 1u);
  ASSERT_EQ(read.samples.at(10001).size(), 1000u);
  ASSERT_EQ(read.samples.at(10002).size(), 500u);
  for (uint32_t i = 0; i < 1000; ++i) EXPECT_EQ(read.samples.at(10001).at(i), Expected0(i)) << i;
  for (uint32_t i = 0; i < 500; ++i) EXPECT_EQ(read.samples.at(10002).at(500 + i), Expected1(i)) << i;
}

// What a map file holds of each continuous channel, read record by record
// (its samples are too many to keep): how many, the stamps of the first and
// the last, and the samples that are not 0 by their stamps.
struct SChannelSummary {
  uint64_t samples = 0;
  uint32_t first = UINT32_MAX, last = 0;
  std::vector<std::pair<uint32_t, int16_t>> marked;
  bool operator==(const SChannelSummary&) const = default;
};
std::map<int16_t, SChannelSummary> SummarizeChannels(const std::string& map) {
  std::map<int16_t, SChannelSummary> channels;
  CMapRecordWalk walk;
  if (!walk.Open(map, {}) || !walk.ReadDefinitions()) return channels;
  // A continuous item: its samples, then the stamp of the first.
  const auto take = [&](const maprec::SBoardItem& item) {
    if (item.kind != maprec::EBoardItemKind::eChannel || item.words.count < 3) return;
    SChannelSummary& channel = channels[item.code];
    const uint32_t n = item.words.count - 2, stamp = item.words.U32(n);
    channel.samples += n;
    channel.first = std::min(channel.first, stamp);
    channel.last = std::max(channel.last, stamp + n - 1);
    for (uint32_t i = 0; i < n; ++i)
      if (item.words.I16(i) != 0) channel.marked.emplace_back(stamp + i, item.words.I16(i));
  };
  SRecordView record;
  while (walk.NextData(record)) {
    maprec::SBoardItem item;
    if (record.Type() == '7') walk.ForEachBoardItem(record, take);
    if (record.Type() == '5' && walk.ChannelRecordItem(record, item)) take(item);
  }
  return channels;
}

}  // namespace

// Sound recordings of quiet samples, which compress a thousand to one: the
// reader's processor time follows the samples the file declares, not its
// size, so ten minutes of four channels at 40 kHz (MAT 5) and five minutes
// (MAT 7.3) import whole while every core is busy with other work.
TEST(MatImport, QuietSoundFilesImportWholeOnABusyMachine) {
  const struct {
    const char* what;
    bool mat73;
    uint32_t seconds;
  } cases[] = {{"ten minutes, MAT 5", false, 600}, {"five minutes, MAT 7.3", true, 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CTempDir dir;
    const std::string mat = dir.File("sound.mat"), map = dir.File("sound.map");
    const SQuietSound sound{4, c.seconds * 40000, 40.0};
    ASSERT_EQ(c.mat73 ? WriteQuietSoundMat73(mat, sound) : WriteQuietSoundMat5(mat, sound), "");
    // Small: a reader bound by the file's size would be refused.
    ASSERT_LT(fs::file_size(mat), 2u << 20);
    SImportRun run;
    {
      const CBusyMachine busy;
      run = RunImport(mat, map);
    }
    ASSERT_EQ(run.result, IDOK) << (run.prompts.empty() ? "" : run.prompts.back().text);
    EXPECT_EQ(Texts(run), std::vector<std::string>{});
    const std::string end = FormatText("%f", double(c.seconds));
    std::vector<CDlgMatlabFile::SRow> rows;
    SChannelSummary expected{sound.samples, 0, sound.samples - 1, {}};
    for (uint32_t second = 0; second < c.seconds; ++second) expected.marked.emplace_back(second * 40000, 1);
    std::map<int16_t, SChannelSummary> channels;
    for (int16_t j = 0; j < 4; ++j) {
      rows.push_back({"c" + std::to_string(j + 1), "40.000000", "0.000000", end});
      channels[static_cast<int16_t>(10001 + j)] = expected;
    }
    EXPECT_EQ(run.rows, rows);
    EXPECT_TRUE(SummarizeChannels(map) == channels);
  }
}

// A MAT 7.3 file (HDF5, written by matio, compressed or not) imports its
// channels as a MAT 5 file does; a structure beside them is named and
// passed over, and a complex "data" whose imaginary parts are all 0 gives
// its real part.
TEST(MatImport, Mat73FilesImportTheirChannels) {
  CTempDir dir;
  for (const matio_compression compression : {MAT_COMPRESSION_NONE, MAT_COMPRESSION_ZLIB}) {
    SCOPED_TRACE(compression);
    const std::string mat = dir.File("v73.mat"), map = dir.File("v73.map");
    WriteTwoChannels73(mat, compression, true);

    const SImportRun run = RunImport(mat, map);
    ASSERT_EQ(run.result, IDOK);
    EXPECT_EQ(Texts(run), std::vector<std::string>{"Unknown array <s>"});
    ExpectTwoChannels(run, map);
  }
}

// Samples a map file cannot hold as they are, in every version of the MAT
// file: beyond 16 bits, or complex with an imaginary part that is not 0.
// Refused naming the first, with its value; nothing is written.
TEST(MatImport, SamplesTheMapFileCannotHoldAreRefusedByName) {
  const std::string invalid = "The file doesn't contain valid data: <data> sample ";
  CTempDir dir;
  const std::string channels =
      "'ch_name': np.array(['a', 'b']), 'sizes': np.array([[2.0], [2.0]]),"
      " 'samplingrate': np.array([[1.0], [1.0]]), 'starttime': np.array([[0.0], [0.0]])";
  const std::string above = dir.File("above.mat"), below4 = dir.File("below4.mat"), complex5 = dir.File("c5.mat"),
                    complex4 = dir.File("c4.mat"), complex73 = dir.File("c73.mat");
  ASSERT_EQ(SaveMatsWithScipy({
                {above, "{" + channels + ", 'data': np.array([[1.0, 32767.5, 32768.0, 5.0]])}"},
                {below4, "{" + channels + ", 'data': np.array([[1.0, -32768.5, 3.0, -32769.0]])}, format='4'"},
                {complex5, "{" + channels + ", 'data': np.array([[1.0, 2.0, 3.0 - 0.5j, 4.0]])}"},
                {complex4, "{" + channels + ", 'data': np.array([[1.0, 2.0j, 3.0, 4.0]])}, format='4'"},
            }),
            "");
  WriteTwoChannels73(complex73, MAT_COMPRESSION_ZLIB, true, 0, -2.0);
  const std::pair<std::string, std::string> cases[] = {
      {above, "3 (channel 2, sample 1) is 32768; every sample must lie from -32768 to 32767."},
      {below4, "4 (channel 2, sample 2) is -32769; every sample must lie from -32768 to 32767."},
      {complex5, "3 (channel 2, sample 1) is 3-0.5i; every sample must be a real number."},
      {complex4, "2 (channel 1, sample 2) is 0+2i; every sample must be a real number."},
      {complex73, "1201 (channel 2, sample 201) is -100-2i; every sample must be a real number."},
      // 0, 2000, ... 198000 in the first channel; 1i added to every sample.
      {ReproFixturePath("matimport-data-beyond-16-bits.mat"),
       "18 (channel 1, sample 18) is 34000; every sample must lie from -32768 to 32767."},
      {ReproFixturePath("matimport-data-complex.mat"),
       "1 (channel 1, sample 1) is 0+1i; every sample must be a real number."},
  };
  for (const auto& [mat, message] : cases) {
    SCOPED_TRACE(mat);
    const std::string map = dir.File("out.map");
    const SImportRun run = RunImport(mat, map);
    EXPECT_EQ(run.result, IDCANCEL);
    std::vector<std::string> texts;
    for (const auto& prompt : run.prompts) texts.push_back(prompt.text);
    const std::string expected = invalid + message;
    EXPECT_EQ(texts, std::vector<std::string>{mat == complex73 ? "Unknown array <s>\n" + expected : expected});
    EXPECT_FALSE(fs::exists(map));
  }
}

// A logical "data" is no double in any version of the MAT file: as MATLAB
// writes it (uint8 marked logical), a double marked logical, and a MAT 7.3
// one. Refused by name before anything is read; nothing is written.
TEST(MatImport, LogicalDataIsRefusedByName) {
  CTempDir dir;
  const std::string flagged = dir.File("flagged.mat"), v73 = dir.File("logical73.mat");
  ASSERT_EQ(SaveMatWithScipy(flagged,
                             "{'ch_name': np.array(['a']), 'sizes': np.array([[2.0]]), 'data': np.array([[1.0, 0.0]]),"
                             " 'samplingrate': np.array([[1.0]]), 'starttime': np.array([[0.0]])}"),
            "");
  // The array flags of "data" (the 32-bit word after the tag of 8 bytes
  // before its dimensions) get the logical bit, 0x0200.
  std::vector<uint8_t> bytes = ReadFileBytes(flagged);
  const std::string text(bytes.begin(), bytes.end());
  const size_t name = text.find(std::string("\x01\x00\x04\x00", 4) + "data");
  ASSERT_NE(name, std::string::npos);
  const size_t flags = text.rfind(std::string("\x06\x00\x00\x00\x08\x00\x00\x00", 8), name);
  ASSERT_NE(flags, std::string::npos);
  ASSERT_EQ(bytes[flags + 8], 6);  // double
  bytes[flags + 9] |= 0x02;
  WriteFileBytes(flagged, bytes);

  std::string why;
  ASSERT_NE(matlayer::LoadMatio(why), nullptr) << why;
  const matlayer::SMatio& m = matlayer::Matio();
  mat_t* file = m.CreateVer(v73.c_str(), nullptr, MAT_FT_MAT73);
  ASSERT_NE(file, nullptr);
  uint16_t letter = 'a';
  uint8_t logical[2] = {1, 0};
  double two = 2, one = 1, zero = 0;
  size_t scalar[2] = {1, 1}, row[2] = {1, 2};
  for (matvar_t* variable : {m.VarCreate("ch_name", MAT_C_CHAR, MAT_T_UINT16, 2, scalar, &letter, 0),
                             m.VarCreate("sizes", MAT_C_DOUBLE, MAT_T_DOUBLE, 2, scalar, &two, 0),
                             m.VarCreate("data", MAT_C_UINT8, MAT_T_UINT8, 2, row, logical, MAT_F_LOGICAL),
                             m.VarCreate("samplingrate", MAT_C_DOUBLE, MAT_T_DOUBLE, 2, scalar, &one, 0),
                             m.VarCreate("starttime", MAT_C_DOUBLE, MAT_T_DOUBLE, 2, scalar, &zero, 0)}) {
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(m.VarWrite(file, variable, MAT_COMPRESSION_NONE), 0);
    m.VarFree(variable);
  }
  m.Close(file);

  for (const std::string& mat : {flagged, v73}) {
    SCOPED_TRACE(mat);
    const std::string map = dir.File("out.map");
    const SImportRun run = RunImport(mat, map);
    EXPECT_EQ(run.result, IDCANCEL);
    EXPECT_EQ(Texts(run), std::vector<std::string>{"The file doesn't contain valid data: variable \"data\" of " + mat +
                                                   " is of class logical; it must be of class double."});
    EXPECT_FALSE(fs::exists(map));
  }
}

// A MAT 5 file written on a big-endian machine (its header marked "MI",
// every tag and number stored most significant byte first) imports as its
// little-endian twin, compressed or not; so does the file of one channel of
// 400 samples kept from a report, to the samples scipy reads from it.
TEST(MatImport, BigEndianMat5FilesImport) {
  CTempDir dir;
  const std::string plain = dir.File("plain.mat"), packed = dir.File("packed.mat");
  ASSERT_EQ(SaveMatsWithScipy({{plain, TwoChannels()}, {packed, TwoChannels() + ", do_compression=True"}}), "");
  for (const std::string& mat : {plain, packed}) {
    SCOPED_TRACE(mat);
    const std::string big = mat + ".big.mat", map = dir.File("big.map");
    ASSERT_EQ(SaveBigEndianMat5(mat, big), "");
    const SImportRun run = RunImport(big, map);
    EXPECT_EQ(Texts(run), std::vector<std::string>{});
    ASSERT_EQ(run.result, IDOK);
    ExpectTwoChannels(run, map);
    fs::remove(map);
  }

  const std::string kept = ReproFixturePath("matimport-m5-big-endian.mat"), map = dir.File("kept.map");
  const std::string scipy = RunOnMat(kept, "print(' '.join('%d' % v for v in m['data'].ravel()))");
  const SImportRun run = RunImport(kept, map);
  EXPECT_EQ(Texts(run), std::vector<std::string>{});
  ASSERT_EQ(run.result, IDOK);
  const SCollectedData read = CollectBlocks(map);
  ASSERT_EQ(read.samples.count(10001), 1u);
  std::string imported;
  for (const auto& [at, sample] : read.samples.at(10001))
    imported += (imported.empty() ? "" : " ") + std::to_string(sample);
  EXPECT_EQ(imported + "\n", scipy);
}

// A MAT 7.3 file whose numbers are stored big-endian (HDF5 keeps each
// dataset's byte order) imports as its little-endian twin.
TEST(MatImport, BigEndianMat73DataImport) {
  using EKind = SMat73Edit::EKind;
  CTempDir dir;
  const std::string mat = dir.File("big73.mat"), map = dir.File("big73.map");
  WriteTwoChannels73(mat, MAT_COMPRESSION_NONE, false);
  ASSERT_EQ(EditMat73(mat, {{EKind::eBigEndian, "sizes", "", ""},
                            {EKind::eBigEndian, "data", "", ""},
                            {EKind::eBigEndian, "samplingrate", "", ""},
                            {EKind::eBigEndian, "starttime", "", ""}}),
            "");
  const SImportRun run = RunImport(mat, map);
  EXPECT_EQ(Texts(run), std::vector<std::string>{});
  ASSERT_EQ(run.result, IDOK);
  ExpectTwoChannels(run, map);
}

// A variable the import passes over never blocks it, whatever its name: one
// named by 64 KB in a MAT 7.3 file is named in the message, cut to MATLAB's
// longest name.
TEST(MatImport, APassedOverVariableOfAnyNameLengthImports) {
  CTempDir dir;
  const std::string mat = ReproFixturePath("matimport-h73-passed-over-64k-name.mat"), map = dir.File("long.map");
  const SImportRun run = RunImport(mat, map);
  ASSERT_EQ(run.result, IDOK) << ::testing::PrintToString(Texts(run));
  const std::vector<std::string> texts = Texts(run);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Unknown array <" + std::string(63, 'x') + "...>");
  const SCollectedData read = CollectBlocks(map);
  EXPECT_EQ(read.samples.size(), 1u);
}

// Valid files of many variables beside the channels import, the others
// named in one message: 2,000 in a MAT 7.3 file of HDF5's latest format
// (their links in dense storage) and 100,000 in a MAT 5 file (7 MB).
TEST(MatImport, FilesOfManyVariablesImport) {
  CTempDir dir;
  const std::string v73 = dir.File("many73.mat"), v5 = dir.File("many5.mat");
  WriteTwoChannels73(v73, MAT_COMPRESSION_NONE, false, 2000);
  ASSERT_EQ(RewriteMat73Latest(v73), "");
  ASSERT_EQ(
      SaveMatWithScipy(v5, "{**{'v%05d' % i: np.array([[1.0]]) for i in range(100000)}, **" + TwoChannels() + "}"), "");
  const std::pair<std::string, std::string> cases[] = {
      {v73, "2000 unknown arrays: <v0000>, <v0001>, <v0002>, <v0003>, <v0004> and 1995 more."},
      {v5, "100000 unknown arrays: <v00000>, <v00001>, <v00002>, <v00003>, <v00004> and 99995 more."},
  };
  for (const auto& [mat, message] : cases) {
    SCOPED_TRACE(mat);
    const std::string map = dir.File("many.map");
    const SImportRun run = RunImport(mat, map);
    EXPECT_EQ(Texts(run), std::vector<std::string>{message});
    ASSERT_EQ(run.result, IDOK);
    const SCollectedData read = CollectBlocks(map);
    ASSERT_EQ(read.samples.count(10002), 1u);
    ASSERT_EQ(read.samples.at(10002).size(), 500u);
    for (uint32_t i = 0; i < 500; ++i) EXPECT_EQ(read.samples.at(10002).at(500 + i), Expected1(i)) << i;
    fs::remove(map);
  }
}

// A MAT 7.3 variable that leads out of the file (to another file by a link,
// or to what is none of the five variables by a soft link), or one of the
// five whose data lie in another file (external storage, a virtual
// dataset), ends the import before anything is read, naming the variable.
// A soft link to one of the five is read as that one, and the storage of a
// variable passed over does not matter: it is never read.
TEST(MatImport, Mat73VariablesLeadingOutOfTheFileAreRefused) {
  using EKind = SMat73Edit::EKind;
  const std::string invalid = "The file doesn't contain valid data: ";
  CTempDir dir;
  // The other file holds the same variables: what a link reaches there reads.
  const std::string other = dir.File("other.mat");
  WriteTwoChannels73(other, MAT_COMPRESSION_NONE, false);
  struct Case {
    const char* name;
    std::vector<SMat73Edit> edits;
    std::string message;  // after the file's path and its variable's name
    bool written;
  };
  const Case cases[] = {
      {"external link",
       {{EKind::eExternalLink, "data", "/data", other}},
       " is a link to \"/data\" in the file " + other,
       false},
      {"external link beside the five",
       {{EKind::eExternalLink, "other", "/data", other}},
       " is a link to \"/data\" in the file " + other,
       false},
      {"virtual dataset",
       {{EKind::eVirtual, "data", "/data", other}},
       " takes its data from other datasets (it is a virtual dataset)",
       false},
      {"external storage", {{EKind::eExternalData, "data", "", other}}, " keeps its data in the file " + other, false},
      {"virtual dataset beside the five",
       {{EKind::eSoftLink, "extra", "/data", ""}, {EKind::eVirtual, "extra", "/data", other}},
       "",
       true},
      {"external storage beside the five",
       {{EKind::eSoftLink, "extra", "/data", ""}, {EKind::eExternalData, "extra", "", other}},
       "",
       true},
      {"soft link out of the five",
       {{EKind::eMove, "data", "stash", ""}, {EKind::eSoftLink, "data", "/stash", ""}},
       " is a link to \"/stash\", which is none of the variables ch_name, sizes, data, samplingrate and starttime",
       false},
      {"soft link to nothing",
       {{EKind::eSoftLink, "extra", "/gone", ""}},
       " is a link to \"/gone\", which is none of the variables ch_name, sizes, data, samplingrate and starttime",
       false},
      {"soft link to one of the five", {{EKind::eSoftLink, "extra", "/data", ""}}, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string mat = dir.File("edited.mat"), map = dir.File("edited.map");
    WriteTwoChannels73(mat, MAT_COMPRESSION_NONE, false);
    ASSERT_EQ(EditMat73(mat, c.edits), "");
    const SImportRun run = RunImport(mat, map);
    const std::string variable = c.edits.back().link;
    if (!c.written) {
      EXPECT_EQ(Texts(run), std::vector<std::string>{invalid + "variable \"" + variable + "\" of " + mat + c.message});
      EXPECT_EQ(run.result, IDCANCEL);
      EXPECT_FALSE(fs::exists(map));
      continue;
    }
    EXPECT_EQ(Texts(run), std::vector<std::string>{"Unknown array <extra>"});
    ASSERT_EQ(run.result, IDOK);
    const SCollectedData read = CollectBlocks(map);
    ASSERT_EQ(read.samples.count(10002), 1u);
    EXPECT_EQ(read.samples.at(10002).size(), 500u);
    fs::remove(map);
  }

  // Its "data" declared stored in /etc/passwd.
  const std::string passwd = ReproFixturePath("h73_external_storage_passwd.mat");
  const SImportRun run = RunImport(passwd, dir.File("passwd.map"));
  EXPECT_EQ(Texts(run), std::vector<std::string>{invalid + "variable \"data\" of " + passwd +
                                                 " keeps its data in the file /etc/passwd"});
  EXPECT_FALSE(fs::exists(dir.File("passwd.map")));
}

// MAT files that end, hang or swell the libraries that read them: only the
// import's five variables are read (a damaged structure beside them is named
// and passed over unread), what cannot be read ends in one message naming
// the file, within a quarter gigabyte, and HDF5 prints nothing, whether the
// reader process reads them or this one (where the names of variables kept
// in a heap of 1 TB are refused before HDF5 would take that memory).
TEST(MatImport, HostileFilesEndInOneMessageWithinAQuarterGigabyte) {
  const std::string invalid = "The file doesn't contain valid data: ";
  struct Case {
    const char* file;
    std::vector<std::string> messages;  // the last one ends the import, unless it was written
    bool written;
  };
  const auto path = [](const char* file) { return ReproFixturePath(file); };
  const Case cases[] = {
      // Beside the five variables, a structure whose field names HDF5 would
      // read from a damaged heap index (a crash), or as a text of 2^31 - 1
      // characters.
      {"h73_vlenidx.mat", {"Unknown array <Info>"}, true},
      {"h73_vlenlen.mat", {"Unknown array <Info>"}, true},
      // A cell whose references lead HDF5 round for ever, and a damaged
      // dataset, none of them the five variables: named and passed over
      // unopened.
      {"matfuzz-h5hg-hang.mat",
       {"4 unknown arrays: <Info>, <Matrix>, <Parts>, <Text>.\nThe file doesn't contain valid data."},
       false},
      // 15,000 variables beside the channels: said once, not in a box each.
      {"m5_15k_vars.mat", {"15000 unknown arrays: <v0>, <v1>, <v2>, <v3>, <v4> and 14995 more."}, true},
      // The names of the variables claim a heap of 1 TB.
      {"matimport-h5c-1tb.mat",
       {invalid + "Variable 1 of " + path("matimport-h5c-1tb.mat") + " cannot be read: its name cannot be read"},
       false},
      // A variable named in the code page's bytes A9 9A 87 8B, whose size is
      // no multiple of 8, and right after it (where the reader takes it) a
      // structure of 1 x 1920229709 elements of 2 fields, or of 1 x
      // 35389441 elements of 539 fields, whose places alone take 30 and
      // 152 GB.
      {"matfuzz-mat5-30gb.mat",
       {"2 unknown arrays: <Matrix>, <\u00A9\u0161\u2021\u2039>.\n" + invalid + "variable \"Info\" of " +
        path("matfuzz-mat5-30gb.mat") + " is damaged: its name is missing or of no known type"},
       false},
      {"matfuzz-mat5-152gb.mat",
       {"2 unknown arrays: <Matrix>, <\u00A9\u0161\u2021\u2039>.\n" + invalid + "variable \"Info\" of " +
        path("matfuzz-mat5-152gb.mat") + " is damaged: its field names are cut short"},
       false},
      // "ch_name" of class double (its characters were read through a null
      // pointer), and "data" whose values are of the undefined type 99 (read
      // as 0, 0, -1, 0 where the file holds 1, 2, 3, 4).
      {"matimport-chname-double-segv.mat",
       {invalid + "variable \"ch_name\" of " + path("matimport-chname-double-segv.mat") +
        " is of class double; it must be of class char."},
       false},
      {"matimport-data-unknown-type-imported.mat",
       {invalid + "variable \"data\" of " + path("matimport-data-unknown-type-imported.mat") +
        " is damaged: its values are of no known type (99)"},
       false},
      // A compressed variable claiming 1 byte, which the MAT library inflates
      // on past into a variable of 805 MB.
      {"mat_fuzz-oom-mat5-compressed-1byte.mat",
       {invalid + "the variable at byte 128 of " + path("mat_fuzz-oom-mat5-compressed-1byte.mat") +
        " is damaged: its compressed data hold no array"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    CTempDir dir;
    const std::string target = dir.File("out.map");
    // Read as the program reads it (in the reader process), and in this
    // process, as the fuzz target reads it: no fault of the libraries either.
    for (const bool inProcess : {false, true}) {
      SCOPED_TRACE(inProcess ? "in this process" : "in the reader process");
      long peakKiB = 0;
      const int result = RunMeasuringDescendants(
          [&] {
            ::testing::internal::CaptureStderr();
            const SImportRun run = RunImport(path(c.file), target, [&](CDlgMatlabFile& dialog) {
              if (inProcess) dialog.SetSourceMaker(MakeThreadImportSource);
            });
            const std::string printed = ::testing::internal::GetCapturedStderr();
            if (!printed.empty()) std::fprintf(stderr, "printed: %s\n", printed.c_str());
            if (Texts(run) != c.messages)
              for (const std::string& text : Texts(run)) std::fprintf(stderr, "message: %s\n", text.c_str());
            const bool ok = printed.empty() && Texts(run) == c.messages &&
                            run.result == static_cast<int>(c.written ? IDOK : IDCANCEL) &&
                            fs::exists(target) == c.written &&
                            FolderFiles(dir.Path()) ==
                                (c.written ? std::vector<std::string>{"out.map"} : std::vector<std::string>{});
            return ok && !::testing::Test::HasFailure() ? 0 : 1;
          },
          peakKiB);
      EXPECT_EQ(result, 0);
#ifndef SORVALE_ADDRESS_SANITIZER
      EXPECT_LT(peakKiB, 256 * 1024) << "peak resident memory of the reader";
#endif
      fs::remove(target);
    }
  }

  // What the two files hold beside the structure (read with HDF5's own
  // tools): "Left", 100 samples at 1 kHz from 0.5 s, (37 i mod 200) - 100.
  CTempDir dir;
  const std::string map = dir.File("left.map");
  const SImportRun run = RunImport(path("h73_vlenidx.mat"), map);
  ASSERT_EQ(run.result, IDOK);
  ASSERT_EQ(run.rows.size(), 1u);
  EXPECT_EQ(run.rows[0], (CDlgMatlabFile::SRow{"Left", "1.000000", "0.500000", "0.600000"}));
  const SCollectedData data = CollectBlocks(map);
  ASSERT_EQ(data.samples.count(10001), 1u);
  const auto& samples = data.samples.at(10001);
  ASSERT_EQ(samples.size(), 100u);
  for (uint32_t i = 0; i < 100; ++i) EXPECT_EQ(samples.at(500 + i), int16_t(int(37 * i % 200) - 100)) << i;
}

// The reader crashing, spinning, sleeping or taking memory without end (as a
// library's fault would make it): one message naming the file, no map file,
// and the reader's memory bounded.
TEST(MatImport, AReaderThatCrashesHangsOrSwellsEndsInOneMessage) {
  CTempDir dir;
  const std::string mat = dir.File("two.mat");
  ASSERT_EQ(SaveMatWithScipy(mat, TwoChannels()), "");
  const std::string reading = "The MAT file could not be read: reading " + mat + " ";
  struct Case {
    const char* fault;
    std::vector<std::string> messages;  // any of them
  };
  // A reader that spins uses the processor, and is never taken for stuck
  // however slowly a busy machine lets it go; one that sleeps is stuck.
  const std::string overTime = reading + "took more processor time than it may.";
  const Case cases[] = {
#ifdef SORVALE_ADDRESS_SANITIZER
      // AddressSanitizer catches the reader's crash and ends it with status 1.
      {"crash", {reading + "ended with status 1."}},
#else
      {"crash", {reading + "crashed (Segmentation fault)."}},
#endif
      {"spin", {overTime}},
      {"sleep", {reading + "made no progress for 2 s."}},
      // Its pages are slow to come on a busy machine, but they come.
      {"memory", {reading + "crashed (Segmentation fault).", overTime}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
#ifdef SORVALE_ADDRESS_SANITIZER
    // Only the address space of other builds can be bounded.
    if (std::string(c.fault) == "memory") continue;
#endif
    const std::string map = dir.File(std::string(c.fault) + ".map");
    long peakKiB = 0;
    const int result = RunMeasuringDescendants(
        [&] {
          CScopedEnvironment faulty({{"LD_PRELOAD", ReadFailureLibrary()},
                                     {"SORVALE_FAULT_ON_OPEN_OF", "/two.mat"},
                                     {"SORVALE_FAULT", c.fault}});
          // Short limits, the processor's scaled for the build.
          const SImportRun run = RunImport(mat, map, [](CDlgMatlabFile& dialog) {
            dialog.SetSourceMaker([] { return MakeHelperImportSource(ReaderLimits(2, 2)); });
          });
          const std::vector<std::string> texts = Texts(run);
          for (const std::string& text : texts) std::fprintf(stderr, "message: %s\n", text.c_str());
          const bool ok = texts.size() == 1 &&
                          std::find(c.messages.begin(), c.messages.end(), texts[0]) != c.messages.end() &&
                          run.result == IDCANCEL && !fs::exists(map);
          return ok ? 0 : 1;
        },
        peakKiB);
    EXPECT_EQ(result, 0);
#ifndef SORVALE_ADDRESS_SANITIZER
    EXPECT_LT(peakKiB, 256 * 1024) << "peak resident memory of the reader";
#endif
  }
  EXPECT_EQ(FolderFiles(dir.Path()), std::vector<std::string>{"two.mat"});
}

// MAT 7.3 files that make the HDF5 library itself fail while the variables
// are listed or opened: a dense link index whose listing frees what was never
// allocated, a symbol table whose node is read through a null pointer (both
// crashes under AddressSanitizer; the plain allocator may let the first
// pass, and the listing fails), an object header whose failed load leaks,
// and one whose declared size HDF5 asks memory for (a quarter petabyte).
// The reader process holds each, and the import ends in one message naming
// the file, with no map file.
TEST(MatImport, AFaultOfTheHdf5LibraryEndsOnlyTheReader) {
  for (const char* name : {"mat_import_fuzz-hdf5-segv-linknames.mat", "mat_import_fuzz-hdf5-segv-stab-count.mat",
                           "mat_import_fuzz-hdf5-leak-object-open.mat", "mat_import_fuzz-hdf5-object-header-alloc.mat"}) {
    SCOPED_TRACE(name);
    CTempDir dir;
    const std::string mat = ReproFixturePath(name);
    const SImportRun run = RunImport(mat, dir.File("out.map"));
    const std::vector<std::string> texts = Texts(run);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(mat), std::string::npos) << texts[0];
    EXPECT_EQ(run.result, IDCANCEL);
    EXPECT_EQ(FolderFiles(dir.Path()), std::vector<std::string>{});
  }
}

// A reader that stops working is ended once it has gone its time without
// work from when it was last seen working, not a whole time after it was
// first looked at: here one that works 0.1 s and then waits for ever, given
// 4 s, ends 4 s and a look after it stopped (a look every whole 4 s would end
// it 8 s after its start); the bound leaves room for a loaded machine.
TEST(MatImport, AStuckReaderIsEndedItsTimeAfterItLastWorked) {
  struct SClock {
    std::mutex mutex;
    std::chrono::steady_clock::time_point started, finished;
  };
  class CStoppingSource : public IMatImportSource {
   public:
    explicit CStoppingSource(std::shared_ptr<SClock> clock) : m_clock(std::move(clock)) {}
    ~CStoppingSource() override { Finish(true); }
    bool Start(const std::string&, std::string& why) override {
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_ends) != 0) {
        why = "no socket";
        return false;
      }
      std::lock_guard<std::mutex> lock(m_clock->mutex);
      m_clock->started = m_asked = std::chrono::steady_clock::now();
      return true;
    }
    int Channel() const override { return m_ends[0]; }
    std::chrono::milliseconds ReadingTime() const override { return std::chrono::seconds(4); }
    // It worked from its start for 0.1 s.
    bool Working() override {
      std::lock_guard<std::mutex> lock(m_clock->mutex);
      const bool worked = m_asked < m_clock->started + std::chrono::milliseconds(100);
      m_asked = std::chrono::steady_clock::now();
      return worked;
    }
    void Stop() override {}
    std::string Finish(bool) override {
      std::lock_guard<std::mutex> lock(m_clock->mutex);
      if (m_ends[0] >= 0 && m_clock->finished == std::chrono::steady_clock::time_point())
        m_clock->finished = std::chrono::steady_clock::now();
      for (int& end : m_ends) {
        if (end >= 0) close(end);
        end = -1;
      }
      return "";
    }

   private:
    std::shared_ptr<SClock> m_clock;
    int m_ends[2] = {-1, -1};
    std::chrono::steady_clock::time_point m_asked;
  };

  CTempDir dir;
  const std::string mat = dir.File("stuck.mat");
  std::ofstream(mat) << "never read";
  auto clock = std::make_shared<SClock>();
  const SImportRun run = RunImport(mat, dir.File("stuck.map"), [&](CDlgMatlabFile& dialog) {
    dialog.SetSourceMaker([clock] { return std::make_unique<CStoppingSource>(clock); });
  });
  EXPECT_EQ(Texts(run),
            std::vector<std::string>{"The MAT file could not be read: reading " + mat + " made no progress for 4 s."});
  const auto sinceStop = clock->finished - (clock->started + std::chrono::milliseconds(100));
  EXPECT_GE(sinceStop, std::chrono::seconds(4));
  EXPECT_LT(sinceStop, std::chrono::milliseconds(6000))
      << std::chrono::duration_cast<std::chrono::milliseconds>(sinceStop).count() << " ms";
}

// Cancel while the reader still reads ends it: the dialog ends with Cancel
// and no message, though the reader (stuck for ever) is given an hour.
TEST(MatImport, CancelWhileReadingEndsTheReader) {
  CTempDir dir;
  const std::string mat = dir.File("two.mat"), map = dir.File("two.map");
  ASSERT_EQ(SaveMatWithScipy(mat, TwoChannels()), "");
  CScopedEnvironment sleeping(
      {{"LD_PRELOAD", ReadFailureLibrary()}, {"SORVALE_FAULT_ON_OPEN_OF", "/two.mat"}, {"SORVALE_FAULT", "sleep"}});
  CScriptedShell shell;
  CScopedShell scoped(shell);
  CHeadlessEventLoop loop;
  CDlgMatlabFile dialog(loop, mat, map);
  dialog.SetSourceMaker([] { return MakeHelperImportSource(ReaderLimits(0, 3600)); });
  dialog.ShowWindow(SW_SHOW);
  dialog.OnInitDialog();
  loop.RunFor(300);
  ASSERT_TRUE(dialog.IsRunning());
  dialog.ExecuteCommand(IDCANCEL);
  // Only a guard against a hang.
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  while (dialog.IsWindow() && std::chrono::steady_clock::now() < until) loop.RunFor(20);
  EXPECT_FALSE(dialog.IsWindow());
  EXPECT_EQ(dialog.GetResult(), IDCANCEL);
  EXPECT_EQ(dialog.GetOutcome(), CDlgMatlabFile::EOutcome::eAborted);
  EXPECT_TRUE(shell.prompts.empty());
  EXPECT_EQ(FolderFiles(dir.Path()), std::vector<std::string>{"two.mat"});
}
