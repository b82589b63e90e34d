// The write side of the record file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/ShellServices.h"
#include "recording/RecordFile.h"
#include "tests/support/TempDir.h"

namespace {

// Reads the whole file as bytes. A file that is empty or cannot be opened gives an empty vector,
// which is how the test sees that held words have not reached the disk yet.
std::vector<uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(RecordFileWriting, HeldWordsGoOutBeforeTheNextBlockAndTheEndMarkOnClose) {
  CTempDir dir;
  const std::string path = dir.File("w.map");
  // Words are two bytes each. Holding 2 words writes nothing, and the WriteBlock after it first
  // puts out those 4 bytes, then the head, then its 3 words.
  CRecordFile file("unused", 100, 0, 4, ShowOnShell);  // a window of 4 words
  ASSERT_EQ(file.Create(path), 0);
  EXPECT_FALSE(file.IsReadMode());
  const uint8_t held[] = {1, 2, 3, 4};
  const uint8_t head[] = {0xA0, 0xA1};
  const uint8_t words[] = {5, 6, 7, 8, 9, 10};
  ASSERT_EQ(file.HoldWords(held, 2), 1);
  EXPECT_EQ(file.HeldWords(), 2);
  EXPECT_TRUE(Bytes(path).empty());
  ASSERT_EQ(file.WriteBlock(head, sizeof head, words, 3), 1);
  EXPECT_EQ(file.HeldWords(), 0);
  // More than the window holds goes out at once.
  const uint8_t many[] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  // Five words are more than the window of 4, so they are written at once as 11..20. The single
  // word held next stays buffered until Close.
  ASSERT_EQ(file.HoldWords(many, 5), 1);
  ASSERT_EQ(file.HoldWords(held, 1), 1);
  EXPECT_GT(file.FreeSpace(), 0);
  ASSERT_EQ(file.Close(), 0);
  // The 29 bytes are 4 held, 2 of head, 6 of words, 10 written at once and 2 held until Close,
  // then five 0xFF bytes of end mark. CheckClosed later returns that length.
  const std::vector<uint8_t> expected = {1,  2,  3,  4,  0xA0, 0xA1, 5,  6, 7, 8,    9,    10,   11,   12,  13,
                                         14, 15, 16, 17, 18,   19,   20, 1, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(Bytes(path), expected);
  EXPECT_EQ(file.Path(), "no file");

  // Opened again, the file reads as closed properly.
  ASSERT_EQ(file.OpenByName(path), 0);
  bool closed = false;
  EXPECT_EQ(file.CheckClosed(closed), static_cast<int64_t>(expected.size()));
  EXPECT_TRUE(closed);
}

TEST(RecordFileWriting, DiskFullIsShownAndTheFileIsClosedWithoutEndMark) {
  CScriptedShell shell;
  // ShowOnShell messages land in shell.prompts while scoped lives, so each disk error becomes one
  // recorded prompt.
  CScopedShell scoped(shell);
  CRecordFile file("unused", 100, 0, 32, ShowOnShell);
  ASSERT_EQ(file.Create("/dev/full"), 0);
  const uint8_t words[] = {1, 2, 3, 4};
  // Every write to /dev/full fails with a full disk. WriteBlock returns 0 and closes the file.
  EXPECT_EQ(file.WriteBlock(nullptr, 0, words, 2), 0);
  EXPECT_FALSE(file.IsOpen());
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].caption, "Disk I/O error(Ostrel)");
  EXPECT_EQ(shell.prompts[0].text, "/dev/full - The disk is full");

  // Words held until the close fail there, and the close says so.
  ASSERT_EQ(file.Create("/dev/full"), 0);
  // Holding succeeds because nothing is written yet. The flush in Close fails, so Close returns 1
  // and shows a second prompt.
  ASSERT_EQ(file.HoldWords(words, 2), 1);
  EXPECT_EQ(file.Close(), 1);
  EXPECT_EQ(shell.prompts.size(), 2u);
}

}  // namespace
