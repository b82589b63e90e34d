/*
 * Exercises the batch converter's file list. A CSorvaleObject reads the header records of a map
 * file built in a temporary folder and lists its channels and port as SConverterChannel entries. A
 * CBatchModeObject holds those entries, refuses files it cannot open and gives the cause, copies
 * deeply, and removes by index. Each file comes from CMapFileBuilder, so every test states which
 * records come before the first data record and what each one should turn into.
 */
#include <gtest/gtest.h>

#include "dialogs/BatchModeObject.h"
#include "tests/support/Files.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/TempDir.h"
#include "tests/support/WalkRecordings.h"

using namespace mapbuild;

namespace {

// One expected listed channel: its number, its converter type code, its rate in kHz, its sample
// count and its name.
struct SExpected {
  uint16_t number;
  int type;
  float rate;
  uint16_t samples;
  std::string name;
};

// Compares the entries in order. The count is asserted first so that every GetChannel index is in
// range, and every listed channel must be checked.
void ExpectChannels(const CSorvaleObject& entry, const std::vector<SExpected>& expected) {
  ASSERT_EQ(entry.GetChannelCount(), static_cast<int>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    const SConverterChannel* c = entry.GetChannel(static_cast<int>(i));
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(c->checkState, 1);
    EXPECT_EQ(c->channelNumber, expected[i].number);
    EXPECT_EQ(c->type, expected[i].type);
    EXPECT_FLOAT_EQ(c->samplingRate, expected[i].rate);
    EXPECT_EQ(c->sampleCount, expected[i].samples);
    EXPECT_EQ(c->name, expected[i].name);
  }
}

// Takes the fields by value and overrides only the rate, because helpers such as Level build
// fields without one.
SChannelFields WithRate(SChannelFields fields, float rateKHz) {
  fields.rateKHz = rateKHz;
  return fields;
}

}  // namespace

// The three cases vary the map format, the header length and the digital and port layouts. In each
// case the port is listed last with type 5 and number 12000, even when its record carries id 0.
// Only at format 4 does the port keep its own rate; otherwise it takes the 1.5 kHz of its digital
// line. The channel of mode 7 is left out, so four entries are expected.
TEST(BatchModeObject, HeaderScanListsChannelsAndPortsByMapFormat) {
  CTempDir dir;
  struct SCase {
    const char* name;
    uint8_t mapFormat;
    uint16_t headerLength;
    bool newDigitalLayout;
    SPortFields port;
    std::vector<SExpected> expected;
  };
  // Sample counts: a continuous item of 252 words holds 250 samples; a level
  // channel at 24 kHz with 1.5 and 2.0 ms windows holds 36 + 48 = 84.
  const SCase cases[] = {
      {"format 4: the port keeps its own rate and name at 18", 4, 60, true,
       {.layout = 4, .id = 12000, .rateKHz = 2.5f, .name = "PortA"},
       {{10001, 0, 40.0f, 250, "Cont"}, {10002, 1, 24.0f, 84, "Lev"}, {11001, 4, 1.5f, 1, "D1"},
        {12000, 5, 2.5f, 1, "PortA"}}},
      {"format 3: the port runs at its first digital line", 3, 60, false,
       {.layout = 2, .id = 12000, .name = "PortB"},
       {{10001, 0, 40.0f, 250, "Cont"}, {10002, 1, 24.0f, 84, "Lev"}, {11001, 4, 1.5f, 1, "D1"},
        {12000, 5, 1.5f, 1, "PortB"}}},
      {"old header, old digital layout: the port takes the reader's code and its first line's rate", 1, 40, false,
       {.layout = 1, .id = 0, .name = "PortC"},
       {{10001, 0, 40.0f, 250, "Cont"}, {10002, 1, 24.0f, 84, "Lev"}, {11001, 4, 1.5f, 1, "D1"},
        {12000, 5, 1.5f, 1, "PortC"}}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CMapFileBuilder b;
    // The 60-byte header carries start and end times that are checked below, while the 40-byte
    // header is not expected to report them.
    b.Header({.length = c.headerLength, .appVersion = 50, .startTime = 1.5, .endTime = 9.25, .mapFormat = c.mapFormat});
    b.System({.boards = 1});
    // Boards and digital records of version 50 below MapFormat 4 have the old layouts.
    b.Board({.channelRecords = 4, .analogIn = 2, .digitalIn = 16, .newLayout = c.mapFormat >= 4, .portRecords = 1});
    b.Channel(Continuous(10001, "Cont", 252));
    b.Channel(WithRate(Level(10002, "Lev", 1.5f, 2.0f), 24.0f));
    SChannelFields odd = Continuous(10003, "Mode7");
    odd.mode = 7;  // no such mode: not listed
    b.Channel(odd);
    SChannelFields digital = Digital(11001, "D1", 1.5f);
    digital.newDigitalLayout = c.newDigitalLayout;
    b.Channel(digital);
    b.Port(c.port);
    b.BoardData(1, CBoardItems().Analog(10001, std::vector<int16_t>(250, 1), 0));
    // A record written after the first BoardData must not appear, because the scan stops at the
    // first data record.
    b.Channel(Continuous(10009, "AfterData"));  // past the first data record: not read
    b.EndMark();
    const std::string path = dir.File("scan.map");
    b.Save(path);

    CSorvaleObject entry;
    // 1 means the header records were read.
    ASSERT_EQ(entry.ReadMapHeaderRecords(path), 1);
    EXPECT_EQ(entry.GetPath(), path);
    EXPECT_EQ(entry.GetMapFormat(), c.headerLength == 40 ? 1 : c.mapFormat);
    EXPECT_EQ(entry.GetAppVersion(), 50);
    if (c.headerLength == 60) {
      EXPECT_DOUBLE_EQ(entry.GetStartTime(), 1.5);
      EXPECT_DOUBLE_EQ(entry.GetEndTime(), 9.25);
    }
    ExpectChannels(entry, c.expected);
  }
}

TEST(BatchModeObject, DamagedOrMissingFiles) {
  CTempDir dir;
  CMapFileBuilder b;
  b.Header({});
  b.System({.boards = 1});
  b.Board({.channelRecords = 2, .analogIn = 2});
  b.Channel(Continuous(10001, "First"));
  // cut is what Channel returned for the second record, and the file is truncated 20 bytes past
  // it.
  const size_t cut = b.Channel(Continuous(10002, "Second"));
  b.Truncate(cut + 20);  // the second channel record is cut short
  b.Save(dir.File("cut.map"));

  CBatchModeObject job;
  // With no cause pointer given, a damaged file is still accepted and keeps the channels read
  // before the damage.
  CSorvaleObject* entry = job.AddFile(dir.File("cut.map"));
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->GetChannelCount(), 1);  // what was read before the damage
  EXPECT_EQ(entry->GetChannel(0)->name, "First");

  // Files no conversion could open are refused with their cause.
  CMapFileBuilder().Save(dir.File("empty.map"));
  WriteFileText(dir.File("text.map"), "not a recording\n");
  const std::pair<const char*, const char*> refused[] = {{"empty.map", "the file is empty"},
                                                          {"text.map", "it is not a map file (no header record)"},
                                                          {"missing.map", "the file does not exist"}};
  for (const auto& [name, cause] : refused) {
    std::string why;
    // A refused file gives a null entry and writes its cause into why. It is not added, so the
    // count stays at the one damaged file.
    EXPECT_EQ(job.AddFile(dir.File(name), &why), nullptr) << name;
    EXPECT_EQ(why, cause) << name;
  }
  EXPECT_EQ(job.GetCount(), 1);
}

TEST(BatchModeObject, JobBookkeeping) {
  CBatchModeObject job;
  job.SetOutputFolder("/out");
  for (int i = 0; i < 3; ++i) {
    auto entry = std::make_unique<CSorvaleObject>();
    auto channel = std::make_unique<SConverterChannel>();
    channel->channelNumber = static_cast<uint16_t>(10001 + i);
    channel->name = "C" + std::to_string(i);
    entry->AddChannel(std::move(channel));
    // Distinct format bits per entry let the copy be checked entry by entry.
    entry->m_uFormatBits = 1u << (i + 2);
    // Add gives the index of the new entry: 0, 1, 2.
    EXPECT_EQ(job.Add(std::move(entry)), i);
  }
  job.SetCurrentIndex(1);
  EXPECT_EQ(job.GetAt(3), nullptr);
  EXPECT_EQ(job.GetAt(-1), nullptr);
  // Each entry holds one channel, so channel index 1 is out of range and gives null.
  EXPECT_EQ(job.GetAt(0)->GetChannel(1), nullptr);

  CBatchModeObject copy;
  copy.CopyFrom(job);
  EXPECT_EQ(copy.GetOutputFolder(), "/out");
  EXPECT_EQ(copy.GetCurrentIndex(), 1);
  ASSERT_EQ(copy.GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    // The copied entries are new objects and do not share pointers with the original.
    EXPECT_NE(copy.GetAt(i), job.GetAt(i));
    EXPECT_EQ(copy.GetAt(i)->m_uFormatBits, 1u << (i + 2));
    EXPECT_EQ(copy.GetAt(i)->GetChannel(0)->name, "C" + std::to_string(i));
  }
  // The copy is deep: changing it leaves the original as it was.
  copy.GetAt(0)->GetChannel(0)->checkState = 0;
  copy.GetAt(0)->SetChecked(0);
  EXPECT_EQ(job.GetAt(0)->GetChannel(0)->checkState, 1);
  EXPECT_EQ(job.GetAt(0)->IsChecked(), 1);

  // Indexes out of range are ignored.
  job.RemoveAt(7);
  job.RemoveAt(-1);
  EXPECT_EQ(job.GetCount(), 3);
  job.RemoveAt(1);
  ASSERT_EQ(job.GetCount(), 2);
  // Removing index 1 shifts the later entries down, so C2 is now at index 1.
  EXPECT_EQ(job.GetAt(1)->GetChannel(0)->name, "C2");
  job.RemoveAll();
  EXPECT_EQ(job.GetCount(), 0);
}

// Each walk recording is saved to the folder and scanned. The port adds one entry after the
// expected channels, and a compact recording adds an events channel before the port.
TEST(BatchModeObject, EveryRecordingOfTheWalkTableListsItsChannelsAndPort) {
  CTempDir dir;
  for (const walkfiles::SWalkRecording& recording : walkfiles::WalkRecordings()) {
    SCOPED_TRACE(recording.name);
    CSorvaleObject entry;
    ASSERT_EQ(entry.ReadMapHeaderRecords(walkfiles::SaveWalkRecording(recording, dir.Path(), "walk")), 1);
    // A compact digital channel is listed in its place, as the digital input it is.
    std::vector<SExpected> expected = {{walkfiles::kContinuous, eConverterContinuous, walkfiles::kRateKHz,
                                        walkfiles::kItemSamples, "Cont"},
                                       {walkfiles::kDigital, eConverterDigital, 1.0f, 1, "Dig"}};
    if (recording.compact) expected.push_back({walkfiles::kCompact, eConverterDigital, 1.0f, 1, "Events"});
    ASSERT_EQ(entry.GetChannelCount(), static_cast<int>(expected.size()) + 1);
    // The port under the code the reader gives it, whatever its record's number.
    EXPECT_EQ(entry.GetChannel(entry.GetChannelCount() - 1)->channelNumber, walkfiles::kPortCode);
    for (size_t i = 0; i < expected.size(); ++i) {
      const SConverterChannel* c = entry.GetChannel(static_cast<int>(i));
      SCOPED_TRACE(expected[i].name);
      EXPECT_EQ(c->channelNumber, expected[i].number);
      EXPECT_EQ(c->type, expected[i].type);
      EXPECT_FLOAT_EQ(c->samplingRate, expected[i].rate);
      EXPECT_EQ(c->sampleCount, expected[i].samples);
      EXPECT_EQ(c->name, expected[i].name);
    }
    EXPECT_EQ(entry.GetMapFormat(), recording.mapFormat);
  }
}
