// Every output of the batch line that has a name of its own, through the real
// program, against the faults a disk can meet: full, read-only, a folder
// where the file goes, an I/O error. Each failure is one line naming the file
// that failed with its cause, the run ends with status 1, no failed file
// takes its name (a file of that name from before stays byte for byte) and
// nothing being written is left behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileCause.h"
#include "tests/support/CallFailures.h"
#include "tests/support/DiskFaults.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/MotorRecording.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScopedTmpfs.h"
#include "tests/support/TempDir.h"

namespace {

using namespace mapbuild;

// A motor command with every block and a D1 event every 40th: with D1 alone
// the stream file is far the larger.
CMapFileBuilder Recording() { return BuildMotorRecording(4000, 1, 40); }

// What the line of the failed file says about the fault (any of them, without
// regard to case).
std::vector<std::string> CauseWords(EDiskFault fault, int unwritableError) {
  switch (fault) {
    case EDiskFault::eFullDisk: return {"disk is full"};
    case EDiskFault::eReadOnly:
      return {unwritableError == EROFS ? "The file system is read-only" : "Permission denied"};
    case EDiskFault::eFolderInTheWay: return {"A folder of that name is in the way"};
    case EDiskFault::eIoError: return {"There was a hardware error"};
  }
  return {};
}

// The files a format makes for rec.map, in the order they are begun, each
// with the start of its line when it is made.
std::vector<std::pair<std::string, std::string>> FilesOf(const std::string& format) {
  if (format == "BinMatrix") return {{"rec.mtc", "Matrix file"}};
  if (format == "TxtMatrix") return {{"rec.mtc", "Matrix file"}, {"mec.txt", "Text matrix"}};
  if (format == "Matlab") return {{"rec.mat", "MatLab file"}, {"recStream.txt", "Stream file"}};
  return {{"rec.txt", "Usual text"}, {"recStream.txt", "Stream file"}};
}

struct SRow {
  const char* format;
  const char* file;      // the file the fault is aimed at
  const char* channels;  // the batch line's channel list
  size_t diskBytes;      // the full disk's size: the file meets its end
};

// Sizes: with both channels rec.txt is 210 KB and the stream file 184 KB (it
// is written first); with D1 alone rec.txt is 2.5 KB, rec.mat 10 KB, rec.mtc
// 71 KB and mec.txt 107 KB.
const SRow kRows[] = {
    {"Text", "rec.txt", "", 128 << 10},
    {"Text", "recStream.txt", "11001", 128 << 10},
    {"TxtMatlab", "rec.txt", "", 128 << 10},
    {"TxtMatlab", "recStream.txt", "11001", 128 << 10},
    {"BinMatrix", "rec.mtc", "11001", 32 << 10},
    {"TxtMatrix", "rec.mtc", "11001", 32 << 10},
    {"TxtMatrix", "mec.txt", "11001", 128 << 10},
    {"Matlab", "rec.mat", "", 8 << 10},
    {"Matlab", "recStream.txt", "11001", 128 << 10},
};

// The line the run gave a file ("" when none).
std::string LineOf(const std::string& out, const std::string& path) {
  const std::string head = "(" + path + ")";
  std::string line;
  for (size_t at = out.find(head); at != std::string::npos; at = out.find(head, at + 1))
    line = out.substr(at + head.size(), out.find('\n', at) - at - head.size());
  return line;
}

}  // namespace

TEST(FailedOutputsTable, EveryFileOfTheBatchLineNamesItsFaultAndKeepsItsName) {
  CTempDir dir;
  Recording().Save(dir.File("rec.map"));
  const std::string home = dir.File("home");
  for (const EDiskFault fault : kDiskFaults) {
    for (const SRow& row : kRows) {
      SCOPED_TRACE(std::string(DiskFaultName(fault)) + ": " + row.format + ", " + row.file);
      const auto files = FilesOf(row.format);
      // The folder and the files of those names from before.
      std::optional<CScopedTmpfs> disk;
      std::optional<CUnwritableFolder> locked;
      std::string out = dir.File(std::string("out-") + std::to_string(int(fault)) + "-" + row.format + "-" + row.file);
      std::map<std::string, std::string> env = {{"SORVALE_HOME", home}};
      // A folder no file can be made in refuses the conversion's first file;
      // the others are never begun.
      std::string failed = row.file;
      switch (fault) {
        case EDiskFault::eFullDisk:
          // Room for the files from before too.
          disk.emplace(row.diskBytes + files.size() * 4096, false);
          if (!disk->Mounted()) GTEST_SKIP() << disk->Problem();
          out = disk->Path();
          break;
        case EDiskFault::eReadOnly:
          locked.emplace(out);
          if (!locked->Ready()) GTEST_SKIP() << locked->Problem();
          out = locked->Path();
          failed = files.front().first;
          break;
        case EDiskFault::eFolderInTheWay:
          std::filesystem::create_directories(out + "/" + row.file);
          break;
        case EDiskFault::eIoError:
          std::filesystem::create_directories(out);
          env["LD_PRELOAD"] = WriteFailureLibrary();
          env["SORVALE_FAIL_WRITES_OF"] = row.file;
          break;
      }
      if (fault != EDiskFault::eReadOnly) {
        for (const auto& [name, head] : files)
          if (name != row.file || fault != EDiskFault::eFolderInTheWay) WriteFileText(out + "/" + name, "earlier " + name);
      }

      std::string line = "=" + dir.File("rec.map") + "=" + row.format + "=" + out + "=";
      if (*row.channels) line += std::string(row.channels) + "=";
      const SProgramRun run = RunProgram(SorvaleBinary(), {line}, env, 60);
      ASSERT_FALSE(run.timedOut);
      EXPECT_EQ(run.exitCode, 1) << run.out << run.err;

      // The failed file's line names it with its cause.
      const std::string failedLine = LineOf(run.out, out + "/" + failed);
      const std::vector<std::string> words = CauseWords(fault, locked ? locked->CreateError() : 0);
      EXPECT_TRUE(HoldsAnyWord(failedLine, words)) << "(" << failed << ")" << failedLine << "\n" << run.out;

      // A file reported as made took its name; any other kept the earlier one's.
      for (const auto& [name, head] : files) {
        SCOPED_TRACE(name);
        const std::string path = out + "/" + name;
        const std::string reported = LineOf(run.out, path);
        const bool made = reported == head || reported == head + " ";
        EXPECT_FALSE(made && name == failed) << reported;
        if (made) {
          EXPECT_NE(ReadFileText(path), "earlier " + name);
        } else if (std::filesystem::is_directory(path)) {
          EXPECT_EQ(name, row.file);
        } else if (fault != EDiskFault::eReadOnly) {
          EXPECT_EQ(ReadFileText(path), "earlier " + name) << reported;
        } else {
          EXPECT_FALSE(std::filesystem::exists(path));
        }
      }
      for (const auto& entry : std::filesystem::directory_iterator(out))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }
  }
}

// Every file of the batch line with each rename and sync in its folder
// failing in turn, alone or with every one after it: a file whose line says it was made (or made with its
// folder not synced) holds the new data, any other keeps the earlier file's
// bytes, nothing hidden is left, and the run fails whenever a call did.
TEST(FailedOutputsTable, EveryFileOfTheBatchLineMeetsFailedSyncsAndRenames) {
  CTempDir dir;
  Recording().Save(dir.File("rec.map"));
  const std::string home = dir.File("home");
  const std::string unsynced = std::string(" - incomplete: ") + kFolderNotSyncedCause;
  for (const char* format : {"Text", "BinMatrix", "TxtMatrix", "Matlab"}) {
    const std::string out = dir.File(std::string("calls-") + format);
    const auto files = FilesOf(format);
    callfailure::EachInTurn(out, dir.File("mark"), [&](callfailure::SFault& fault) {
      SCOPED_TRACE(std::string(format) + ": " + fault.Name());
      std::filesystem::remove_all(out);
      std::filesystem::create_directories(out);
      for (const auto& [name, head] : files) WriteFileText(out + "/" + name, "earlier " + name);
      std::map<std::string, std::string> env = fault.env;
      env["SORVALE_HOME"] = home;
      const SProgramRun run =
          RunProgram(SorvaleBinary(), {"=" + dir.File("rec.map") + "=" + format + "=" + out + "=11001="}, env, 60);
      ASSERT_FALSE(run.timedOut);
      EXPECT_EQ(run.exitCode, fault.Reached() ? 1 : 0) << run.out << run.err;
      for (const auto& [name, head] : files) {
        // A text matrix's binary matrix takes its name without a line of its own.
        if (std::string(format) == "TxtMatrix" && name == "rec.mtc") continue;
        SCOPED_TRACE(name);
        const std::string path = out + "/" + name;
        const std::string reported = LineOf(run.out, path);
        const bool made = reported == head || reported == head + " " || reported == head + unsynced;
        EXPECT_TRUE(made || fault.Reached()) << reported;
        // (Compared whole, so that a MAT file's bytes are not printed.)
        const bool earlier = ReadFileText(path) == "earlier " + name;
        EXPECT_NE(made, earlier) << reported;
      }
      for (const auto& entry : std::filesystem::directory_iterator(out))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    });
  }
}

// A run killed while it writes (here at the sync of its first file) leaves
// its files under their hidden names; the next run writing in the folder
// removes them, and leaves nothing hidden itself.
TEST(FailedOutputsTable, TheNextRunRemovesWhatAKilledRunWasWriting) {
  CTempDir dir;
  Recording().Save(dir.File("rec.map"));
  const std::string out = dir.File("out");
  std::filesystem::create_directory(out);
  const std::string line = "=" + dir.File("rec.map") + "=Text=" + out + "=";
  const std::map<std::string, std::string> home = {{"SORVALE_HOME", dir.File("home")}};
  std::map<std::string, std::string> killed = home;
  killed.insert({{"LD_PRELOAD", CallFailureLibrary()},
                 {"SORVALE_FAIL_CALL", "fdatasync"},
                 {"SORVALE_FAIL_AT", "1"},
                 {"SORVALE_FAIL_UNDER", out},
                 {"SORVALE_FAIL_CRASH", "1"}});
  ASSERT_EQ(RunProgram(SorvaleBinary(), {line}, killed, 60).exitCode, 86);
  auto hidden = [&out] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out))
      if (entry.path().filename().string()[0] == '.') names.push_back(entry.path().filename());
    return names;
  };
  ASSERT_FALSE(hidden().empty());  // the text and its stream file, being written
  const SProgramRun next = RunProgram(SorvaleBinary(), {line}, home, 60);
  EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
  EXPECT_TRUE(hidden().empty()) << ::testing::PrintToString(hidden());
  EXPECT_TRUE(FileExists(out + "/rec.txt"));
}
