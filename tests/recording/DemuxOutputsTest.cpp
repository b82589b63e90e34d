/*
 * Checks where the blocks of a converted recording go. They can become text lines filtered by an
 * export window, MATLAB collection steered by a channel filter and the direct-write option, a wave
 * file, or a raw sound dump. The last two tests check the text that single channels write. Most
 * tests build a one-board map file, save it in a temporary directory, load it back, scan it and
 * convert it. LineStamps reads the continuous lines' time stamps back out of the text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <numeric>

#include "recording/ChanDigital.h"
#include "recording/ContinAnalog.h"
#include "recording/WaveFileChannels.h"
#include "recording/WindowDisc.h"
#include "tests/recording/DataPass.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/TempDir.h"

using namespace mapbuild;

namespace {

// The item length counts the two time-stamp words as well, so the default of 6 gives four samples
// and 3 gives one.
CMapFileBuilder OneContinuous(float rateKHz, uint16_t itemLength = 6) {
  CMapFileBuilder b;
  b.Header({.appVersion = 60, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 1, .analogIn = 1, .digitalIn = 16, .name = "DAP"});
  SChannelFields channel = Continuous(10001, "A", itemLength);
  channel.rateKHz = rateKHz;
  b.Channel(channel);
  return b;
}

// Every call saves to the same "rec.map", so each call overwrites the file that the previous call
// wrote.
SLoadedRecording Load(const CMapFileBuilder& b, CTempDir& dir) {
  b.Save(dir.File("rec.map"));
  return LoadRecording(dir.File("rec.map"));
}

// Block lines only: the time stamps of the continuous lines, in order.
std::vector<int> LineStamps(const std::string& text) {
  std::vector<int> stamps;
  size_t at = 0;
  // The pattern is 16 characters long, and its leading newline keeps the "Info Contin" header line
  // from matching; the stamp field after it is 11 characters wide and padded with leading blanks,
  // which stoi skips.
  while ((at = text.find("\nContin \t10001 \t", at)) != std::string::npos) {
    at += 16;
    stamps.push_back(std::stoi(text.substr(at, 11)));
  }
  return stamps;
}

// A continuous channel that records what it is given for a MATLAB export.
class CCollectingChannel : public CContinAnalog {
 public:
  using CContinAnalog::CContinAnalog;
  // Only the unit is kept, so a test can compare how many export blocks each channel was handed,
  // and with which units.
  void AddExportBlock(const SMapWords& /*item*/, int /*itemLength*/, double /*start*/, double /*end*/,
                      CSetBoards& /*boards*/, int unit) override {
    units.push_back(unit);
  }
  std::vector<int> units;
};

}  // namespace

// At 1 kHz the window 1.0 to 2.0 covers the stamps 1000 to 2000, and both edges are inclusive.
TEST(DemuxOutputs, ExportWindowAppliesToBoardItemsOnly) {
  CScopedProgramHome home;
  CTempDir dir;
  // 1 kHz: the window is 1000 .. 2000 samples; blocks of one sample, so
  // that neighbouring stamps are no overlapping blocks.
  CMapFileBuilder b = OneContinuous(1.0f, 3);
  b.BoardData(1, CBoardItems()
                     .Analog(10001, {0}, 999)     // before the start
                     .Analog(10001, {0}, 1000)    // the first sample inside
                     .Analog(10001, {0}, 2000)    // the last sample inside
                     .Analog(10001, {0}, 2001));  // after the end
  b.AnalogData(10001, {0}, 5000);                 // '5' blocks are not windowed
  b.EndMark();
  struct SCase {
    double recordingStart, recordingEnd, exportStart, exportEnd;
    std::vector<int> stamps;
  };
  // A window equal to the recording's span keeps everything, as does -1 for both edges; a -1 start
  // with an end of 2.0 leaves the start open but still drops 2001.
  const SCase cases[] = {
      {0.0, 10.0, 1.0, 2.0, {1000, 2000, 5000}},
      {1.0, 2.0, 1.0, 2.0, {999, 1000, 2000, 2001, 5000}},  // the window is the whole recording
      {0.0, 10.0, -1.0, -1.0, {999, 1000, 2000, 2001, 5000}},
      {0.0, 10.0, -1.0, 2.0, {999, 1000, 2000, 5000}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.exportStart);
    // The recording is reloaded for each case, so the window of one case does not carry over into
    // the next.
    SLoadedRecording rec = Load(b, dir);
    ScanRecording(rec);
    rec.boards->m_dRecordingStart = c.recordingStart;
    rec.boards->m_dRecordingEnd = c.recordingEnd;
    rec.boards->m_dExportStart = c.exportStart;
    rec.boards->m_dExportEnd = c.exportEnd;
    EXPECT_EQ(LineStamps(ConvertToText(rec)), c.stamps);
  }
}

// The end, 2.0 at 1e30 kHz, is far past the 32-bit range, yet 3000000 must still count as inside
// and 996 sits above the zero start.
TEST(DemuxOutputs, WindowEdgeBeyondEveryTimeStampKeepsTheItems) {
  // At 1e30 kHz the window's end lies far beyond any 32-bit time stamp.
  CScopedProgramHome home;
  CTempDir dir;
  CMapFileBuilder b = OneContinuous(1e30f);
  b.BoardData(1, CBoardItems().Analog(10001, {0, 0, 0, 0}, 996).Analog(10001, {0, 0, 0, 0}, 3000000));
  b.EndMark();
  SLoadedRecording rec = Load(b, dir);
  ScanRecording(rec);
  rec.boards->m_dRecordingStart = 0.0;
  rec.boards->m_dRecordingEnd = 10.0;
  rec.boards->m_dExportStart = 0.0;
  rec.boards->m_dExportEnd = 2.0;
  EXPECT_EQ(LineStamps(ConvertToText(rec)), (std::vector<int>{996, 3000000}));
}

// The board has no channel records, so 10003 and 10005 are added by hand as collecting channels.
// Across the cases, a filter of -1 takes every channel; with direct write on, only a channel named
// by the filter still collects, and the port records no transitions.
TEST(DemuxOutputs, MatlabCollectionFollowsTheFilterAndDirectWrite) {
  CScopedProgramHome home;
  CTempDir dir;
  CMapFileBuilder b;
  b.Header({.appVersion = 60, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 0, .digitalIn = 16, .name = "DAP"});
  b.BoardData(1, CBoardItems()
                     .Analog(10003, {1, 2, 3, 4}, 10)
                     .Analog(10005, {1, 2, 3, 4}, 10)
                     .Port(12000, 1, 11)
                     .Port(12000, 0, 12)
                     .Port(12000, 1, 13));
  // The '5' block carries unit 4, while board items arrive with unit -1.
  b.AnalogData(10005, {1, 2, 3, 4}, 20, 4);
  b.EndMark();

  struct SCase {
    int directWrite, filter;
    std::vector<int> units3, units5;
    int transitions;
  };
  const SCase cases[] = {
      {0, -1, {-1}, {-1, 4}, 3},
      {1, 10003, {-1}, {}, 0},
      {1, -1, {}, {}, 0},
      {0, 10005, {}, {-1, 4}, 3},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.filter);
    SLoadedRecording rec = Load(b, dir);
    CBoard* board = rec.boards->GetBoard(0);
    // AddChannel takes ownership; the returned base pointer is cast back so the test can read the
    // channel's units after conversion.
    auto* c3 = static_cast<CCollectingChannel*>(board->AddChannel(std::make_unique<CCollectingChannel>(10003, board)));
    auto* c5 = static_cast<CCollectingChannel*>(board->AddChannel(std::make_unique<CCollectingChannel>(10005, board)));
    for (auto* channel : {c3, c5}) {
      // These channels have no channel record, so the item length and rate a record would give are
      // set before the scan.
      channel->m_uItemLength = 6;
      channel->m_fRate = 40.0f;
    }
    ScanRecording(rec);
    SExportOptions options;
    options.matlabDirectWrite = c.directWrite;
    rec.boards->Context().exportOptions = &options;
    board->ResetPortBuffers();
    CMemoryText text;
    const SBlockOutputs out{.text = text.File(), .matlabCollect = 1, .channelFilter = c.filter};
    // Each pass collects the blocks again, but the port keeps only the first pass's three
    // transitions.
    ConvertRecording(rec, out);
    ConvertRecording(rec, out);  // a second pass finds the buffer full
    // Collecting writes no text lines even though a text file is given.
    EXPECT_EQ(text.Text(), "");
    // The expected units are units3 listed twice, once for each pass.
    EXPECT_EQ(c3->units, [&] {
      auto u = c.units3;
      u.insert(u.end(), c.units3.begin(), c.units3.end());
      return u;
    }());
    EXPECT_EQ(c5->units.size(), 2 * c.units5.size());
    EXPECT_EQ(board->GetPort(0)->Entries(), c.transitions);
    if (c.transitions) {
      // The second transition is Port(12000, 0, 12): stamp 12, value 0.
      EXPECT_EQ(board->GetPort(0)->m_aTransitions[1], (std::pair<uint32_t, int32_t>(12, 0)));
    }
  }
}

// The board block's four samples and the '5' block's two land in order in an 8000 Hz wave file.
TEST(DemuxOutputs, ContinuousBlocksGoToTheirWaveFile) {
  CScopedProgramHome home;
  CTempDir dir;
  CMapFileBuilder b = OneContinuous(8.0f);
  b.BoardData(1, CBoardItems().Analog(10001, {1, 2, -3, 4}, 100));
  b.AnalogData(10001, {5, 6}, 104);
  b.EndMark();
  SLoadedRecording rec = Load(b, dir);
  ScanRecording(rec);
  CSetWaveFileChannels wave;
  ASSERT_EQ(wave.Init(0), 1);
  ASSERT_EQ(wave.AddChannel("A", 10001, 8000, dir.File("a.wav"), 1.0f), 1);
  ConvertRecording(rec, {.wave = &wave});
  ASSERT_EQ(wave.CloseAll(), 1);
  const std::vector<uint8_t> bytes = ReadFileBytes(dir.File("a.wav"));
  // A 44-byte header plus 6 samples of 2 bytes each.
  ASSERT_EQ(bytes.size(), 44u + 12u);
  std::vector<int16_t> samples;
  for (size_t i = 44; i < bytes.size(); i += 2) samples.push_back(int16_t(bytes[i] | bytes[i + 1] << 8));
  EXPECT_EQ(samples, (std::vector<int16_t>{1, 2, -3, 4, 5, 6}));
}

// In sound mode the text holds only the dumped channel's raw little-endian samples: 1, -2 as FE
// FF, 3, 4, then 0x0102 as 02 01. There are no restart or port lines. The explicit length of 10 is
// needed because the bytes include zeros.
TEST(DemuxOutputs, SoundModeDumpsTheChosenChannelRaw) {
  CScopedProgramHome home;
  CTempDir dir;
  CMapFileBuilder b = OneContinuous(8.0f);
  b.BoardData(1, CBoardItems().Restart(1).Analog(10001, {1, -2, 3, 4}, 100).Port(12000, 1, 5));
  b.AnalogData(10001, {0x0102}, 104);
  b.EndMark();
  SLoadedRecording rec = Load(b, dir);
  ScanRecording(rec);
  rec.boards->GetBoard(0)->m_bSoundMode = 1;
  static_cast<AChanAnalog*>(rec.boards->FindChannel(10001))->m_bDumpRaw = 1;
  CMemoryText out;
  ConvertRecording(rec, {.text = out.File()});
  EXPECT_EQ(out.Text(), std::string("\x01\x00\xFE\xFF\x03\x00\x04\x00\x02\x01", 10));
}

// With 500-sample blocks and an erase from 700 to 899, the second block prints 200 samples at 500
// to 699, then jumps to 900 for its other 300, so the third block starts at 1200. No samples are
// lost; the index skips the erased span.
TEST(ChannelText, OldContinuousFilePrintsTheRunningIndex) {
  CContinAnalog channel(10001, nullptr);  // no board: application version 0, MapFormat 3
  channel.m_nOldBlockSamples = 500;
  channel.m_bSelected = 1;
  std::vector<uint16_t> words(500);
  std::iota(words.begin(), words.end(), 0);
  const SMapWords block{reinterpret_cast<const uint8_t*>(words.data()), 500};  // little-endian host

  // Line starts and sample counts of the text of one block.
  auto lines = [&](int blocks) {
    CMemoryText text;
    for (int i = 0; i < blocks; ++i) channel.OnDataBlock({.text = text.File()}, block, 500, -1);
    std::vector<std::pair<std::string, int>> result;
    const std::string all = text.Text();
    size_t start = 0;
    while (start < all.size()) {
      const size_t end = all.find('\n', start);
      const std::string line = all.substr(start, end - start);
      const size_t samples = line.find("\t \t");
      // The sample count is the number of spaces from the "\t \t" separator on, less the
      // separator's own space.
      result.emplace_back(line.substr(0, samples), int(std::count(line.begin() + long(samples), line.end(), ' ')) - 1);
      start = end + 1;
    }
    return result;
  };
  using Lines = std::vector<std::pair<std::string, int>>;
  // After the restart the first line starts at index 0.
  channel.RestartOldBlocks();
  channel.AddErase(700, 899);
  EXPECT_EQ(lines(3), (Lines{{"Contin \t10001 \t0 ", 500},
                             {"Contin \t10001 \t500 ", 200},
                             {"Contin \t10001 \t900 ", 300},
                             {"Contin \t10001 \t1200 ", 500}}));
  EXPECT_EQ(channel.m_uRunningIndex, 1700u);

  // An interval that began before the block: the whole block follows it.
  channel.AddErase(100, 1999);
  // The erase began before index 1700, so an empty line at 1700 comes first and the whole block
  // follows at 2000.
  EXPECT_EQ(lines(1), (Lines{{"Contin \t10001 \t1700 ", 0}, {"Contin \t10001 \t2000 ", 500}}));
  EXPECT_EQ(channel.m_uRunningIndex, 2500u);
}

TEST(ChannelText, DigitalInfoLineByLayoutAndWindowLine) {
  CChanDigital digital(11001, nullptr);  // no board: old layout
  digital.m_sName = "D1";
  digital.m_fRate = 2.5f;
  digital.m_bSelected = 1;
  CMemoryText text;
  digital.WriteInfoLine(text.File(), 0.0f);
  EXPECT_EQ(text.Text(),
            "Info Digital \t11001 \t2.50000000  \t3 \tStatus=(File was created in older versions. No status "
            "available) \tD1\n");

  // 0.05 ms at 40 kHz is 2 samples, which gives the "2 \t2" fields of the line below.
  CWindowDisc window(10004, nullptr, 0.05f, 0.05f);
  window.m_fRate = 40.0f;
  window.m_bSelected = 1;
  window.m_nY1 = {1, 2, 3};
  window.m_nY2 = {-1, -2, -3};
  window.m_nX0 = {7, 8};
  window.m_uWindowFlags = {4, 5, 6};
  const std::vector<uint16_t> words{9, 8, 7, 6, 0x0000, 0x8000};  // time stamp 2^31 prints unsigned
  const SMapWords item{reinterpret_cast<const uint8_t*>(words.data()), 6};
  CMemoryText none;
  window.OnDataBlock({.text = none.File()}, item, 6, -1);
  // OnDataBlock writes no text for this channel; FormatBlockLine writes the line and also hands
  // one block to the engine.
  EXPECT_EQ(none.Text(), "");
  CMemoryText line;
  CFakeEngine engine;
  window.FormatBlockLine(&engine, line.File(), item, 6);
  EXPECT_EQ(line.Text(),
            "WindowDisc \t10004 \t2 \t2 \t2147483648 \t     1 \t    -1 \t   7 \t     2 \t    -2 \t  5\t   8 \t     3 "
            "\t    -3 \t  6\t      9      8      7      6\n");
  EXPECT_EQ(engine.data_.size(), 1u);
}
