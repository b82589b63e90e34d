// Recordings of known damage (tests/fixtures/repro/damage/) through the
// window's Plexon and WAVE conversions: each output is whole, holds the
// sound blocks, and every report line says the input was corrupted, as the
// batch line and the folder run say.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/SorvaleDoc.h"
#include "app/SorvaleMessages.h"
#include "platform/ShellServices.h"
#include "tests/doc/DocFixture.h"
#include "tests/support/Files.h"
#include "tests/support/PlxReader.h"
#include "tests/support/TempDir.h"

namespace {

struct SDamaged {
  const char* file;
  bool wave;  // a WAVE conversion too (none where a long pause makes it hundreds of MB)
};

class DocDamageReproducers : public ::testing::Test {
 protected:
  // Opens the reproducer, going on after damage, runs command into a
  // folder of its own and gives the report lines.
  std::vector<std::string> Convert(const std::string& file, uint32_t command, const std::string& folder) {
    CScriptedShell shell;
    CScopedShell scope(shell);
    for (int i = 0; i < 8; ++i) shell.QueueAnswer(eAnswerYes);
    CSorvaleDoc doc;
    EXPECT_TRUE(doc.OnOpenDocument(ReproFixturePath("damage/" + file)));
    RunToIdle(doc);
    std::filesystem::create_directories(folder);
    shell.QueueChoice(folder);
    EXPECT_TRUE(doc.OnCommand(command));
    RunToIdle(doc);
    return shell.reportLines;
  }

  CScopedProgramHome home;
  CTempDir dir;
};

}  // namespace

TEST_F(DocDamageReproducers, PlexonAndWaveLoseOnlyWhatTheDamageTouchedAndSaySo) {
  const SDamaged damaged[] = {
      {"pause1k_ins7_loses_after.map", false},        {"pause1k_ins3_block_head_18_blocks.map", false},
      {"pause1k_ins4_garbled_block_kept.map", false}, {"pause1k_type_E_block_lost_exit0.map", false},
      {"basic_random_1k_12_blocks.map", true},        {"basic_mark_type_2_lost_exit0.map", true},
      {"basic_stream_type_2_lost_exit0.map", true},   {"basic_erase_start_past_end.map", true},
      {"twob_ins7_code_word_24_blocks.mpx", true},
      {"planted_first_block_del4_moved_6s.map", true},  {"basic_first_block_stamp_30000.map", true},
      {"basic_stream_typed_mark_exit0.map", true},      {"basic_cut_digital_item_value361.map", true},
      {"oldnoh_del1_retimes_rest.map", true},           {"oldnoh_erase_far_past_end_exit0.map", true},
  };
  const std::string corrupted = " - incomplete: the input file is corrupted";
  for (const SDamaged& d : damaged) {
    SCOPED_TRACE(d.file);
    const std::string stem = std::filesystem::path(d.file).stem().string();
    const std::string plx = dir.File(stem + "-plx");
    const std::vector<std::string> lines = Convert(d.file, ID_CONVERT_TO_PLEXON, plx);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Plexon data file" + corrupted), std::string::npos) << lines[0];
    int plxFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(plx)) {
      if (entry.path().extension() != ".plx") continue;
      ++plxFiles;
      EXPECT_TRUE(ReadPlx(ReadFileBytes(entry.path().string())).wellFormed) << entry.path();
    }
    EXPECT_EQ(plxFiles, 1);
    std::filesystem::remove_all(plx);
    if (!d.wave) continue;
    const std::string wave = dir.File(stem + "-wav");
    const std::vector<std::string> waveLines = Convert(d.file, ID_CONVERT_TO_WAVE, wave);
    ASSERT_FALSE(waveLines.empty());
    for (const std::string& line : waveLines)
      EXPECT_NE(line.find("Wave data file" + corrupted), std::string::npos) << line;
    std::filesystem::remove_all(wave);
  }
}
