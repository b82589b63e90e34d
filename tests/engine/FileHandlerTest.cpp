/*
 * Tests CFileHandler and the disk-space helpers. Create maps open failures to status codes, and
 * its new file replaces any existing one only at Close, so a file dropped before its close leaves
 * nothing behind. Writes are held in a buffer until a flush, a seek, an overflowing write or the
 * close. A write that fails on a full disk resets the count of bytes written to 0. OpenExisting
 * writes into a file in place, starting at its beginning. ReportError and the disk-space functions
 * are also checked, including the fallback values for a path that cannot be measured.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "engine/FileHandler.h"
#include "common/ReportError.h"
#include "tests/support/Files.h"
#include "tests/support/PermissionBitsBind.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The status code returned must agree with IsOpen: the file is open only when the code is eOK.
EStatusCode CreateCode(const std::string& path) {
  CFileHandler file;
  const EStatusCode code = file.Create(path).m_eCode;
  EXPECT_EQ(file.IsOpen() != 0, code == eOK) << path;
  return code;
}

TEST(FileHandler, CreateFailuresMapToFileCodes) {
  CTempDir dir;
  WriteFileText(dir.File("plain"), "x");
  fs::create_directory(dir.File("folder"));
  struct SCase {
    std::string path;
    int code;
  } cases[] = {
      {dir.File("missing/a.map"), 9},  // bad path
      {dir.File("plain/a.map"), 9},    // a file where a folder should be
      {dir.File("folder"), 11},        // access denied
      {dir.File("new.map"), eOK},
  };
  for (const SCase& c : cases) EXPECT_EQ(CreateCode(c.path), c.code) << c.path;
}

TEST(FileHandler, CreateInAReadOnlyFolderIsAccessDenied) {
  CTempDir dir;
  fs::create_directory(dir.File("ro"));
  // The folder keeps read and execute rights for its owner but not write, so creating a file
  // inside it must fail with code 11.
  fs::permissions(dir.File("ro"), fs::perms::owner_read | fs::perms::owner_exec);
  const CPermissionBitsBind bind;  // root too
  ASSERT_TRUE(bind.Ready()) << bind.Problem();
  EXPECT_EQ(CreateCode(dir.File("ro/a.map")), 11);
  EXPECT_EQ(CreateCode(dir.File("a.map")), eOK);
}

TEST(FileHandler, WritesCountBytesAndCloseReplacesAnExistingFile) {
  CTempDir dir;
  const std::string path = dir.File("out.map");
  WriteFileText(path, "old contents");
  CFileHandler file;
  ASSERT_EQ(file.Create(path).m_eCode, eOK);
  EXPECT_EQ(file.GetFileName(), path);
  EXPECT_EQ(file.Write("abcdef", 6).m_eCode, eOK);
  EXPECT_EQ(file.GetBytesWritten(), 6u);

  // A second Create leaves the open file untouched.
  EXPECT_EQ(file.Create(dir.File("other.map")).m_eCode, eFileAlreadyOpen);
  EXPECT_EQ(file.GetFileName(), path);
  EXPECT_FALSE(fs::exists(dir.File("other.map")));

  // Trace: "abcdef", then seek to 2 and write XY, giving "abXYef". Seeking to the end and writing
  // ! gives "abXYef!". Seek(-1, 2) steps back one byte from the end, and ? then replaces the !,
  // giving "abXYef?".
  EXPECT_EQ(file.Seek(2, 0).m_eCode, eOK);
  EXPECT_EQ(file.Write("XY", 2).m_eCode, eOK);
  EXPECT_EQ(file.SeekToEnd().m_eCode, eOK);
  EXPECT_EQ(file.Write("!", 1).m_eCode, eOK);
  EXPECT_EQ(file.Seek(-1, 2).m_eCode, eOK);
  EXPECT_EQ(file.Write("?", 1).m_eCode, eOK);
  EXPECT_EQ(file.Seek(-100, 1).m_eCode, 15);  // before the start: bad seek
  // The count adds the bytes handed to each successful write (6 + 2 + 1 + 1), not the file's size
  // of 7. The failed seek adds nothing.
  EXPECT_EQ(file.GetBytesWritten(), 10u);
  EXPECT_EQ(file.Flush().m_eCode, eOK);
  // Even after a flush, the path still shows the old file. The new contents take its place only at
  // Close.
  EXPECT_EQ(ReadFileText(path), "old contents");  // until the new file is whole
  EXPECT_EQ(file.Close().m_eCode, eOK);
  EXPECT_EQ(file.Close().m_eCode, eFileClosed);
  EXPECT_EQ(ReadFileText(path), "abXYef?");
}

TEST(FileHandler, WithoutAFile) {
  CFileHandler file;
  // With no file open, a write reports success but counts nothing, while seeks report eNotCreated.
  EXPECT_EQ(file.Write("abc", 3).m_eCode, eOK);  // nothing written, not a failure
  EXPECT_EQ(file.GetBytesWritten(), 0u);
  EXPECT_EQ(file.Seek(0, 0).m_eCode, eNotCreated);
  EXPECT_EQ(file.SeekToBegin().m_eCode, eNotCreated);
  EXPECT_EQ(file.SeekToEnd().m_eCode, eNotCreated);
  EXPECT_EQ(file.Close().m_eCode, eFileClosed);
}

TEST(FileHandler, FullDiskFailsTheWritesItHoldsWithoutCountingThem) {
  {
    CFileHandler file;
    // A buffer of 0 sends each write straight to the disk. On /dev/full every write fails at once,
    // yet the file stays open.
    file.SetWriteBufferBytes(0);
    ASSERT_EQ(file.Create("/dev/full").m_eCode, eOK);
    EXPECT_EQ(file.Write("abc", 3).m_eCode, 19);
    EXPECT_EQ(file.WriteChecked("abc", 3).m_eCode, 19);
    EXPECT_EQ(file.GetBytesWritten(), 0u);
    EXPECT_TRUE(file.IsOpen());
  }
  // Held writes fail where they go to the disk: a flush, a seek, the write
  // that overflows the buffer, the close.
  const std::vector<uint8_t> big(CFileHandler::kWriteBufferBytes);
  const std::function<SStatus(CFileHandler&)> passes[] = {
      [](CFileHandler& f) { return f.Flush(); },
      [](CFileHandler& f) { return f.Seek(0, 0); },
      [&big](CFileHandler& f) { return f.Write(big.data(), static_cast<uint32_t>(big.size())); },
      [](CFileHandler& f) { return f.Close(); },
  };
  for (const auto& pass : passes) {
    CFileHandler file;
    ASSERT_EQ(file.Create("/dev/full").m_eCode, eOK);
    EXPECT_EQ(file.Write("abc", 3).m_eCode, eOK);
    EXPECT_EQ(file.Write("de", 2).m_eCode, eOK);
    EXPECT_EQ(file.GetBytesWritten(), 5u);
    EXPECT_EQ(pass(file).m_eCode, 19);
    // The failing pass also drops the 5 bytes counted before it, so the count returns to 0.
    EXPECT_EQ(file.GetBytesWritten(), 0u);
  }
}

// A new file whose handler holds at most 8 bytes before they go to the disk.
class FileHandlerHolding8 : public ::testing::Test {
 protected:
  void SetUp() override {
    // The buffer size is set before Create.
    file.SetWriteBufferBytes(8);
    ASSERT_EQ(file.Create(path).m_eCode, eOK);
  }
  CTempDir dir;
  const std::string path = dir.File("out.map");
  CFileHandler file;
};

TEST_F(FileHandlerHolding8, HeldWritesReachTheFileInOrderAroundSeeks) {
  ASSERT_TRUE(file.Write("0000", 4).IsOK());
  // 4 + 6 bytes would exceed the 8 held, so "0000" goes out first and "abcdef" is held in its
  // place. The next 10 bytes exceed the buffer on their own, so the held bytes go first and then
  // the 10. The count reaches 4 + 6 + 10 + 4 + 1 = 25, while the file holds 21 bytes.
  ASSERT_TRUE(file.Write("abcdef", 6).IsOK());       // passes the 8 bytes: "0000" goes first
  ASSERT_TRUE(file.Write("0123456789", 10).IsOK());  // larger than the buffer: straight through
  ASSERT_TRUE(file.SeekToBegin().IsOK());
  ASSERT_TRUE(file.Write("HEAD", 4).IsOK());  // a header rewritten in place
  ASSERT_TRUE(file.SeekToEnd().IsOK());
  ASSERT_TRUE(file.Write("!", 1).IsOK());
  EXPECT_EQ(file.GetBytesWritten(), 25u);
  ASSERT_TRUE(file.Close().IsOK());
  EXPECT_EQ(ReadFileText(path), "HEADabcdef0123456789!");
}

TEST_F(FileHandlerHolding8, PartsAreOneWriteInTheirOrder) {
  // A null part of length 0 is skipped.
  EXPECT_TRUE(file.WriteParts({{"ab", 2}, {nullptr, 0}, {"cd", 2}}).IsOK());
  EXPECT_TRUE(file.WriteParts({{"efg", 3}, {"hi", 2}}).IsOK());         // passes the 8 bytes: "abcd" goes first
  EXPECT_TRUE(file.WriteParts({{"01234", 5}, {"56789", 5}}).IsOK());  // larger than the buffer
  // A null part with a nonzero length fails the whole call. Neither its bytes nor the x are
  // counted (4 + 5 + 10 = 19) or reach the file.
  EXPECT_EQ(file.WriteParts({{"x", 1}, {nullptr, 1}}).m_eCode, eNullPointer);
  EXPECT_EQ(file.GetBytesWritten(), 19u);
  ASSERT_TRUE(file.Close().IsOK());
  EXPECT_EQ(ReadFileText(path), "abcdefghi0123456789");

  // On a full disk no part of a failed write is counted, held or not.
  for (uint32_t buffer : {0u, 8u}) {
    CFileHandler full;
    full.SetWriteBufferBytes(buffer);
    ASSERT_EQ(full.Create("/dev/full").m_eCode, eOK);
    const SStatus first = full.WritePartsChecked({{"abc", 3}, {"de", 2}});
    // With an 8-byte buffer the first 5 bytes are only held, so the call succeeds. The next 5
    // would pass 8 and go to the disk, where the write fails and the count falls back to 0.
    EXPECT_EQ(first.m_eCode, buffer ? eOK : 19) << buffer;
    if (buffer) {
      EXPECT_EQ(full.WritePartsChecked({{"fgh", 3}, {"ij", 2}}).m_eCode, 19);
    }
    EXPECT_EQ(full.GetBytesWritten(), 0u) << buffer;
  }
}

TEST(FileHandler, OpenExisting) {
  CTempDir dir;
  WriteFileText(dir.File("empty.map"), "");
  WriteFileText(dir.File("data.map"), "12345");
  CFileHandler file;
  // A missing file and an empty file get different codes, and both leave the handler closed.
  EXPECT_EQ(file.OpenExisting(dir.File("none.map")).m_eCode, eInvalidFormat);
  EXPECT_EQ(file.OpenExisting(dir.File("empty.map")).m_eCode, eBufferIsFull);
  EXPECT_FALSE(file.IsOpen());
  ASSERT_EQ(file.OpenExisting(dir.File("data.map")).m_eCode, eOK);
  // The count starts at the existing size of 5, and writing starts at position 0. The trace: "ab"
  // over "12", then c at the end, gives "ab345c" and a count of 5 + 2 + 1 = 8. Free keeps these
  // in-place writes.
  EXPECT_EQ(file.GetBytesWritten(), 5u);
  EXPECT_EQ(file.OpenExisting(dir.File("data.map")).m_eCode, eFileAlreadyOpen);
  EXPECT_EQ(file.Write("ab", 2).m_eCode, eOK);  // at the start
  EXPECT_EQ(file.SeekToEnd().m_eCode, eOK);
  EXPECT_EQ(file.Write("c", 1).m_eCode, eOK);
  EXPECT_EQ(file.GetBytesWritten(), 8u);
  file.Free();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.GetFileName(), "");
  EXPECT_EQ(file.GetBytesWritten(), 0u);
  EXPECT_EQ(ReadFileText(dir.File("data.map")), "ab345c");
}

TEST(FileHandler, SetBufferReleasesTheFile) {
  CTempDir dir;
  CFileHandler file;
  ASSERT_EQ(file.Create(dir.File("a.map")).m_eCode, eOK);
  file.Write("ab", 2);
  // SetBuffer releases the file before its close, so the new file never appears in the folder.
  EXPECT_EQ(file.SetBuffer(0).m_eCode, eOK);
  EXPECT_FALSE(file.IsOpen());
  // A file dropped before its close is no output: nothing is left.
  EXPECT_TRUE(fs::is_empty(dir.Path()));
  EXPECT_EQ(file.GetBytesWritten(), 0u);
  EXPECT_EQ(file.SetBuffer(64).m_eCode, eOK);
  EXPECT_EQ(file.Create(dir.File("a.map")).m_eCode, eOK);
}

TEST(FileHandler, ReportErrorTellsWhetherTheCodeIsAFailure) {
  // ReportError returns 0 only for the code 0. Any other code, positive or negative, returns 1.
  EXPECT_EQ(ReportError("", 0, __LINE__, "Test"), 0);
  EXPECT_EQ(ReportError("Null Pointer", 1000, __LINE__, "Test"), 1);
  EXPECT_EQ(ReportError("", -2, __LINE__, "Test"), 1);
}

TEST(DiskSpace, MeasuredOnTheNearestExistingFolder) {
  CTempDir dir;
  // The second path names folders that do not exist yet, and it must still measure as well as an
  // existing folder does.
  for (const std::string& path : {dir.Path(), dir.File("not/yet/made/out.map")}) {
    double total = 0, freeBytes = 0, used = 0;
    EXPECT_EQ(GetDiskSpace(path, total, freeBytes, used), 1) << path;
    EXPECT_GT(total, 0.0);
    EXPECT_GE(total, freeBytes);
    EXPECT_DOUBLE_EQ(used, total - freeBytes);
    EXPECT_GE(GetFreeDiskSpace(path), 0);
    EXPECT_LT(GetFreeDiskSpace(path), kUnmeasuredDiskSpace);
    EXPECT_GT(GetTotalDiskSpace(path), 0.0);
  }
}

TEST(DiskSpace, UnmeasurableSpacePassesTheCheck) {
  double total = 1, freeBytes = 1, used = 1;
  // An empty path cannot be measured: GetDiskSpace returns 0 and zeroes all three outputs.
  // GetFreeDiskSpace then returns kUnmeasuredDiskSpace, which is above any measured value (as the
  // test above checks), so a free-space check passes.
  EXPECT_EQ(GetDiskSpace("", total, freeBytes, used), 0);
  EXPECT_EQ(total, 0.0);
  EXPECT_EQ(freeBytes, 0.0);
  EXPECT_EQ(used, 0.0);
  EXPECT_EQ(GetFreeDiskSpace(""), kUnmeasuredDiskSpace);
  EXPECT_EQ(GetTotalDiskSpace(""), 0.0);
}

}  // namespace
