/*
 * Runs the recording generator as a separate program, then loads what it wrote and checks the
 * channels, the closed file and which arguments make it exit with 2. The second test also checks
 * every generated sample against its sine. It then checks that reading through read-ahead chunks
 * of several sizes and thread counts gives the same scan count and the same converted blocks as
 * direct reads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "recording/Board.h"
#include "recording/SetBoards.h"
#include "tests/recording/DataPass.h"
#include "tests/support/RecordingLoader.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

// The demo and benchmark recordings must open like any recording.
TEST(SyntheticRecording, OpensWithItsChannels) {
  CTempDir dir;
  std::string path = dir.File("demo.map");
  // Half a second of three channels; the loaded board must then hold the three analog numbers
  // 10001 to 10003 and also 11001.
  SProgramRun run = RunProgram(MakeRecordingBinary(), {path, "--channels", "3", "--seconds", "0.5"});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  SLoadedRecording rec = LoadRecording(path);
  ASSERT_TRUE(rec.opened);
  ASSERT_EQ(rec.boardCount, 1);
  for (int16_t number : {10001, 10002, 10003, 11001}) EXPECT_NE(rec.boards->FindChannel(number), nullptr) << number;
  bool closed = false;
  // CheckClosed reports through its reference argument, so closed starts false and only the call
  // can make the check pass.
  rec.file->CheckClosed(closed);
  EXPECT_TRUE(closed);

  // Zero channels is refused with exit code 2, the same code the argument refusals below expect.
  EXPECT_EQ(RunProgram(MakeRecordingBinary(), {path, "--channels", "0"}).exitCode, 2);
  // An option in the output's place, or one without its value, is refused
  // before anything is written.
  EXPECT_EQ(RunProgram(MakeRecordingBinary(), {"--help"}).exitCode, 2);
  const std::string unwritten = dir.File("unwritten.map");
  EXPECT_EQ(RunProgram(MakeRecordingBinary(), {unwritten, "--channels"}).exitCode, 2);
  EXPECT_FALSE(std::filesystem::exists(unwritten));
}

// The scan and a conversion of a recording of several read-ahead chunks give
// what direct reads give: the record counts and every block handed on.
TEST(SyntheticRecording, ScanAndConversionThroughTheReadAheadMatchDirectReads) {
  CTempDir dir;
  const std::string path = dir.File("long.map");
  SProgramRun run = RunProgram(MakeRecordingBinary(), {path, "--channels", "4", "--seconds", "16", "--rate-khz", "44"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The file must exceed five default chunks so that each read-ahead setting below works through
  // several chunks, not a single one.
  ASSERT_GT(std::filesystem::file_size(path), 5 * CReadAhead::kDefaultChunkBytes);

  struct SPass {
    int scanned = 0;
    std::vector<CFakeEngine::SData> data;
  };
  // Each pass loads the recording afresh before setting the read-ahead, so one setting never
  // carries into the next. It scans, converts into a fake engine and keeps the engine's blocks. It
  // also expects an end mark five bytes before the file's end.
  auto pass = [&](size_t chunkBytes, int chunks, int threads) {
    SPass result;
    SLoadedRecording rec = LoadRecording(path);
    EXPECT_EQ(rec.boardCount, 1);
    rec.file->SetReadAhead(chunkBytes, chunks, threads);
    result.scanned = ScanRecording(rec);
    CFakeEngine engine;
    ConvertRecording(rec, {.engine = &engine});
    result.data = std::move(engine.data_);
    EXPECT_EQ(rec.file->GetRecordAt(rec.file->FileLength() - 5).status, ERecordStatus::eEndMark);
    return result;
  };
  // Zero chunk bytes and zero chunks is the reference pass the read-ahead settings are compared
  // with.
  const SPass direct = pass(0, 0, 1);
  // The generator's sines, sample after sample, 64 samples a block.
  for (int c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    int64_t n = 0;
    for (const auto& d : direct.data) {
      if (d.id != 10001 + c) continue;
      for (int16_t word : d.words) {
        // Channel c carries 8000·sin(2π·50·(c+1)·n/44000) rounded, so 10001 holds 50 Hz and 10004
        // 200 Hz, with n counting across blocks.
        ASSERT_EQ(word, int16_t(std::lround(8000.0 * std::sin(2 * M_PI * 50.0 * (c + 1) * double(n) / 44000.0))))
            << "sample " << n;
        ++n;
      }
    }
    // 16 s at 44 kHz is 704000 samples, exactly 11000 blocks of 64, so n must reach 704000.
    EXPECT_EQ(n, 16 * 44000 / 64 * 64);
  }

  struct Case {
    size_t chunkBytes;
    int chunks;
    int threads;
  } cases[] = {{CReadAhead::kDefaultChunkBytes, CReadAhead::kDefaultChunks, CReadAhead::kDefaultThreads},
               {70001, 2, 1},
               {70001, 6, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chunkBytes << " by " << c.threads);
    const SPass ahead = pass(c.chunkBytes, c.chunks, c.threads);
    EXPECT_EQ(ahead.scanned, direct.scanned);
    ASSERT_EQ(ahead.data.size(), direct.data.size());
    // The blocks must match index by index, so the read-ahead may not reorder them.
    for (size_t i = 0; i < direct.data.size(); ++i) {
      ASSERT_EQ(ahead.data[i].id, direct.data[i].id) << i;
      ASSERT_EQ(ahead.data[i].timeStamp, direct.data[i].timeStamp) << i;
      ASSERT_EQ(ahead.data[i].words, direct.data[i].words) << i;
    }
  }
}
