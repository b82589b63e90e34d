// Every output of a folder run that has a name of its own (the map and Plexon
// files of a recording, the list naming them) meeting each fault: a full
// disk, a read-only folder, a folder in its place, an I/O error. The run ends
// with exit status 1, one line naming that output and the cause, and a line
// for each recording it did not reach; no output of the recording takes its
// name and the files there before stay byte for byte.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileCause.h"
#include "platform/SetNaming.h"
#include "postprocessing/ConversionWorkspace.h"
#include "postprocessing/RecentFiles.h"
#include "tests/postprocessing/DialogOnFolder.h"
#include "tests/postprocessing/PlantedRecording.h"
#include "tests/support/CallFailures.h"
#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScopedTmpfs.h"
#include "tests/support/TempDir.h"

namespace {

enum class EFault { eIoError, eDiskFull, eFolderInTheWay, eReadOnlyFolder };
enum class EOutputs { eBoth, eMapOnly, ePlxOnly };

struct SCase {
  const char* what;
  EFault fault;
  const char* output;  // the output that meets it (r01's)
  EOutputs outputs = EOutputs::eBoth;
};

const SCase kCases[] = {
    {"I/O error, map", EFault::eIoError, "r01Post.map"},
    {"I/O error, plx", EFault::eIoError, "r01Post.plx"},
    {"I/O error, list", EFault::eIoError, "i01Post.lsm"},
    {"disk full, map", EFault::eDiskFull, "r01Post.map"},
    {"disk full, plx", EFault::eDiskFull, "r01Post.plx"},
    {"disk full, list", EFault::eDiskFull, "i01Post.lsm"},
    {"folder in the way, map", EFault::eFolderInTheWay, "r01Post.map"},
    {"folder in the way, plx", EFault::eFolderInTheWay, "r01Post.plx"},
    {"folder in the way, list", EFault::eFolderInTheWay, "i01Post.lsm"},
    {"read-only folder, map", EFault::eReadOnlyFolder, "r01Post.map", EOutputs::eMapOnly},
    {"read-only folder, plx", EFault::eReadOnlyFolder, "r01Post.plx", EOutputs::ePlxOnly},
};

// The workspace of the planted recordings at path, writing to out.
bool WriteWorkspace(const std::string& path, const std::string& out, EOutputs outputs) {
  if (!planted::WriteWorkspace(path, out, "Elec1")) return false;
  CConversionWorkspace w;
  w.SetPath(path);
  if (w.Load() != 1) return false;
  w.SetSaveAsMap(outputs != EOutputs::ePlxOnly);
  w.SetSaveAsPlx(outputs != EOutputs::eMapOnly);
  return w.Save() == 1;
}

// The same, made the most recent one of the program settings in home.
void WriteRecentWorkspace(const CScopedProgramHome& home, const std::string& out, EOutputs outputs) {
  ASSERT_TRUE(WriteWorkspace(home.File("job.ini"), out, outputs));
  CRecentFiles recent(10);
  recent.AddToFront(home.File("job.ini"));
  ASSERT_EQ(recent.Write(home.File("Sorvale.ini"), "Post Processing Recent Workspaces"), 1);
}

// The output folder of a case: a plain one, or one no file can be made in.
struct SOutputFolder {
  CTempDir dir;
  std::optional<CUnwritableFolder> locked;
  std::string path;
  explicit SOutputFolder(EFault fault) : path(dir.Path()) {
    if (fault != EFault::eReadOnlyFolder) return;
    locked.emplace(dir.File("locked"));
    path = locked->Path();
  }
  bool Ready() const { return !locked || locked->Ready(); }
};

std::string CauseOf(EFault fault, const SOutputFolder& out) {
  switch (fault) {
    case EFault::eIoError:
      return GetFileExceptionText(FileCauseFromErrno(EIO));
    case EFault::eDiskFull:
      return GetFileExceptionText(FileCauseFromErrno(ENOSPC));
    case EFault::eFolderInTheWay:
      return GetFileExceptionText(FileCauseFromErrno(EISDIR));
    case EFault::eReadOnlyFolder:
      return GetFileExceptionText(FileCauseFromErrno(out.locked->CreateError()));
  }
  return {};
}

TEST(PostProcessingOutputFailures, TheFolderRunNamesTheOutputThatFailedAndTheRecordingsAfterIt) {
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.what);
    CScopedProgramHome home;
    CTempDir in;
    SOutputFolder out(c.fault);
    if (!out.Ready()) GTEST_SKIP() << out.locked->Problem();
    const std::string r01 = planted::WriteRecording(in.File("r01.map"), {1200}, 40);
    const std::string r02 = planted::WriteRecording(in.File("r02.map"), {1200}, 40);
    const std::string r03 = planted::WriteRecording(in.File("r03.map"), {1200}, 40);
    WriteRecentWorkspace(home, out.path, c.outputs);
    std::map<std::string, std::string> env = {{"SORVALE_HOME", home.Path()}};
    if (c.fault == EFault::eIoError || c.fault == EFault::eDiskFull) {
      env["LD_PRELOAD"] = WriteFailureLibrary();
      env["SORVALE_FAIL_WRITES_OF"] = c.output;
      env["SORVALE_FAIL_WRITES_ERRNO"] = std::to_string(c.fault == EFault::eIoError ? EIO : ENOSPC);
    } else if (c.fault == EFault::eFolderInTheWay) {
      std::filesystem::create_directory(out.path + "/" + c.output);
    }
    // Earlier outputs of the first recordings stay as they were.
    if (c.fault != EFault::eReadOnlyFolder)
      for (const char* name : {"r01Post.map", "r02Post.plx"})
        if (name != std::string(c.output)) WriteFileText(out.path + "/" + name, std::string("earlier ") + name);
    const std::map<std::string, std::string> before = FolderContents(out.path);

    const SProgramRun run = RunProgram(SorvaleBinary(), {in.Path() + "/"}, env, 60);
    EXPECT_EQ(run.exitCode, 1) << run.err << run.out;
    const std::string failed = out.path + "/" + c.output;
    const std::string expected = "(" + failed + ")The output could not be written whole: " + CauseOf(c.fault, out) +
                                 "\n" + "(" + r02 + ")Not processed: the run ended at the failure to write " + failed +
                                 ".\n" + "(" + r03 + ")Not processed: the run ended at the failure to write " + failed +
                                 ".\n";
    // On standard output, as every batch line.
    EXPECT_EQ(run.out, expected);
    EXPECT_TRUE(FolderContents(out.path) == before);
  }
}

// A real disk too small for the writer's free space: no one output fails, the
// one being written is named.
TEST(PostProcessingOutputFailures, ADiskTooSmallNamesTheOutputBeingWritten) {
  CScopedTmpfs disk(2u << 20, false);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Problem();
  CScopedProgramHome home;
  CTempDir in;
  planted::WriteRecording(in.File("r01.map"), {1200}, 40);
  const std::string r02 = planted::WriteRecording(in.File("r02.map"), {1200}, 40);
  WriteRecentWorkspace(home, disk.Path(), EOutputs::eBoth);
  const SProgramRun run = RunProgram(SorvaleBinary(), {in.Path() + "/"}, {{"SORVALE_HOME", home.Path()}}, 60);
  EXPECT_EQ(run.exitCode, 1) << run.err << run.out;
  const std::string failed = disk.Path() + "/r01Post.map";
  EXPECT_EQ(run.out, "(" + failed +
                         ")The output could not be written whole: Less than the 30 MB the writer keeps free is left "
                         "on the disk.\n(" +
                         r02 + ")Not processed: the run ended at the failure to write " + failed + ".\n");
  EXPECT_TRUE(std::filesystem::is_empty(disk.Path()));
}

// The dialog's run says the same, in its report lines and one box.
TEST(PostProcessingOutputFailures, TheDialogNamesTheOutputThatFailedAndTheRecordingsAfterIt) {
  for (const char* output : {"r01Post.plx", "i01Post.lsm"}) {
    SCOPED_TRACE(output);
    SDialogOnFolder f;
    planted::WriteRecording(f.in.File("r01.map"), {1200}, 40);
    const std::string r02 = planted::WriteRecording(f.in.File("r02.map"), {1200}, 40);
    std::filesystem::create_directory(f.out.File(output));
    const std::map<std::string, std::string> before = FolderContents(f.out.Path());
    f.Open([](const std::string& path, const std::string& out) { return WriteWorkspace(path, out, EOutputs::eBoth); });
    f.shell.QueueAnswer(eAnswerOk);  // replace the existing files
    ASSERT_TRUE(f.Run());
    const std::string lines[] = {
        "(" + f.out.File(output) +
            ")The output could not be written whole: " + GetFileExceptionText(FileCauseFromErrno(EISDIR)),
        "(" + r02 + ")Not processed: the run ended at the failure to write " + f.out.File(output) + "."};
    EXPECT_EQ(f.shell.reportLines, std::vector<std::string>(std::begin(lines), std::end(lines)));
    ASSERT_FALSE(f.shell.prompts.empty());
    EXPECT_EQ(f.shell.prompts.back().text, lines[0] + "\n" + lines[1]);
    EXPECT_TRUE(FolderContents(f.out.Path()) == before);
  }
}

// A recording's outputs (map, Plexon file, list) take their names together:
// with any one rename or sync in the output folder failing, they are after
// the run all new or all the earlier ones, byte for byte, and nothing hidden
// is left. A failure is one line on standard output and exit status 1;
// outputs named whose folder could not be synced are named as such. With
// every call from one on failing, outputs that could not be put back are
// said to be so, with where their files are, and the next naming there puts
// the earlier ones back.
TEST(FailedOutputsTable, TheFolderRunsOutputsAreWhollyNewOrWhollyEarlier) {
  CScopedProgramHome home;
  CTempDir in, work;
  const std::string out = work.File("out");
  planted::WriteRecording(in.File("r01.map"), {1200}, 40);
  WriteRecentWorkspace(home, out, EOutputs::eBoth);
  const std::vector<std::string> set = {"r01Post.map", "r01Post.plx", "i01Post.lsm"};
  std::map<std::string, std::string> earlierSet;
  for (const std::string& name : set) earlierSet[name] = "earlier " + name;
  callfailure::EachInTurn(out, work.File("mark"), [&](callfailure::SFault& fault) {
    SCOPED_TRACE(fault.Name());
    callfailure::LayOut(out, earlierSet);
    std::map<std::string, std::string> env = fault.env;
    env["SORVALE_HOME"] = home.Path();
    const SProgramRun run = RunProgram(SorvaleBinary(), {in.Path() + "/"}, env, 60);
    ASSERT_FALSE(run.timedOut);
    const callfailure::ESetState state = callfailure::ExpectSetWholeOrToldTruly(out, earlierSet, set, run.out);
    const bool wasEarlier = state == callfailure::ESetState::eEarlier;
    if (!fault.Reached()) {
      EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
      EXPECT_FALSE(wasEarlier);
      return;
    }
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const std::string list = "(" + out + "/i01Post.lsm)";
    if (!wasEarlier) {
      EXPECT_NE(run.out.find(list + "Output incomplete: " + kFolderNotSyncedCause + "\n"), std::string::npos)
          << run.out;
    } else {
      const bool named = run.out.find(list + "The outputs of the recording could not take their names: ") !=
                         std::string::npos;
      const bool written = run.out.find(")The output could not be written whole: ") != std::string::npos;
      EXPECT_TRUE(named || written) << run.out;
    }
  });
}

// A crash between two renames of a recording's outputs leaves them mixed; the
// next naming in the folder puts the earlier set back whole first.
TEST(FailedOutputsTable, ACrashBetweenTheRenamesOfASetIsUndoneByTheNextNaming) {
  CScopedProgramHome home;
  CTempDir in, work;
  const std::string out = work.File("out");
  planted::WriteRecording(in.File("r01.map"), {1200}, 40);
  WriteRecentWorkspace(home, out, EOutputs::eBoth);
  std::map<std::string, std::string> earlierSet;
  for (const char* name : {"r01Post.map", "r01Post.plx", "i01Post.lsm"})
    earlierSet[name] = std::string("earlier ") + name;
  for (int at = 2; at <= 3; ++at) {
    SCOPED_TRACE(at);
    callfailure::LayOut(out, earlierSet);
    const SProgramRun run = RunProgram(SorvaleBinary(), {in.Path() + "/"},
                                       {{"SORVALE_HOME", home.Path()},
                                        {"LD_PRELOAD", CallFailureLibrary()},
                                        {"SORVALE_FAIL_CALL", "rename"},
                                        {"SORVALE_FAIL_AT", std::to_string(at)},
                                        {"SORVALE_FAIL_UNDER", out},
                                        {"SORVALE_FAIL_CRASH", "1"}},
                                       60);
    ASSERT_EQ(run.exitCode, 86) << run.out << run.err;
    // Cut between two renames: the first file is new, the others are not.
    ASSERT_NE(FolderContents(out).at("r01Post.map"), earlierSet.at("r01Post.map"));
    RecoverInterruptedNamings(out);
    EXPECT_TRUE(FolderContents(out) == earlierSet) << ::testing::PrintToString(FolderContents(out));
  }
}

}  // namespace
