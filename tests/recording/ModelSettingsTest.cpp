// The recording model's settings file: save and load, the backup of the
// previous file, and damaged files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Profile.h"
#include "tests/recording/ModelFixture.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

// Runs each test once per SModelVersion value, so the keys saved to the file are checked for each
// digital layout.
class ModelSettings : public ::testing::TestWithParam<SModelVersion> {};

TEST_P(ModelSettings, SavedModelLoadsBackTheSame) {
  const SModelVersion version = GetParam();
  std::unique_ptr<CSetBoards> model = MakeTestModel(version);
  CTempDir dir;
  const std::string path = dir.File("model.ini");
  std::string error;
  ASSERT_TRUE(model->SaveSettings(path, error)) << error;

  // A fresh model loads the file. It gets the saved model's app version before LoadSettings,
  // because the file's digital-channel key differs by version (see the check at the end).
  CSetBoards loaded;
  loaded.SetAppVersion(version.appVersion);
  ASSERT_TRUE(loaded.LoadSettings(path, error)) << error;
  // The comparison leaves out ports and the board tail, which the settings file does not keep, so
  // the loaded model cannot have them back.
  ExpectSameModel(*model, loaded, ECompare::eSettings);

  // The keys as the file has always had them.
  EXPECT_EQ(GetPrivateProfileString("Settings", "Version", "", path), "1");
  // Exact strings pin number formats and spacing, such as the double space before the last two
  // fields, so that files already written keep reading the same.
  EXPECT_EQ(GetPrivateProfileString("BOARD 1", "RMS", "", path), "3 1.250 0 2.500  0 0");
  EXPECT_EQ(GetPrivateProfileString("BOARD 1", "DAP time", "", path), "1.25");  // "%.1f" would lose it
  EXPECT_EQ(GetPrivateProfileString("CHANNEL 10003", "Level", "", path), "0.500  1.200  70  -300  2");
  EXPECT_EQ(GetPrivateProfileString("CHANNEL 10003", "RMS", "", path), "YES");
  EXPECT_EQ(GetPrivateProfileString("CHANNEL 10004", "ExtTrig", "", path), "10001 0.250  0.750  42  0");
  // Unused slots are written as zeros, making 16 numbers in all; here two id-value pairs are used.
  EXPECT_EQ(GetPrivateProfileString("TRIGGER 10001", "Channels", "", path), "10003 1 11001 2 0 0 0 0 0 0 0 0 0 0 0 0");
  EXPECT_EQ(GetPrivateProfileString("GROUP 2", "SubGr1", "", path),
            "4 0.125000  0.000000  1.000000  0.500000  1 10001 11017 0 0 0 0 0 0  0");
  // The old "Digital Input" key needs both conditions to hold: {1, 52} takes it, and {3, 60} takes
  // the "Duration" key.
  if (version.appVersion < 53 && version.mapFormat < 4)
    EXPECT_EQ(GetPrivateProfileString("CHANNEL 11017", "Digital Input", "", path), "250.500 0");
  else
    EXPECT_EQ(GetPrivateProfileString("CHANNEL 11017", "Duration", "", path), "250.500");
}

// Test names come from the map format alone, so the values listed must differ in map format for
// the names to stay unique.
INSTANTIATE_TEST_SUITE_P(DigitalLayouts, ModelSettings, ::testing::Values(SModelVersion{1, 52}, SModelVersion{3, 60}),
                         [](const auto& info) { return "MapFormat" + std::to_string(info.param.mapFormat); });

TEST(ModelSettingsFile, SavingMovesThePreviousFileAsideAsOni) {
  std::unique_ptr<CSetBoards> model = MakeTestModel({3, 60});
  CTempDir dir;
  const std::string path = dir.File("model.ini");
  // The backup name swaps ".ini" for ".oni". The older backup written here must be replaced by the
  // previous settings file.
  const std::string backup = dir.File("model.oni");
  { std::ofstream(backup) << "older backup\n"; }
  { std::ofstream(path) << "[Settings]\nprevious=1\n"; }
  std::string error;
  ASSERT_TRUE(model->SaveSettings(path, error)) << error;
  EXPECT_EQ(ReadFileText(backup), "[Settings]\nprevious=1\n");
  // The previous file's key is gone: saving writes a new file instead of merging into the old one.
  EXPECT_EQ(GetPrivateProfileString("Settings", "previous", "none", path), "none");
  EXPECT_EQ(GetPrivateProfileString("Settings", "Number of boards", "", path), "2");

  // A settings file named .oni keeps its backup beside it, not over itself.
  ASSERT_TRUE(model->SaveSettings(backup, error)) << error;
  // The first save moves the earlier content of model.oni aside. The second save moves the first
  // save's output to backup + ".oni", so both files then hold the full settings.
  ASSERT_TRUE(model->SaveSettings(backup, error)) << error;
  EXPECT_EQ(GetPrivateProfileString("Settings", "Number of boards", "", backup), "2");
  EXPECT_EQ(GetPrivateProfileString("Settings", "Number of boards", "", backup + ".oni"), "2");

  // Cleared so the check below sees only the text of this failure. The folder does not exist, so
  // the write fails.
  error.clear();
  EXPECT_FALSE(model->SaveSettings(dir.File("no/such/folder/model.ini"), error));
  EXPECT_NE(error.find("could not be written"), std::string::npos) << error;
}

TEST(ModelSettingsFile, DamagedFileIsRefusedAndTheModelStaysAsItWas) {
  CTempDir dir;
  const std::string good = dir.File("good.ini");
  std::string error;
  ASSERT_TRUE(MakeTestModel({3, 60})->SaveSettings(good, error)) << error;

  struct SCase {
    const char* name;
    const char* section;
    const char* key;
    const char* value;  // nullptr: the section goes
    const char* message;
  };
  // Each case changes one key, or deletes one section, in a copy of the good file; message is a
  // part of the error text that must appear.
  const SCase cases[] = {
      {"rate not a number", "CHANNEL 10001", "SampleRate", "fast", "[CHANNEL 10001] SampleRate=fast"},
      {"negative rate", "CHANNEL 11001", "SampleRate", "-1", "[CHANNEL 11001] SampleRate is negative"},
      {"too few level numbers", "CHANNEL 10003", "Level", "0.5 1.2", "[CHANNEL 10003] Level=0.5 1.2"},
      {"too many boards", "Settings", "Number of boards", "4", "Number of boards"},
      {"board missing", "BOARD 2", nullptr, nullptr, "[BOARD 2] is missing"},
      {"line count out of range", "BOARD 1", "AnIn", "100000", "AnIn"},
      {"group missing", "GROUP 2", nullptr, nullptr, "[GROUP 2] is missing"},
  };
  // before is a copy taken ahead of every load, so each refused load can be compared with the
  // model as it was.
  std::unique_ptr<CSetBoards> model = MakeTestModel({3, 60});
  CSetBoards before;
  before.CopyFrom(*model);
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(std::string(c.name) + ".ini");
    // Every case name differs, so each copy goes to a new path; copy_file with default options
    // fails on a path that already exists.
    std::filesystem::copy_file(good, path);
    if (c.value)
      WritePrivateProfileString(c.section, c.key, c.value, path);
    else
      DeletePrivateProfileSection(c.section, path);
    std::string message;
    EXPECT_FALSE(model->LoadSettings(path, message));
    // The error must name the file as well as the fault.
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    // A refused load must leave the whole model unchanged, ports and board tail included, not just
    // the parts the file holds.
    ExpectSameModel(before, *model);
  }
  std::string message;
  { std::ofstream(dir.File("empty.ini")); }
  EXPECT_FALSE(model->LoadSettings(dir.File("empty.ini"), message));
  EXPECT_NE(message.find("not a settings file"), std::string::npos) << message;
  // absent.ini is never created.
  EXPECT_FALSE(model->LoadSettings(dir.File("absent.ini"), message));
  EXPECT_NE(message.find("no such settings file"), std::string::npos) << message;
  ExpectSameModel(before, *model);
}

}  // namespace
