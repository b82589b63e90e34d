/*
 * Tests CRecordFile, which reads a recording through a window of fixed size. GetRecordAt returns a
 * view of the record at an offset or a status: end, end mark, or damaged with its cause. Resync
 * looks for the next board record after an offset, CheckClosed looks for the five-byte end mark,
 * and Rewind starts over. Files are built with CMapFileBuilder or from raw records and written by
 * SReaderFixture, which keeps their bytes so every returned view can be compared with the file.
 * Small windows force reloads at record edges, and each read-ahead setting must give the same walk
 * as direct reads.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/ShellServices.h"
#include "recording/MapRecords.h"
#include "recording/RecordFile.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/TempDir.h"

using mapbuild::CBoardItems;
using mapbuild::CMapFileBuilder;

namespace {

// The view must hold exactly the file's bytes at its offset.
void ExpectSameBytes(const SRecordView& v, const std::vector<uint8_t>& file) {
  // The view must lie within the file before its bytes are compared, so a view reaching past the
  // end fails here rather than reading outside the vector.
  ASSERT_GE(v.offset, 0);
  ASSERT_LE(size_t(v.offset) + v.length, file.size());
  EXPECT_EQ(0, std::memcmp(v.data, file.data() + v.offset, v.length)) << "at " << v.offset;
}

// A small recording with every kind of record: header section, data section
// of mixed lengths, end mark.
CMapFileBuilder MixedRecording(int64_t* dataStart = nullptr) {
  // Builds the header section in this order: header, system, board, two channels, compact digital,
  // port, group, subgroup. The types read back are checked against this order below.
  CMapFileBuilder b;
  b.Header({.mapFormat = 4});
  b.System({.boards = 1, .groups = 1});
  b.Board({.channelRecords = 5, .analogIn = 2, .digitalIn = 1, .name = "DAP5200a", .portRecords = 1});
  b.Channel(mapbuild::Continuous(10001, "Ch1", 10));
  b.Channel(mapbuild::Level(10002, "Spikes", 0.5f, 1.0f));
  b.CompactDigital(11001, 1.0f, "Din");
  b.Port({.layout = 4, .id = 12000, .name = "Port0"});  // ends the channel records
  b.Group({.subGroupRecords = 1});
  b.SubGroup({.members = {10001}});
  // The size after the last definition record is where the data section starts.
  const int64_t data = b.Size();
  if (dataStart) *dataStart = data;
  for (int i = 0; i < 12; ++i) {
    // Sample counts run 1 + (i*7) % 23, giving 1, 8, 15, 22, 6 and so on, so the data records have
    // many lengths.
    std::vector<int16_t> samples(size_t(1 + (i * 7) % 23), int16_t(i));
    b.AnalogData(10001, samples, uint32_t(i * 100));
    b.BoardData(1, CBoardItems().Analog(10001, std::vector<int16_t>(8, 1), 5).Digital(11001, 9, 1).Port(12000, 3, 4));
    // i = 0, 3, 6 and 9 give four mark records, counted as '8' below.
    if (i % 3 == 0) b.Mark(10001, uint64_t(i));
    // i = 1, 5 and 9 give three stream events, counted as 'E' below.
    if (i % 4 == 1) b.StreamEvent(uint32_t(i), CMapFileBuilder::StreamRecord('C', 1, {1, 2, 3}));
    // One channel record inside the data section, counted as '2' below.
    if (i == 5) b.Channel(mapbuild::Digital(11002, "stray"));  // stepped over in the data
  }
  b.EndMark();
  return b;
}

// Keeps the path and the exact bytes written, so views can be compared with the file.
struct SReaderFixture {
  CTempDir dir;
  // dir is declared first, so it already exists when path is made from it.
  std::string path = dir.File("rec.map");
  std::vector<uint8_t> bytes;

  void Write(const CMapFileBuilder& b) {
    b.Save(path);
    bytes = b.Bytes();
  }
  void Write(const std::vector<uint8_t>& raw) {
    WriteFileBytes(path, raw);
    bytes = raw;
  }
};

}  // namespace

TEST(RecordFile, WalksHeaderByLinksAndDataByLengthThroughATinyWindow) {
  SReaderFixture f;
  int64_t dataStart = 0;
  f.Write(MixedRecording(&dataStart));
  CRecordFile file(f.path, 100, 0, 64, ShowOnShell);  // 128 bytes: many reloads
  ASSERT_EQ(file.OpenForRead(), 0);
  // A second open of a file that is already open gives -1.
  ASSERT_EQ(file.OpenForRead(), -1);

  // Header section: follow the links of the definition records; the port
  // record is stepped over by its length.
  std::string headerTypes;
  int64_t at = 0;
  maprec::SMapVersion version;
  while (at < dataStart) {
    SRecordResult r = file.GetRecordAt(at);
    ASSERT_TRUE(r) << "at " << at;
    ExpectSameBytes(r.view, f.bytes);
    headerTypes += r.view.Type();
    if (r.view.Type() == 'h') version = maprec::VersionOfHeader(&r.view);
    at = r.view.Type() == 'b' ? maprec::NextByLength(r.view) : maprec::NextByLink(r.view);
  }
  // One letter per record in build order: h for the header, 0 system, 1 board, 2 for each of the
  // two channels, S compact digital, b port, 3 group, 4 subgroup.
  EXPECT_EQ(headerTypes, "h0122Sb34");
  EXPECT_EQ(version.mapFormat, 4);
  EXPECT_EQ(at, dataStart);

  // Data section: record after record until the end mark.
  std::string dataTypes;
  SRecordResult r;
  // Stops at the first result that is not a record; here that is the end mark.
  while ((r = file.GetRecordAt(at))) {
    ExpectSameBytes(r.view, f.bytes);
    EXPECT_NE(maprec::ClassifyDataRecord(r.view), maprec::EDataRecordClass::eCorrupt);
    dataTypes += r.view.Type();
    at = maprec::NextByLength(r.view);
  }
  EXPECT_EQ(r.status, ERecordStatus::eEndMark);
  EXPECT_TRUE(file.AtEnd());
  // The end mark is the last five bytes, and the walk stops at its offset.
  EXPECT_EQ(at, int64_t(f.bytes.size()) - 5);
  EXPECT_EQ(std::count(dataTypes.begin(), dataTypes.end(), '5'), 12);
  EXPECT_EQ(std::count(dataTypes.begin(), dataTypes.end(), '7'), 12);
  EXPECT_EQ(std::count(dataTypes.begin(), dataTypes.end(), '8'), 4);
  EXPECT_EQ(std::count(dataTypes.begin(), dataTypes.end(), 'E'), 3);
  EXPECT_EQ(std::count(dataTypes.begin(), dataTypes.end(), '2'), 1);
  // A 128-byte window over this file must be reloaded many times.
  EXPECT_GT(file.LoadCount(), 10u);

  // Rewind clears the end flag and serves the file again from the start.
  file.Rewind();
  EXPECT_FALSE(file.AtEnd());
  EXPECT_EQ(file.WindowStart(), 0);
  EXPECT_EQ(file.GetRecordAt(0).view.Type(), 'h');
}

namespace {

// A record of the given length field with body bytes filling it (type '5').
std::vector<uint8_t> RawRecord(uint16_t length, char type = '5', size_t bodyBytes = SIZE_MAX) {
  // By default the body fills the length less the four header bytes. A different bodyBytes makes
  // the length field disagree with the bytes actually there, which produces damaged records.
  if (bodyBytes == SIZE_MAX) bodyBytes = length >= 4 ? length - 4 : 0;
  // The length is stored little-endian in bytes 0 and 1, the type in byte 2 and zero in byte 3;
  // the body is filled with 0x11.
  std::vector<uint8_t> r = {uint8_t(length), uint8_t(length >> 8), uint8_t(type), 0};
  r.resize(4 + bodyBytes, 0x11);
  return r;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Five 0xFF bytes make the end mark.
const std::vector<uint8_t> kEndMark(5, 0xFF);

}  // namespace

TEST(RecordFile, RecordReachingTheWindowEndRestartsTheWindow) {
  struct Case {
    uint16_t secondLength;
    int64_t windowStartAfter;
  } cases[] = {
      {18, 0},   // ends at byte 30 of a 32-byte window: served in place
      {20, 12},  // ends exactly at the window's last byte: reloaded at its offset
      {24, 12},  // straddles the window end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secondLength);
    SReaderFixture f;
    f.Write(Concat({RawRecord(12), RawRecord(c.secondLength), RawRecord(40), kEndMark}));
    // 16 words give a 32-byte window, loaded from 0 by the first read; the second record starts at
    // 12.
    CRecordFile file(f.path, 100, 0, 16, ShowOnShell);
    ASSERT_EQ(file.OpenForRead(), 0);
    ASSERT_TRUE(file.GetRecordAt(0));
    SRecordResult r = file.GetRecordAt(12);
    ASSERT_TRUE(r);
    EXPECT_EQ(r.view.length, c.secondLength);
    ExpectSameBytes(r.view, f.bytes);
    // A window start of 12 means the window was reloaded starting at the second record.
    EXPECT_EQ(file.WindowStart(), c.windowStartAfter);
  }
}

// Most files here are 17 bytes: a 12-byte record, then the end mark at 12. Offset 17 is the file
// length, so it gives a plain end, and only the end mark sets AtEnd. With a 30-byte record, the
// end mark spans the end of the 32-byte window and is still found. Three 0xFF bytes read as an odd
// length, and a single leftover byte counts as cut by the end of the file.
TEST(RecordFile, EndHandling) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int64_t preload;  // offset read first (-1: none)
    int64_t offset;
    ERecordStatus status;
    ERecordDamage damage;
    bool atEnd;
  } cases[] = {
      {"end mark", Concat({RawRecord(12), kEndMark}), 0, 12, ERecordStatus::eEndMark, ERecordDamage::eNone, true},
      {"at the file length", Concat({RawRecord(12), kEndMark}), 0, 17, ERecordStatus::eEnd, ERecordDamage::eNone,
       false},
      {"beyond the file", Concat({RawRecord(12), kEndMark}), -1, 4000, ERecordStatus::eEnd, ERecordDamage::eNone,
       false},
      {"negative offset", Concat({RawRecord(12), kEndMark}), -1, -2, ERecordStatus::eEnd, ERecordDamage::eNone, false},
      {"record cut by the end of the file", Concat({RawRecord(12), RawRecord(20, '5', 6)}), 0, 12,
       ERecordStatus::eDamaged, ERecordDamage::eCutByEndOfFile, false},
      {"end mark across the window end", Concat({RawRecord(30), kEndMark}), 0, 30, ERecordStatus::eEndMark,
       ERecordDamage::eNone, true},
      {"end mark cut short", Concat({RawRecord(12), std::vector<uint8_t>(3, 0xFF)}), 0, 12, ERecordStatus::eDamaged,
       ERecordDamage::eOddLength, false},
      {"one byte left", Concat({RawRecord(12), std::vector<uint8_t>(1, 0)}), 0, 12, ERecordStatus::eDamaged,
       ERecordDamage::eCutByEndOfFile, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SReaderFixture f;
    f.Write(c.bytes);
    CRecordFile file(f.path, 100, 0, 16, ShowOnShell);
    ASSERT_EQ(file.OpenForRead(), 0);
    if (c.preload >= 0) {
      // Reading preload first loads the window, so the request is served against a loaded window
      // rather than straight after opening.
      ASSERT_TRUE(file.GetRecordAt(c.preload));
    }
    SRecordResult r = file.GetRecordAt(c.offset);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.damage, c.damage);
    // Only an end mark sets AtEnd; a plain end at or past the file length does not.
    EXPECT_EQ(file.AtEnd(), c.atEnd);
    // Damaged results can still carry a view, and that view must lie within the file too.
    if (r.view.data) ExpectSameBytes(r.view, f.bytes);
  }

  // A reader that never opened its file gives end, not damage.
  CRecordFile closed("/nonexistent/none.map", 100, 0, 16, ShowOnShell);
  EXPECT_EQ(closed.GetRecordAt(0).status, ERecordStatus::eEnd);
}

TEST(RecordFile, CheckClosedOnlyWhenFiveEndMarkBytesWereRead) {
  std::vector<uint8_t> almost = Concat({RawRecord(12), kEndMark});
  // The last byte becomes 0xFE, so only four end-mark bytes remain.
  almost.back() = 0xFE;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool closed;
  } cases[] = {
      {"closed recording", MixedRecording().Bytes(), true},
      {"four end-mark bytes", almost, false},
      {"no end mark", RawRecord(12), false},
      {"three-byte file", std::vector<uint8_t>(3, 0xFF), false},
      {"only the end mark", kEndMark, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SReaderFixture f;
    f.Write(c.bytes);
    CRecordFile file(f.path, 100, 0, 16, ShowOnShell);
    ASSERT_EQ(file.OpenForRead(), 0);
    // Preset to the opposite value so each case proves that closed is written.
    bool closed = !c.closed;
    // The result is the file length in every case.
    EXPECT_EQ(file.CheckClosed(closed), int64_t(c.bytes.size()));
    EXPECT_EQ(closed, c.closed);
    // The reader still serves records after the check.
    if (c.bytes.size() > 12) {
      EXPECT_NE(file.GetRecordAt(0).status, ERecordStatus::eEnd);
    }
  }
  CRecordFile notOpen("/nonexistent/none.map", 100, 0, 16, ShowOnShell);
  bool closed = true;
  // A reader that is not open returns 0 and sets closed to false.
  EXPECT_EQ(notOpen.CheckClosed(closed), 0);
  EXPECT_FALSE(closed);
}

// Resync returns the offset of the first record after from whose type byte, two bytes in, is '7';
// 0 means none was found. A '7' at 21 gives 19, and a '7' at 26 gives 24 once from is past the
// first one.
TEST(RecordFile, ResyncFindsTheNextBoardRecordAtAnyOffset) {
  CMapFileBuilder board;
  board.BoardData(1, CBoardItems().Digital(11001, 5, 1));
  const std::vector<uint8_t> boardRecord = board.Bytes();  // type '7' at its byte 2

  std::vector<uint8_t> oddSeven(40, 0);
  oddSeven[21] = '7';  // odd offset: after an odd shift, records lie there too
  oddSeven[26] = '7';

  std::vector<uint8_t> acrossChunks = Concat({std::vector<uint8_t>(40, 0), boardRecord, kEndMark});

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int64_t from;
    int64_t expected;
  } cases[] = {
      {"'7' at an odd offset", oddSeven, 10, 19},
      {"'7' at an even offset after the start", oddSeven, 22, 24},
      {"type in the first word of the next chunk", acrossChunks, 10, 40},
      {"no board record after the offset", Concat({boardRecord, std::vector<uint8_t>(60, 0), kEndMark}), 20, 0},
      {"offset beyond the file", acrossChunks, 4000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SReaderFixture f;
    f.Write(c.bytes);
    CRecordFile file(f.path, 100, 0, 16, ShowOnShell);  // 32-byte chunks
    ASSERT_EQ(file.OpenForRead(), 0);
    EXPECT_EQ(file.Resync(c.from), c.expected);
    // A found record becomes the window start, so it is served without another load.
    if (c.expected == 40) {
      EXPECT_EQ(file.WindowStart(), 40);
      SRecordResult r = file.GetRecordAt(40);
      ASSERT_TRUE(r);
      EXPECT_EQ(r.view.Type(), '7');
      ExpectSameBytes(r.view, f.bytes);
    }
  }
}

// Length fields under 4 cannot hold the four header bytes. 9 and 0xFFFF are odd. 40 and 0xFFFE are
// even but longer than the 32-byte window. With a 40000-word window, 0xFFFE fits the window but
// runs past the end of the file.
TEST(RecordFile, DamagedFilesAreReportedNeverReadPast) {
  // Good records, then the damaged one, then a board record a resync finds.
  CMapFileBuilder tail;
  tail.BoardData(1, CBoardItems().Digital(11001, 5, 1));
  tail.EndMark();
  const std::vector<uint8_t> good = Concat({RawRecord(12), RawRecord(8)});
  struct Case {
    const char* what;
    std::vector<uint8_t> damaged;  // placed at offset 20
    int windowWords;
    ERecordDamage damage;
  } cases[] = {
      {"length 0", Concat({RawRecord(0, '5', 12)}), 16, ERecordDamage::eTooShort},
      {"length 2", Concat({RawRecord(2, '5', 12)}), 16, ERecordDamage::eTooShort},
      {"length 3", Concat({RawRecord(3, '5', 12)}), 16, ERecordDamage::eTooShort},
      {"odd length", Concat({RawRecord(9, '5', 12)}), 16, ERecordDamage::eOddLength},
      {"length 0xFFFF", Concat({RawRecord(0xFFFF, '5', 12)}), 16, ERecordDamage::eOddLength},
      {"longer than the window", Concat({RawRecord(40, '5', 36)}), 16, ERecordDamage::eLongerThanWindow},
      {"largest length, small window", Concat({RawRecord(0xFFFE, '5', 12)}), 16, ERecordDamage::eLongerThanWindow},
      {"past the end of the file", Concat({RawRecord(0xFFFE, '5', 12)}), 40000, ERecordDamage::eCutByEndOfFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SReaderFixture f;
    f.Write(Concat({good, c.damaged, tail.Bytes()}));
    CRecordFile file(f.path, 100, 0, c.windowWords, ShowOnShell);
    ASSERT_EQ(file.OpenForRead(), 0);
    // Reading the two good records first puts the damaged one inside a loaded window, as in a real
    // walk.
    ASSERT_TRUE(file.GetRecordAt(0));
    ASSERT_TRUE(file.GetRecordAt(12));
    SRecordResult r = file.GetRecordAt(20);
    EXPECT_EQ(r.status, ERecordStatus::eDamaged);
    EXPECT_EQ(r.damage, c.damage);
    if (r.view.data) ExpectSameBytes(r.view, f.bytes);

    // The way a caller goes on: resynchronise behind the damaged record.
    const int64_t next = file.Resync(20 + 10);
    EXPECT_EQ(next, int64_t(good.size() + c.damaged.size()));
    SRecordResult board = file.GetRecordAt(next);
    ASSERT_TRUE(board);
    EXPECT_EQ(board.view.Type(), '7');
    // The end mark follows the board record directly.
    EXPECT_EQ(file.GetRecordAt(next + board.view.length).status, ERecordStatus::eEndMark);
  }
}

TEST(RecordFile, GarbageNeverLeadsOutsideTheFile) {
  // Every prefix of a recording, and the recording with each byte of its data
  // section set to 0xFF in turn, read the way the document reads it.
  CMapFileBuilder b;
  b.AnalogData(10001, {1, 2, 3}, 4);
  b.BoardData(1, CBoardItems().Analog(10001, {1, 2}, 3).Erase(0, 1, 2));
  b.StreamEvent(1, CMapFileBuilder::StreamRecord('C', 1, {7}));
  b.EndMark();
  std::vector<std::vector<uint8_t>> files;
  // Prefixes from 1 byte up to the whole file.
  for (size_t n = 1; n <= b.Bytes().size(); ++n)
    files.emplace_back(b.Bytes().begin(), b.Bytes().begin() + long(n));
  for (size_t i = 0; i < b.Bytes().size(); ++i) {
    files.push_back(b.Bytes());
    files.back()[i] = 0xFF;
  }
  for (const auto& bytes : files) {
    SReaderFixture f;
    f.Write(bytes);
    // 8 words give a 16-byte window. Each walk is capped at 100 steps and stops at an end, an end
    // mark or a failed resync; only the views are checked.
    CRecordFile file(f.path, 100, 0, 8, ShowOnShell);
    ASSERT_EQ(file.OpenForRead(), 0);
    int64_t at = 0;
    for (int steps = 0; steps < 100; ++steps) {
      SRecordResult r = file.GetRecordAt(at);
      if (r.view.data) ExpectSameBytes(r.view, f.bytes);
      if (r) {
        at += r.view.length;
      } else if (r.IsDamaged()) {
        // Like a caller, the walk goes on from 10 bytes past the damaged record's start; 0 means
        // no board record remains.
        at = file.Resync(at + 10);
        if (at == 0) break;
      } else {
        break;
      }
    }
  }
}

TEST(RecordFile, OpeningAndErrorMessages) {
  CTempDir dir;
  // The reader hands its errors to its owner, who shows them.
  std::vector<SUserMessage> shown;
  // Each message handed to the owner is collected in shown.
  const FShowUserMessage show = [&](const SUserMessage& message) { shown.push_back(message); };

  CRecordFile missing(dir.File("missing.map"), 100, 0, 32000, show);
  EXPECT_EQ(missing.OpenForRead(), 1);
  WriteFileBytes(dir.File("empty.map"), {});
  CRecordFile empty(dir.File("empty.map"), 100, 0, 32000, show);
  EXPECT_EQ(empty.OpenForRead(), 1);
  // A missing or empty file fails without any message.
  EXPECT_TRUE(shown.empty());

  std::filesystem::create_directory(dir.File("folder.map"));
  CRecordFile folder(dir.File("folder.map"), 100, 0, 32000, show);
  EXPECT_EQ(folder.OpenForRead(), 1);
  // A folder cannot be read as a file; the failure shows exactly one error message naming the
  // path.
  EXPECT_EQ(shown, (std::vector<SUserMessage>{{"Disk I/O error(Ostrel)",
                                               dir.File("folder.map") + " - The file could not be accessed",
                                               EPromptKind::eError}}));

  // For causes without a text, 15 and 0 here, the caption begins with a space and the text is the
  // path alone.
  struct Case {
    int cause;
    const char* caption;
    std::string text;
  } cases[] = {
      {13, "Disk I/O error(Ostrel)", "/d/a.map - The disk is full"},
      {12, "Disk I/O error(Ostrel)", "/d/a.map - There was an attempt to lock a region that was already locked"},
      {1, "Disk I/O error(Ostrel)", "/d/a.map - An unspecified error occurred"},
      {14, "Disk I/O error(Ostrel)", "/d/a.map - The end of file was reached"},
      {15, " I/O error(Ostrel)", "/d/a.map"},
      {0, " I/O error(Ostrel)", "/d/a.map"},
  };
  CRecordFile named("/d/a.map", 100, 0, 32000, show);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    const SUserMessage expected{c.caption, c.text, EPromptKind::eError};
    // RecordFileErrorMessage builds the message, and ReportFileError must pass that same message
    // to the owner.
    EXPECT_EQ(RecordFileErrorMessage("/d/a.map", c.cause), expected);
    shown.clear();
    named.ReportFileError(c.cause);
    EXPECT_EQ(shown, std::vector<SUserMessage>{expected});
  }

  // The owners of the program show them on its shell.
  CScriptedShell shell;
  // The scripted shell receives what ShowOnShell shows while scope is alive.
  CScopedShell scope(shell);
  CRecordFile onShell("/d/a.map", 100, 0, 32000, ShowOnShell);
  onShell.ReportFileError(13);
  ASSERT_EQ(shell.prompts.size(), 1u);
  EXPECT_EQ(shell.prompts[0].caption, "Disk I/O error(Ostrel)");
  EXPECT_EQ(shell.prompts[0].text, "/d/a.map - The disk is full");
  EXPECT_EQ(shell.prompts[0].kind, EPromptKind::eError);
}

TEST(RecordFile, AClosedReaderHasNoFileAndClosesAgainHarmlessly) {
  SReaderFixture f;
  f.Write(RawRecord(12));
  CRecordFile file(f.path, 100, 0, 32000, ShowOnShell);
  ASSERT_EQ(file.OpenForRead(), 0);
  EXPECT_EQ(file.Close(), 0);
  // After Close the reader has no file, its path reads "no file", and a second Close still returns
  // 0.
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.Path(), "no file");
  EXPECT_EQ(file.Close(), 0);
}

TEST(RecordFile, OffsetsBeyondFourGigabytes) {
  // A sparse file: zeros up to 4 GiB + 16, then a board record and the end mark.
  CTempDir dir;
  const std::string path = dir.File("big.map");
  // 2^32 + 16 bytes, past what a 32-bit offset can hold.
  const int64_t at = (int64_t(1) << 32) + 16;
  CMapFileBuilder b;
  b.BoardData(2, CBoardItems().Digital(21001, 0xFFFFFFF0u, 1));
  b.EndMark();
  {
    CBinaryFile out;
    ASSERT_EQ(out.Open(path, CBinaryFile::eCreate), eCauseNone);
    ASSERT_EQ(out.Seek(at, CBinaryFile::eBegin), eCauseNone);
    ASSERT_EQ(out.Write(b.Bytes().data(), b.Bytes().size()), eCauseNone);
    ASSERT_EQ(out.Close(), eCauseNone);
  }
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // st_blocks counts 512-byte units. Above 64 MiB the zeros took real disk space, so the test is
  // skipped.
  if (int64_t(st.st_blocks) * 512 > (int64_t(1) << 26)) GTEST_SKIP() << "the file system wrote the zeros";

  CRecordFile file(path, 100, 0, 32000, ShowOnShell);
  ASSERT_EQ(file.OpenForRead(), 0);
  // The length, the end-mark check, the reads and the resync all go past 4 GiB without wrapping.
  EXPECT_EQ(file.FileLength(), at + b.Size());
  bool closed = false;
  EXPECT_EQ(file.CheckClosed(closed), at + b.Size());
  EXPECT_TRUE(closed);
  SRecordResult r = file.GetRecordAt(at);
  ASSERT_TRUE(r);
  EXPECT_EQ(r.view.offset, at);
  // The 16-bit word at byte 4 is the 2 given to BoardData.
  EXPECT_EQ(r.view.I16(4), 2);
  EXPECT_EQ(file.GetRecordAt(at + r.view.length).status, ERecordStatus::eEndMark);
  // A resync started 64 bytes before the record finds it.
  EXPECT_EQ(file.Resync(at - 64), at);
}

namespace {

// Walks a file record by record the way the document does, resynchronising
// behind damaged records, with a rewind and a resync on the way. Every view
// must hold the file's bytes; the result lists what each request gave.
// count records made by recordAt(i), then the end mark.
std::vector<uint8_t> RecordsThenEndMark(int count, const std::function<std::vector<uint8_t>(int)>& recordAt) {
  // Joins count records made by recordAt, then appends the end mark.
  std::vector<uint8_t> bytes;
  for (int i = 0; i < count; ++i) {
    const std::vector<uint8_t> record = recordAt(i);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  bytes.insert(bytes.end(), kEndMark.begin(), kEndMark.end());
  return bytes;
}

std::string WalkWithDetours(CRecordFile& file, const std::vector<uint8_t>& bytes) {
  std::string trace;
  // Each note adds one line of values separated by spaces.
  auto note = [&](auto... values) { ((trace += std::to_string(values) + ' '), ...), trace += '\n'; };
  int64_t at = 0;
  bool rewound = false;
  // Capped at 100000 steps so a walk that never ends still stops.
  for (int steps = 0; steps < 100000; ++steps) {
    const SRecordResult r = file.GetRecordAt(at);
    // The window start and load count are part of the trace, so read-ahead must give the same
    // loads, not only the same records.
    note(at, int(r.status), int(r.damage), r.view.length, file.WindowStart(), file.LoadCount());
    if (r.view.data) ExpectSameBytes(r.view, bytes);
    // At step 300 the walk rewinds to 0; at step 500 it resyncs from 3 bytes past its current
    // offset.
    if (steps == 300 && !rewound) {
      rewound = true;
      file.Rewind();
      at = 0;
    } else if (steps == 500) {
      at = file.Resync(at + 3);
      note(at);
    } else if (r) {
      at += r.view.length;
    } else if (r.IsDamaged()) {
      at = file.Resync(at + 10);
      note(at);
      // 0 means no board record remains, which ends the walk.
      if (at == 0) break;
    } else {
      break;
    }
  }
  return trace;
}

}  // namespace

TEST(RecordFile, ReadAheadGivesWhatDirectReadsGive) {
  // Records of 4 to 126 bytes around a 128-byte window, some damaged ones and
  // board records for the resyncs, then the end mark: about 40 KB.
  SReaderFixture f;
  // Lengths 4 + (i*38) % 124 are always even because 38i and 124 are both even. Once in every 150
  // records there is a 130-byte record longer than the 128-byte window, and another with the odd
  // length 9. Every seventh record is a board record for the resyncs.
  f.Write(RecordsThenEndMark(800, [](int i) {
    return i % 150 == 75    ? RawRecord(130, '5', 20)  // longer than the window
           : i % 150 == 140 ? RawRecord(9, '5', 12)    // odd length
                            : RawRecord(uint16_t(4 + (i * 38) % 124), i % 7 == 0 ? '7' : '5');
  }));

  CRecordFile direct(f.path, 100, 0, 64, ShowOnShell);
  // With read-ahead off, each reload reads the file directly; this walk is the reference.
  direct.SetReadAhead(0, 0);
  ASSERT_EQ(direct.OpenForRead(), 0);
  const std::string expected = WalkWithDetours(direct, f.bytes);
  // The reference walk must reach the end mark, or the comparison would cover less of the file.
  ASSERT_NE(expected.find(std::to_string(int(ERecordStatus::eEndMark))), std::string::npos);

  // Chunk sizes range from 129, just above the 128-byte window, up to the defaults, with one to
  // three threads.
  struct Case {
    size_t chunkBytes;
    int chunks;
    int threads;
  } cases[] = {{300, 3, 1},  {1000, 2, 1}, {129, 2, 1}, {129, 5, 3}, {300, 4, 2},
               {CReadAhead::kDefaultChunkBytes, CReadAhead::kDefaultChunks, CReadAhead::kDefaultThreads}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chunkBytes << " x " << c.chunks << " by " << c.threads);
    CRecordFile file(f.path, 100, 0, 64, ShowOnShell);
    file.SetReadAhead(c.chunkBytes, c.chunks, c.threads);
    ASSERT_EQ(file.OpenForRead(), 0);
    // The whole trace, window starts and load counts included, must match the reference.
    EXPECT_EQ(WalkWithDetours(file, f.bytes), expected);
  }
}

TEST(RecordFile, AFileCutShortAfterOpeningEndsTheWalk) {
  for (int threads : {1, 3}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    SReaderFixture f;
    f.Write(RecordsThenEndMark(400, [](int i) { return RawRecord(uint16_t(20 + (i * 14) % 100)); }));
    CRecordFile file(f.path, 100, 0, 64, ShowOnShell);
    // Uses two more chunks than threads.
    file.SetReadAhead(256, threads + 2, threads);
    ASSERT_EQ(file.OpenForRead(), 0);
    int64_t at = 0;
    for (int i = 0; i < 50; ++i) {
      SRecordResult r = file.GetRecordAt(at);
      ASSERT_TRUE(r);
      at += r.view.length;
    }
    // The file is cut after 50 records have been read, while read-ahead may hold bytes past the
    // new length.
    std::filesystem::resize_file(f.path, 5000);
    SRecordResult r;
    int steps = 0;
    // Stops at the first result that is not a record, or after 1000 steps.
    while ((r = file.GetRecordAt(at)) && ++steps < 1000) {
      ExpectSameBytes(r.view, f.bytes);  // what was read before the cut, or still there
      at += r.view.length;
    }
    // The walk ends at a record cut by the new end of the file, not at the end mark, which is
    // gone.
    EXPECT_EQ(r.status, ERecordStatus::eDamaged);
    EXPECT_EQ(r.damage, ERecordDamage::eCutByEndOfFile);
    EXPECT_LT(at, int64_t(f.bytes.size()) - 5);
    // Closing after the cut still returns 0.
    EXPECT_EQ(file.Close(), 0);
  }
}
