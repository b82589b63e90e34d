// Recordings of known faults (tests/fixtures/repro/damage/, written by an
// independent generator) through the real program headless: the batch line
// in every format and the folder run. A sound recording loses nothing and
// ends with status 0.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "postprocessing/ConversionWorkspace.h"
#include "postprocessing/RecentFiles.h"
#include "tests/support/Files.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace {

const char* const kFormats[] = {"Text", "BinMatrix", "TxtMatrix", "Matlab"};

std::string Reproducer(const std::string& name) { return ReproFixturePath("damage/" + name); }

class DamageReproducersRun : public ::testing::Test {
 protected:
  // The batch line on file in format, into a folder of its own.
  SProgramRun Convert(const std::string& file, const std::string& format) {
    out = dir.File("out-" + format);
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    const std::string line = "=" + file + "=" + format + "=" + out + "=";
    SProgramRun run = RunProgram(SorvaleBinary(), {line}, {{"SORVALE_HOME", dir.File("home")}}, 120);
    EXPECT_FALSE(run.timedOut) << line;
    return run;
  }

  // The folder run on folder, into out with a workspace of the program
  // settings that writes map and Plexon files.
  SProgramRun RunFolder(const std::string& folder) {
    const std::string home = dir.File("home");
    out = dir.File("out-folder");
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(out);
    CConversionWorkspace workspace;
    workspace.SetPath(home + "/job.ini");
    workspace.SetOutputFolder(out);
    workspace.SetSaveAsMap(1);
    workspace.SetSaveAsPlx(1);
    EXPECT_EQ(workspace.Save(), 1);
    CRecentFiles recent(10);
    recent.AddToFront(home + "/job.ini");
    EXPECT_EQ(recent.Write(home + "/Sorvale.ini", "Post Processing Recent Workspaces"), 1);
    SProgramRun run = RunProgram(SorvaleBinary(), {folder + "/"},
                                 {{"SORVALE_HOME", home}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, 120);
    EXPECT_FALSE(run.timedOut) << folder;
    return run;
  }

  CTempDir dir;
  std::string out;
};

}  // namespace

// The second part of a recording split in two holds an erase item stamped
// just before its first block, as the part after a split does: it belongs
// to the recording, alone, in the list, and in the folder run.
TEST_F(DamageReproducersRun, TheSecondPartOfASplitRecordingIsSound) {
  const std::string parts = dir.File("parts");
  std::filesystem::copy(Reproducer("list_clean_erase_before_first_block"), parts);
  const std::string second = parts + "/List0002.map";
  WriteFileText(dir.File("parts.lsm"), parts + "/List0001.map\n" + second + "\n");
  for (const std::string& file : {second, dir.File("parts.lsm")}) {
    for (const char* format : kFormats) {
      SCOPED_TRACE(file + " " + format);
      const SProgramRun run = Convert(file, format);
      EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
      EXPECT_EQ(run.out.find("incomplete"), std::string::npos) << run.out;
    }
  }
  Convert(second, "Text");
  EXPECT_NE(ReadFileText(out + "/List0002.txt").find("Erase \t10003 \t23900 \t24099 \t200\n"), std::string::npos);
  const SProgramRun run = RunFolder(parts);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out.find("incomplete"), std::string::npos) << run.out;
}

namespace {

// A damaged reproducer, the blocks of its continuous channel 10001 in the
// recording it was made from (0: not stated), and the fewest its readers
// keep (those the damage did not touch). textOnly: its pause of 724 s makes
// matrices of hundreds of megabytes; the text alone is read.
struct SDamaged {
  const char* file;
  int blocks;
  int kept;
  bool textOnly = false;
};

int CountLines(const std::string& text, const std::string& start) {
  int count = 0;
  for (size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1))
    count += at == 0 || text[at - 1] == '\n';
  return count;
}

}  // namespace

// Bytes put in, types and stamps damaged: every reader keeps what the damage
// did not touch, exits 1 with the cause, and writes no block of moved bytes.
TEST_F(DamageReproducersRun, EveryReaderLosesOnlyWhatTheDamageTouchedAndSaysSo) {
  const SDamaged damaged[] = {
      {"pause1k_ins7_loses_after.map", 200, 199},
      {"pause1k_ins3_block_head_18_blocks.map", 200, 199},
      {"pause1k_ins4_garbled_block_kept.map", 200, 199},
      {"pause1k_type_E_block_lost_exit0.map", 200, 199},
      {"basic_random_1k_12_blocks.map", 100, 98},
      {"basic_mark_type_2_lost_exit0.map", 100, 100},
      {"basic_stream_type_2_lost_exit0.map", 100, 100},
      {"basic_erase_start_past_end.map", 100, 100},
      {"pause_ins7_length_word_26_blocks.map", 0, 0, true},
      {"twob_ins7_code_word_24_blocks.mpx", 0, 0},
  };
  for (const SDamaged& d : damaged) {
    const std::string file = Reproducer(d.file);
    for (const char* format : kFormats) {
      if (d.textOnly && std::string(format) != "Text") continue;
      SCOPED_TRACE(std::string(d.file) + " " + format);
      const SProgramRun run = Convert(file, format);
      EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
      EXPECT_NE(run.out.find("the input file is corrupted"), std::string::npos) << run.out;
    }
    SCOPED_TRACE(d.file);
    Convert(file, "Text");
    const std::string stem = std::filesystem::path(d.file).stem().string();
    const std::string text = ReadFileText(out + "/" + stem + ".txt");
    const int kept = CountLines(text, "Contin \t10001 ");
    if (d.blocks > 0) {
      EXPECT_GE(kept, d.kept);
      EXPECT_LE(kept, d.blocks);
    }
    // No block of bytes the insert moved: the garbled one's stamp, none inside the pause.
    EXPECT_EQ(text.find("10289466"), std::string::npos);
    // No erase item whose times contradict each other.
    EXPECT_EQ(text.find("Erase \t10003 \t24780"), std::string::npos);
  }
}
