/*
 * Tests loading mapping defaults from a settings file into a conversion workspace. Each numbered
 * Analog/Digital pair becomes an entry, and the record of the matching digital channel takes that
 * analog id and name. The channel header's record is added before the file is read, so a missing
 * or refused file still leaves it added. Out-of-range numbers and oversized files make the load
 * return false with an error and leave existing mappings unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Profile.h"
#include "postprocessing/ConversionWorkspace.h"
#include "postprocessing/MappingDefaults.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

// Sets only the channel id and type, so the record's analog id stays 0 until a default maps it.
void AddRecord(CConversionWorkspace& w, uint32_t id, int type) {
  SConversionChannelParams c;
  c.SetChannelId(id);
  c.SetChannelType(type);
  w.SetChannelParams(c, 1);
}

TEST(MappingDefaults, EntriesMapTheFirstRecordOfEachDigitalChannel) {
  CTempDir dir;
  const std::string ini = dir.File("VemoDefaults.ini");
  WriteFileText(ini,
                "[PostProcessing]\r\nDefault Mapping Count=3\r\nAnalog1=10001\r\nDigital1=10101\r\n"
                "Analog1Name=Electrode one\r\nAnalog2=0\r\nDigital2=10102\r\nAnalog2Name=ignored\r\n"
                "Analog3=junk\r\nDigital3=99999\r\n");
  CConversionWorkspace w;
  AddRecord(w, 10101, eChannelDigital);
  AddRecord(w, 10102, eChannelDigital);
  SConversionChannelParams mapped;
  mapped.SetChannelId(10102);
  mapped.SetAnalogChannelId(10007);
  // A second record for 10102 does not raise the count checked below, and default entry 2 must
  // overwrite its mapping to 10007 with 0.
  w.SetChannelParams(mapped, 1);
  // Digital id 99999 of entry 3 matches no record, so that entry maps nothing.
  w.SetChannelHeader({"New", 10201, eChannelDigital, 1000, 1});  // no record yet

  std::vector<SDefaultMappingEntry> entries;
  std::string error;
  ASSERT_TRUE(LoadMappingDefaults(w, ini, entries, error)) << error;
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(w.GetChannelParamsCount(), 3);  // the header's record was added first

  const SConversionChannelParams first = w.GetChannelParams(0);
  EXPECT_EQ(first.GetAnalogChannelId(), 10001u);
  EXPECT_EQ(first.GetAnalogChannelName(), "Electrode one");
  EXPECT_EQ(first.IsModified(), 1);
  const SConversionChannelParams second = w.GetChannelParams(1);
  EXPECT_EQ(second.GetAnalogChannelId(), 0u);  // unmapped, with the name of the entry before
  EXPECT_EQ(second.GetAnalogChannelName(), "Electrode one");
  EXPECT_EQ(entries[2].analogId, 0u);  // a value that is not a number reads as 0
  EXPECT_EQ(entries[2].digitalId, 99999u);
}

TEST(MappingDefaults, MissingFileChangesOnlyTheAddedRecords) {
  CTempDir dir;
  CConversionWorkspace w;
  AddRecord(w, 10101, eChannelDigital);
  w.SetChannelHeader({"New", 10201, eChannelDigital, 1000, 1});
  std::vector<SDefaultMappingEntry> entries;
  std::string error;
  ASSERT_TRUE(LoadMappingDefaults(w, dir.File("absent.ini"), entries, error));
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(w.GetChannelParamsCount(), 2);
  EXPECT_EQ(w.GetChannelParams(0).GetAnalogChannelId(), 0u);
}

TEST(MappingDefaults, ValuesOutOfRangeAreRefused) {
  CTempDir dir;
  const std::string ini = dir.File("VemoDefaults.ini");
  // The first text asks for two billion entries; the second gives an analog id one above the
  // largest 32-bit value.
  for (const char* text : {"[PostProcessing]\nDefault Mapping Count=2000000000\n",
                           "[PostProcessing]\nDefault Mapping Count=1\nAnalog1=4294967296\nDigital1=10101\n"}) {
    SCOPED_TRACE(text);
    WriteFileText(ini, text);
    CConversionWorkspace w;
    AddRecord(w, 10101, eChannelDigital);
    std::vector<SDefaultMappingEntry> entries;
    std::string error;
    EXPECT_FALSE(LoadMappingDefaults(w, ini, entries, error));
    EXPECT_NE(error.find("out of range"), std::string::npos) << error;
    // The refusal comes before any record is changed, so 10101 is still unmapped.
    EXPECT_EQ(w.GetChannelParams(0).GetAnalogChannelId(), 0u);
  }
}

// A defaults file too large to be a settings file is refused by name, as a
// damaged one is, and changes nothing but the records added first.
TEST(MappingDefaults, FileThatCannotBeReadIsRefusedByName) {
  CTempDir dir;
  const std::string ini = dir.File("VemoDefaults.ini");
  // The kMaxProfileFileBytes spaces alone reach the limit, so with the lines before them the file
  // is over it.
  WriteFileText(ini, "[PostProcessing]\nDefault Mapping Count=1\nAnalog1=10001\nDigital1=10101\n" +
                         std::string(kMaxProfileFileBytes, ' ') + "\n");
  CConversionWorkspace w;
  AddRecord(w, 10101, eChannelDigital);
  std::vector<SDefaultMappingEntry> entries;
  std::string error;
  EXPECT_FALSE(LoadMappingDefaults(w, ini, entries, error));
  // rfind from position 0 matches only at the start, so the error must begin with the file's path
  // and this cause.
  EXPECT_EQ(error.rfind(ini + ": the settings file is too large", 0), 0u) << error;
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(w.GetChannelParams(0).GetAnalogChannelId(), 0u);
}

}  // namespace
