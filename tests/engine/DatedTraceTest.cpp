/*
 * Exercises the trace files: each trace kind writes its own file, whose name carries the local
 * date taken when the file opens, and each line is prefixed by the clock's tick. The CTraceTest
 * fixture supplies the clock m_clock, a home folder, and helpers that resolve dated names and read
 * files back. CloseTraceFiles is called before reads so the text is on disk. Folder redirection,
 * the 100 MiB roll to a .bak file, concurrent writers and the hash table dump, which goes through
 * the same trace, are covered too.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "common/DatedTrace.h"
#include "common/HashTable.h"
#include "tests/engine/TraceFixture.h"

namespace {

namespace fs = std::filesystem;

using DatedTrace = CTraceTest;

TEST_F(DatedTrace, WritesTickAndTextIntoTheDatedFileOfTheKind) {
  m_clock.Advance(1234);
  WriteTrace(kErrorTrace, "first\n");
  m_clock.Advance(0x80000000u);  // past 2^31 ms the tick prints negative
  WriteTrace(kErrorTrace, "second\n");
  CloseTraceFiles();
  // 1234 plus 0x80000000 is 2147484882, which as a signed 32-bit tick prints as -2147482414.
  EXPECT_EQ(ReadFileText(DatedFile("err_trace.txt")), "1234 first\n-2147482414 second\n");

  WriteTrace(8, "x\n");  // kinds 7 to 9 have no name
  WriteTrace(10, "ignored\n");
  WriteTrace(-1, "ignored\n");
  CloseTraceFiles();
  // Kind 8 goes to the dated file with an empty kind name, while kinds 10 and -1 are out of range
  // and write nothing.
  EXPECT_EQ(ReadFileText(DatedFile("")), "-2147482414 x\n");
  // Only two files exist: the error trace and the file of the unnamed kind.
  EXPECT_EQ(std::distance(fs::directory_iterator(TraceDir()), fs::directory_iterator()), 2);
  EXPECT_EQ(GetTraceFileName(1), TraceDir() + "det_trace.txt");
  EXPECT_EQ(GetTraceFileName(10), "");
}

TEST_F(DatedTrace, DateIsTakenWhenTheFileIsOpened) {
  WriteTrace(kLogTrace, "a\n");
  SLocalTime next;
  next.year = 2026;
  next.month = 3;
  next.day = 10;
  m_clock.SetLocal(next);
  // The log file is still open under the name it got at open, so b joins a even though the local
  // date has changed.
  WriteTrace(kLogTrace, "b\n");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"a", "b"}));
  WriteTrace(kLogTrace, "c\n");  // reopened after the close: the new day
  CloseTraceFiles();
  EXPECT_EQ(TraceLines(TraceDir() + "2026_03_10_log_trace.txt"), std::vector<std::string>{"c"});
}

TEST_F(DatedTrace, FilesOf100MiBRollOverToBak) {
  // Exactly 100 MiB (104857600 bytes) triggers the roll and one byte less does not, so the
  // threshold is inclusive.
  struct SCase {
    uintmax_t size;
    bool rolled;
  } cases[] = {{100ull * 1048576, true}, {100ull * 1048576 - 1, false}};
  const std::string path = DatedFile("log_trace.txt");
  const std::string backup = DatedFile("log_trace.bak");
  fs::create_directories(TraceDir());
  for (const SCase& c : cases) {
    CloseTraceFiles();
    fs::remove(backup);
    WriteFileText(backup, "old backup");
    WriteFileText(path, "");
    // The roll is judged on the size found before the line is added. A rolled file moves whole to
    // .bak, replacing the old backup, and the line starts a fresh file.
    fs::resize_file(path, c.size);  // sparse
    WriteTrace(kLogTrace, "line\n");
    CloseTraceFiles();
    if (c.rolled) {
      EXPECT_EQ(fs::file_size(backup), c.size);
      EXPECT_EQ(ReadFileText(path), "0 line\n");
    } else {
      EXPECT_EQ(ReadFileText(backup), "old backup");
      // Without a roll the line is appended as 7 bytes: the tick 0, a space, line and the newline.
      EXPECT_EQ(fs::file_size(path), c.size + 7);
    }
    fs::remove(path);
  }
}

TEST_F(DatedTrace, SetTraceFolderRedirectsOpenKinds) {
  WriteTrace(kLogTrace, "before\n");
  const std::string other = m_home.Path() + "/elsewhere";
  ASSERT_TRUE(SetTraceFolder(other));
  EXPECT_EQ(GetTraceFolder(), other + "/");
  EXPECT_TRUE(fs::is_directory(other));
  WriteTrace(kLogTrace, "after\n");
  // The line written before the redirect stays in the old folder; only writes after it land in the
  // new one.
  EXPECT_EQ(LogLines(), std::vector<std::string>{"before"});
  EXPECT_EQ(TraceLines(other + "/2026_03_09_log_trace.txt"), std::vector<std::string>{"after"});
  EXPECT_EQ(GetTraceFileName(0), other + "/log_trace.txt");

  // A folder that cannot be made leaves the kinds where they were.
  WriteFileText(m_home.File("plain"), "");
  // The call succeeds and the folder is reported as set, but the path lies under a plain file, so
  // writes keep going to the previous folder.
  EXPECT_TRUE(SetTraceFolder(m_home.File("plain") + "/sub"));
  WriteTrace(kLogTrace, "still\n");
  EXPECT_EQ(TraceLines(other + "/2026_03_09_log_trace.txt"), (std::vector<std::string>{"after", "still"}));

  // Too long a folder is refused outright.
  EXPECT_FALSE(SetTraceFolder("/" + std::string(kMaxTraceFolder, 'a')));
  // A refused folder leaves the reported folder at its previous value.
  EXPECT_EQ(GetTraceFolder(), m_home.File("plain") + "/sub/");
}

TEST_F(DatedTrace, ClearTraceEntryClosesAndForgetsTheEntry) {
  ASSERT_TRUE(SetTraceFolder(m_home.Path() + "/other"));
  WriteTrace(kLogTrace, "one\n");
  // After the entry is cleared, the next write opens the file again by its default name in the
  // current folder, so both lines end up in one file.
  ClearTraceEntry(kLogTrace);
  WriteTrace(kLogTrace, "two\n");  // default name, the current trace folder
  EXPECT_EQ(TraceLines(m_home.Path() + "/other/2026_03_09_log_trace.txt"),
            (std::vector<std::string>{"one", "two"}));
}

TEST_F(DatedTrace, SharedByThreads) {
  constexpr int kLines = 2000;
  auto writer = [] {
    for (int i = 0; i < kLines; ++i) WriteTrace(kDetectionTrace, "x\n");
  };
  std::thread a(writer), b(writer);
  std::thread redirect([this] {
    // The folder flips back and forth while two threads write, and all 2 × 2000 lines are expected
    // in the detection file under TraceDir.
    for (int i = 0; i < 200; ++i) SetTraceFolder(i % 2 ? TraceDir() : "");
  });
  a.join();
  b.join();
  redirect.join();
  EXPECT_EQ(TraceLines(DatedFile("det_trace.txt")).size(), 2u * kLines);
}

TEST_F(DatedTrace, HashTableDump) {
  CHashTable table;
  ASSERT_EQ(table.Create(4).m_eCode, eOK);
  int value = 0;
  table.Add(-2, &value);
  table.Find(-2);
  table.Dump();
  const std::vector<std::string> lines = LogLines();
  // Six lines are expected: the banner, three counters, the bucket pointer line checked only by
  // its prefix, and the line for the entry at -2. That entry's pointer prints as the low 32 bits
  // of its address, in decimal.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "**********************        Hash Table      **********************");
  EXPECT_EQ(lines[1], "m_uNumOfElements_____________1");
  EXPECT_EQ(lines[2], "m_iCapacity__________________4");
  EXPECT_EQ(lines[3], "m_iSearchHistory_____________0");
  EXPECT_EQ(lines[4].rfind("m_pHash______________________", 0), 0u);
  EXPECT_EQ(lines[5], "\tChannel_ID____-2_______Pointer___" +
                          std::to_string(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&value))));
}

}  // namespace
