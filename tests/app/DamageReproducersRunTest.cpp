// Recordings of known faults (tests/fixtures/repro/damage/, written by an
// independent generator) through the real program headless: the batch line
// in every format and the folder run. A sound recording loses nothing and
// ends with status 0.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "postprocessing/ConversionWorkspace.h"
#include "postprocessing/RecentFiles.h"
#include "tests/support/Files.h"
#include "tests/support/MatPython.h"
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

// A damaged reproducer, and the lines of its text for the blocks, events,
// marks and erase items of each channel a sound reading keeps: those of
// the recording it was made from (a clean copy walked by an independent
// reading of the format's records), less those the damage touched (the
// items holding damaged bytes, and those its shift moved). The text prints
// a block an erase interval begins inside as two lines. textOnly: a pause
// of 724 s makes matrices of hundreds of megabytes; the text alone is read.
struct SDamaged {
  const char* file;
  std::map<std::string, int> lines;  // "Contin 10001": lines
  bool textOnly = false;
};

// The lines of a text by their kind and channel, for the kinds above.
std::map<std::string, int> CountItemLines(const std::string& text) {
  static const std::set<std::string> kKinds = {"Contin", "Level", "ExtTrg", "Digital", "DigPort", "Mark", "Erase"};
  std::map<std::string, int> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream cells(line);
    std::string kind, code;
    if (cells >> kind >> code && kKinds.count(kind)) ++lines[kind + " " + code];
  }
  return lines;
}

// The lines of the recordings the reproducers were made from.
std::map<std::string, int> Basic() {
  return {{"Contin 10001", 100}, {"Contin 10002", 100}, {"Level 10003", 25}, {"Digital 11001", 10},
          {"DigPort 12000", 8},  {"Mark 10001", 1},     {"Mark 10002", 1},   {"Mark 10003", 1},
          {"Erase 10003", 1}};
}
std::map<std::string, int> Pause() {
  return {{"Contin 10001", 200}, {"Contin 10002", 200}, {"Digital 11001", 20}, {"Mark 10001", 2}};
}
std::map<std::string, int> OldWithoutHeader() {
  // 50 blocks, the one the erase interval [700, 899] begins inside printed twice.
  return {{"Contin 10001", 51}, {"Digital 11001", 5}, {"DigPort 12000", 1}, {"Erase 10001", 1}};
}
std::map<std::string, int> TwoBoards() {
  return {{"Contin 10001", 100},  {"Contin 20001", 100}, {"Contin 20002", 100}, {"ExtTrg 10003", 10},
          {"Digital 11001", 13},  {"Digital 21001", 8},  {"DigPort 12000", 5},  {"DigPort 22003", 3},
          {"Mark 10001", 1},      {"Mark 20001", 1}};
}
std::map<std::string, int> Planted() {
  return {{"Contin 10001", 1000}, {"Contin 10002", 1000}, {"Contin 10003", 1000}, {"Contin 10004", 1000}};
}

// lines, less lost.
std::map<std::string, int> Less(std::map<std::string, int> lines, const std::map<std::string, int>& lost) {
  for (const auto& [key, count] : lost) {
    lines[key] -= count;
    if (lines[key] == 0) lines.erase(key);
  }
  return lines;
}

}  // namespace

// Bytes put in, types and stamps damaged: every reader keeps what the damage
// did not touch, exits 1 with the cause, and writes no item of moved bytes,
// no item at a time the damage made up, no record made up from another.
TEST_F(DamageReproducersRun, EveryReaderLosesOnlyWhatTheDamageTouchedAndSaysSo) {
  const SDamaged damaged[] = {
      // 7 bytes put into the first item of a block holding a digital event.
      {"pause1k_ins7_loses_after.map", Less(Pause(), {{"Contin 10001", 1}, {"Contin 10002", 1}, {"Digital 11001", 1}})},
      // 3 bytes put into a block's head: its items are whole and read.
      {"pause1k_ins3_block_head_18_blocks.map", Pause()},
      {"pause1k_ins4_garbled_block_kept.map", Less(Pause(), {{"Contin 10001", 1}, {"Contin 10002", 1}})},
      {"pause1k_type_E_block_lost_exit0.map", Less(Pause(), {{"Contin 10001", 1}, {"Contin 10002", 1}})},
      {"basic_random_1k_12_blocks.map",
       Less(Basic(), {{"Contin 10001", 2}, {"Contin 10002", 2}, {"DigPort 12000", 1}})},
      {"basic_mark_type_2_lost_exit0.map", Less(Basic(), {{"Mark 10002", 1}})},
      {"basic_stream_type_2_lost_exit0.map", Basic()},
      {"basic_erase_start_past_end.map", Less(Basic(), {{"Erase 10003", 1}})},
      {"pause_ins7_length_word_26_blocks.map", Less(Pause(), {{"Contin 10001", 1}, {"Contin 10002", 1}}), true},
      {"twob_ins7_code_word_24_blocks.mpx",
       Less(TwoBoards(), {{"Contin 20001", 1}, {"Contin 20002", 1}, {"Digital 21001", 1}})},
      // The stamp of 10001's first block cut by 4 bytes taken out (the other
      // first blocks of its record moved): never placed at the 6.8 s it made up.
      {"planted_first_block_del4_moved_6s.map",
       Less(Planted(), {{"Contin 10001", 1}, {"Contin 10002", 1}, {"Contin 10003", 1}, {"Contin 10004", 1}})},
      // The first block's stamp made 30,000: left out, the blocks it would overlap kept.
      {"basic_first_block_stamp_30000.map", Less(Basic(), {{"Contin 10001", 1}})},
      // A stream event typed as a mark: no mark of no channel.
      {"basic_stream_typed_mark_exit0.map", Basic()},
      // The value of the digital event that ends its block cut by a byte put in.
      {"basic_cut_digital_item_value361.map", Less(Basic(), {{"Digital 11001", 1}})},
      // A block's length word damaged in an old recording: the block lost, the erase interval still printed.
      {"oldnoh_del1_retimes_rest.map", Less(OldWithoutHeader(), {{"Contin 10001", 1}})},
      // The erase item's stamps made [1,000,199, 1,000,204], 50 s past the recording: left out.
      {"oldnoh_erase_far_past_end_exit0.map", Less(OldWithoutHeader(), {{"Contin 10001", 1}, {"Erase 10001", 1}})},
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
    if (!d.textOnly) {
      // The folder run (the pipeline) reads it alike.
      const std::string folder = dir.File("folder");
      std::filesystem::remove_all(folder);
      std::filesystem::create_directories(folder);
      std::filesystem::copy(file, folder);
      const SProgramRun run = RunFolder(folder);
      EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
      EXPECT_NE(run.out.find("the input file is corrupted"), std::string::npos) << run.out;
      std::filesystem::remove_all(out);
    }
    Convert(file, "Text");
    const std::string stem = std::filesystem::path(d.file).stem().string();
    const std::string text = ReadFileText(out + "/" + stem + ".txt");
    EXPECT_EQ(CountItemLines(text), d.lines);
    // No block of bytes the insert moved: the garbled one's stamp, none inside the pause.
    EXPECT_EQ(text.find("10289466"), std::string::npos);
    // No erase item whose times contradict each other.
    EXPECT_EQ(text.find("Erase \t10003 \t24780"), std::string::npos);
  }
}

// An old recording without a header, whose blocks carry no stamps and are
// placed one after another: the block a damaged length word took still
// counts, so every block after it keeps its time, in the text and in the
// MATLAB file (10,200 samples, as recorded). Where the damage may have taken
// an erase item, the report says the times after it are not known.
TEST_F(DamageReproducersRun, AnOldRecordingKeepsItsTimesAfterALostBlock) {
  Convert(Reproducer("oldnoh_del1_retimes_rest.map"), "Text");
  std::vector<uint32_t> stamps;
  std::istringstream text(ReadFileText(out + "/oldnoh_del1_retimes_rest.txt"));
  for (std::string line; std::getline(text, line);) {
    std::istringstream cells(line);
    std::string kind;
    uint32_t code = 0, stamp = 0;
    if (cells >> kind >> code >> stamp && kind == "Contin") stamps.push_back(stamp);
  }
  // Block n of 200 samples lies at 200 n, after the erase interval [700, 899]
  // at 200 n + 200, the block it begins inside in two pieces; block 17 was lost.
  std::vector<uint32_t> expected = {0, 200, 400, 600, 900};
  for (uint32_t n = 4; n < 50; ++n)
    if (n != 17) expected.push_back(200 * n + 200);
  EXPECT_EQ(stamps, expected);
  const SProgramRun run = Convert(Reproducer("oldnoh_del1_retimes_rest.map"), "Matlab");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(RunOnMat(out + "/oldnoh_del1_retimes_rest.mat", "print(m['CVeryOldCont'].size)"), "10200\n");

  // The recording before the damage (the length word's byte put back), and
  // with two bytes put into its first block's erase item.
  std::vector<uint8_t> bytes = ReadFileBytes(Reproducer("oldnoh_del1_retimes_rest.map"));
  bytes.insert(bytes.begin() + 7211, 0x01);
  WriteFileBytes(dir.File("old.map"), bytes);
  const SProgramRun sound = Convert(dir.File("old.map"), "Text");
  EXPECT_EQ(sound.exitCode, 0) << sound.out;
  EXPECT_EQ(CountItemLines(ReadFileText(out + "/old.txt")), OldWithoutHeader());
  bytes.insert(bytes.begin() + 262, {0x5A, 0xA5});
  WriteFileBytes(dir.File("old.map"), bytes);
  const SProgramRun untimed = Convert(dir.File("old.map"), "Text");
  EXPECT_EQ(untimed.exitCode, 1);
  EXPECT_NE(untimed.out.find("the times of the data after them are not known"), std::string::npos) << untimed.out;
}
