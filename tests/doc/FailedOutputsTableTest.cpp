// The outputs that the menus start (the writer engine's split pieces, Plexon
// files and their lists, the pipeline's Plexon file and list, the binary and
// text matrices) against the faults a disk can meet: full, read-only, a
// folder where the file goes, an I/O error. The failure is one line naming
// the file that failed with its cause, and the folder stays as it was: no
// file of the conversion takes its name, the files from before stay byte for
// byte and nothing being written is left behind. An I/O error comes from a
// preloaded library: those rows run in a child of this test program.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/SorvaleDoc.h"
#include "platform/FileCause.h"
#include "app/SorvaleMessages.h"
#include "tests/doc/DocFixture.h"
#include "tests/doc/EngineReadBack.h"
#include "tests/doc/SplitHost.h"
#include "tests/support/CallFailures.h"
#include "tests/support/DiskFaults.h"
#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScopedTmpfs.h"

namespace {

enum class ERow { eSplit, ePlexon, ePipelinePlexon, eBinMatrix, eTextMatrix };

struct SRow {
  ERow row;
  const char* name;
  // The files it makes in the target folder, the first begun first.
  std::vector<std::string> files;
};

const SRow kRows[] = {
    {ERow::eSplit, "split", {"rec0001.map", "rec0001.plx", "iec0001.lsm"}},
    {ERow::ePlexon, "Plexon", {"rec.plx", "iec.lsm"}},
    {ERow::ePipelinePlexon, "Plexon through the pipeline", {"recPost.plx", "iecPost.lsm"}},
    {ERow::eBinMatrix, "binary matrix", {"rec.mtc"}},
    {ERow::eTextMatrix, "text matrix", {"rec.mtc", "mat.txt"}},
};

// A recording of each row: the split's comes to three pieces of 1 MB; the
// pipeline takes items longer than the engine does.
mapbuild::CMapFileBuilder RecordingOf(ERow row) {
  switch (row) {
    case ERow::eSplit: return BuildEngineRecording(7500);
    case ERow::ePipelinePlexon: return BuildEngineRecording(40, 440);
    default: return BuildEngineRecording(50);
  }
}

// Runs the row's conversion into folder from the menu, as a user who
// answers Yes to replacing files from before; the report lines.
std::vector<std::string> RunRow(ERow row, const std::string& folder) {
  SDocRun run(RecordingOf(row));
  if (!run.opened) return {"the recording did not open"};
  CSplitHost host;
  AttachHost(run.doc, host);
  switch (row) {
    case ERow::eSplit:
      run.shell.QueueChoice(folder);
      run.shell.QueueAnswer(eAnswerYes);
      run.doc.OnCommand(ID_SPLIT_CONVERT);
      break;
    case ERow::ePlexon:
    case ERow::ePipelinePlexon:
      run.shell.QueueChoice(folder);
      run.doc.OnCommand(ID_CONVERT_TO_PLEXON);
      break;
    case ERow::eBinMatrix:
      run.shell.QueueChoice(folder + "/rec.mtc");
      run.doc.OnCommand(ID_SAVE_BINARY_MATRIX);
      break;
    case ERow::eTextMatrix:
      run.shell.QueueChoice(folder + "/rec.mtc");
      run.shell.QueueChoice(folder + "/mat.txt");
      run.doc.OnCommand(ID_MAP_TO_TEXT_MATRIX);
      break;
  }
  if (!run.StepUntilIdle(1000000)) return {"the conversion did not end"};
  return run.shell.reportLines;
}

// The child's report lines on its standard output.
constexpr const char* kLineMark = "REPORT:";

// The row's conversion in a child of this program, whose writes of the
// file fail with EIO.
std::vector<std::string> RunRowWithIoError(size_t row, const std::string& folder, const std::string& file) {
  std::error_code error;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
  const SProgramRun child = RunProgram(
      self, {"--gtest_also_run_disabled_tests", "--gtest_filter=FailedOutputsTable.DISABLED_RowInAChild"},
      {{"LD_PRELOAD", WriteFailureLibrary()},
       {"SORVALE_FAIL_WRITES_OF", file},
       {"SORVALE_TABLE_ROW", std::to_string(row)},
       {"SORVALE_TABLE_FOLDER", folder}},
      120);
  EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
  std::vector<std::string> lines;
  std::istringstream out(child.out);
  for (std::string line; std::getline(out, line);)
    if (line.rfind(kLineMark, 0) == 0) lines.push_back(line.substr(std::strlen(kLineMark)));
  return lines;
}

}  // namespace

// Run by the table in a child with a preloaded library.
TEST(FailedOutputsTable, DISABLED_RowInAChild) {
  const char* row = std::getenv("SORVALE_TABLE_ROW");
  const char* folder = std::getenv("SORVALE_TABLE_FOLDER");
  if (!row || !folder) GTEST_SKIP() << "run by FailedOutputsTable.EveryMenuOutputNamesItsFaultAndLeavesTheFolder";
  for (const std::string& line : RunRow(kRows[std::atoi(row)].row, folder))
    std::printf("%s%s\n", kLineMark, line.c_str());
}

TEST(FailedOutputsTable, EveryMenuOutputNamesItsFaultAndLeavesTheFolder) {
  CTempDir dir;
  for (const EDiskFault fault : kDiskFaults) {
    for (size_t r = 0; r < std::size(kRows); ++r) {
      const SRow& row = kRows[r];
      for (const std::string& file : row.files) {
        // A full or read-only folder fails whichever file meets it first,
        // and the conversion with it: one row each.
        const bool wholeFolder = fault == EDiskFault::eFullDisk || fault == EDiskFault::eReadOnly;
        if (wholeFolder && file != row.files.front()) continue;
        SCOPED_TRACE(std::string(DiskFaultName(fault)) + ": " + row.name + ", " + file);
        std::optional<CScopedTmpfs> disk;
        std::optional<CUnwritableFolder> locked;
        std::string folder = dir.File(std::to_string(int(fault)) + "-" + std::to_string(r) + "-" + file);
        std::vector<std::string> cause;
        switch (fault) {
          case EDiskFault::eFullDisk:
            // Smaller than each first file (the writer engine keeps 30 MB free).
            disk.emplace(size_t{16} << 10, false);
            if (!disk->Mounted()) GTEST_SKIP() << disk->Problem();
            folder = disk->Path();
            cause = {"The disk is full", "Less than the 30 MB the writer keeps free is left on the disk"};
            break;
          case EDiskFault::eReadOnly:
            locked.emplace(folder);
            if (!locked->Ready()) GTEST_SKIP() << locked->Problem();
            folder = locked->Path();
            cause = {locked->CreateError() == EROFS ? "The file system is read-only" : "Permission denied"};
            break;
          case EDiskFault::eFolderInTheWay:
            std::filesystem::create_directories(folder + "/" + file);
            cause = {"A folder of that name is in the way"};
            break;
          case EDiskFault::eIoError:
            std::filesystem::create_directories(folder);
            cause = {"There was a hardware error"};
            break;
        }
        // The files of those names from before.
        if (fault != EDiskFault::eReadOnly) {
          for (const std::string& name : row.files)
            if (!std::filesystem::exists(folder + "/" + name)) WriteFileText(folder + "/" + name, "earlier " + name);
        }
        const std::map<std::string, std::string> before = FolderFiles(folder);

        const std::vector<std::string> lines =
            fault == EDiskFault::eIoError ? RunRowWithIoError(r, folder, file) : RunRow(row.row, folder);
        const auto failed = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
          const auto names = [&](const std::string& name) { return line.rfind("(" + folder + "/" + name + ")", 0) == 0; };
          const bool named = wholeFolder ? std::any_of(row.files.begin(), row.files.end(), names) : names(file);
          return named && HoldsAnyWord(line, cause);
        });
        EXPECT_NE(failed, lines.end()) << ::testing::PrintToString(lines);
        EXPECT_EQ(FolderFiles(folder), before) << ::testing::PrintToString(lines);
      }
    }
  }
}

// Run by the set test in a child with a preloaded library: the row's
// conversion into the folder, answering Yes to replacing the earlier files.
TEST(FailedOutputsTable, DISABLED_SetInAChild) {
  const char* row = std::getenv("SORVALE_TABLE_ROW");
  const char* folder = std::getenv("SORVALE_TABLE_FOLDER");
  if (!row || !folder) GTEST_SKIP() << "run by FailedOutputsTable.TheMenusSetsAreWhollyNewOrWhollyEarlier";
  for (const std::string& line : RunRow(kRows[std::atoi(row)].row, folder))
    std::printf("%s%s\n", kLineMark, line.c_str());
}

namespace {

// The set of kRows[r] replacing an earlier one of the names given, with each
// rename and sync in its folder failing in turn, alone or with every one
// after it.
void SetMeetsFailedCalls(size_t r, const std::vector<std::string>& earlierNames) {
  CTempDir dir;
  const std::string folder = dir.File("out");
  std::map<std::string, std::string> earlierSet;
  for (const std::string& name : earlierNames) earlierSet[name] = "earlier " + name;
  // The names the conversion gives its files, from a run without a fault.
  std::filesystem::create_directory(folder);
  RunRow(kRows[r].row, folder);
  // The folder chooser went there, which goes with dir.
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  std::vector<std::string> newSet;
  for (const auto& [name, text] : FolderFiles(folder)) newSet.push_back(name);
  ASSERT_LE(newSet.size(), earlierSet.size());
  const std::string list = newSet.front();
  ASSERT_EQ(list, kRows[r].files.back());
  callfailure::EachInTurn(folder, dir.File("mark"), [&](callfailure::SFault& fault) {
    SCOPED_TRACE(fault.Name());
    callfailure::LayOut(folder, earlierSet);
    std::map<std::string, std::string> env = fault.env;
    env["SORVALE_TABLE_FOLDER"] = folder;
    env["SORVALE_TABLE_ROW"] = std::to_string(r);
    const SProgramRun child = callfailure::RunTestInChild("FailedOutputsTable.DISABLED_SetInAChild", env);
    ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
    const callfailure::ESetState state = callfailure::ExpectSetWholeOrToldTruly(folder, earlierSet, newSet, child.out);
    const bool wasEarlier = state == callfailure::ESetState::eEarlier;
    if (!fault.Reached()) {
      EXPECT_FALSE(wasEarlier) << child.out;
      return;
    }
    // Kept whole: an error; named whole with its folder not synced: said so.
    EXPECT_NE(child.out.find(wasEarlier ? "Error in the output file" : kFolderNotSyncedCause), std::string::npos)
        << child.out;
    if (wasEarlier && fault.call == "rename") {
      EXPECT_NE(child.out.find("(" + folder + "/" + list + ")Error in the output file: the set of "), std::string::npos)
          << child.out;
    }
  });
}

}  // namespace

// The writer engine's files of a menu conversion take their names together
// with their list, replacing an earlier set of those names (a split's
// earlier set has five pieces, more than the new ones): with any one rename
// or sync in the folder failing, the folder holds afterwards the earlier set
// or the new one, byte for byte, nothing of the other and nothing hidden. A
// failure is reported, naming the set by its list. With every call from one
// on failing, a set that could not be put back is said to be so, with where
// its files are, and the next naming there puts the earlier set back.
TEST(FailedOutputsTable, TheMenusSetsAreWhollyNewOrWhollyEarlier) {
  const std::pair<ERow, std::vector<std::string>> kSets[] = {
      {ERow::eSplit,
       {"rec0001.map", "rec0002.map", "rec0003.map", "rec0004.map", "rec0005.map", "rec0001.plx", "rec0002.plx",
        "rec0003.plx", "rec0004.plx", "rec0005.plx", "iec0001.lsm"}},
      {ERow::ePlexon, {"rec.plx", "iec.lsm"}},
      {ERow::ePipelinePlexon, {"recPost.plx", "iecPost.lsm"}},
  };
  for (const auto& set : kSets) {
    const ERow row = set.first;
    const size_t r = static_cast<size_t>(std::find_if(std::begin(kRows), std::end(kRows),
                                                      [row](const SRow& each) { return each.row == row; }) -
                                         std::begin(kRows));
    SCOPED_TRACE(kRows[r].name);
    SetMeetsFailedCalls(r, set.second);
  }
}
