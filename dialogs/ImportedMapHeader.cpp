/*
 * Builds the definition records of an imported map file into one byte vector. Each record is
 * filled from a maprec struct, using the header's channels and fixed values, then passed to
 * Append, which sets its link. The order of the Append calls is the order of the records in the
 * file. The board and group record counts match the one record per channel that each loop adds.
 */
#include "dialogs/ImportedMapHeader.h"

#include <string>

#include "platform/LeBytes.h"
#include "recording/MapRecordWriting.h"

namespace {

constexpr int16_t kApplicationVersion = 64;
constexpr int kMapFormat = 3;
constexpr const char* kProgram = "Ostra";
constexpr const char kProgramVersion[4] = {'6', '4', '5', '0'};
constexpr const char* kBoardName = "DAP5200a";
constexpr float kClockPeriodUs = 1.25f;
constexpr std::array<float, 4> kGroupLocation = {0.25f, 0.25f, 0.75f, 0.75f};

// The link is the vector's size after this record is added, so it is computed before the insert. A
// first record of 120 bytes into an empty vector gets link 120, and the last record's link is the
// total length.
void Append(std::vector<uint8_t>& out, maprec::RecordBytes record) {
  const auto next = static_cast<int32_t>(out.size() + record.size());
  le::PutI32(record.data(), maprec::kLinkOffset, next);
  out.insert(out.end(), record.begin(), record.end());
}

}  // namespace

std::string ImportedChannelName(uint16_t number) { return "CH_" + std::to_string(number); }

std::vector<uint8_t> BuildImportedMapHeader(const SImportedMapHeader& header) {
  const maprec::SMapVersion version{kMapFormat, kApplicationVersion};
  const auto n = static_cast<int16_t>(header.channels.size());
  std::vector<uint8_t> out;

  maprec::SMapHeader h;
  h.appVersion = kApplicationVersion;
  h.time = {header.time.m_bHour, header.time.m_bMinute, header.time.m_bSecond, header.time.m_bHundredths};
  // The year goes in low byte first: a year of 300 (0x012C) gives 0x2C, then 0x01.
  h.date = {header.date.m_bDay, header.date.m_bMonth, static_cast<uint8_t>(header.date.m_wYear & 0xFF),
            static_cast<uint8_t>(header.date.m_wYear >> 8)};
  h.weekday = header.date.m_bWeekday;
  h.startTime = header.startTime;
  h.endTime = header.endTime;
  h.eraseRows = 0;
  h.mapFormat = kMapFormat;
  h.program = kProgram;
  maprec::RecordBytes hRecord = maprec::BuildHeaderRecord(h);
  // The four characters of kProgramVersion overwrite bytes 51 to 54 of the record that
  // BuildHeaderRecord returned, so this step must come after that call and before Append.
  for (size_t i = 0; i < sizeof kProgramVersion; ++i) hRecord[51 + i] = static_cast<uint8_t>(kProgramVersion[i]);
  Append(out, std::move(hRecord));

  maprec::SMapSystem system;
  system.boardCount = 1;
  system.groupCount = 1;
  system.placement = header.placement;
  Append(out, maprec::BuildSystemRecord(system));

  maprec::SMapBoard board;
  board.index = 0;
  board.channelRecords = n;
  board.analogIn = n;
  board.defaultValues = {5.0f, 10.0f, 1000.0f, 1.0f, 1.0f};
  board.defaultInt2 = 0xE667;
  board.rms1 = 1.0f;
  board.rms2 = 2.0f;
  board.dapTime = kClockPeriodUs;
  board.name = kBoardName;
  board.tail.boardFlag = 1;
  board.tail.value4 = 800.0f;
  board.tail.portRecords = 0;
  Append(out, maprec::BuildBoardRecord(board, version));

  for (const SImportedMapChannel& c : header.channels) {
    maprec::SMapChannel channel;
    channel.kind = maprec::EMapChannelKind::eContinuous;
    channel.analog = 1;
    channel.input = 1;
    channel.number = c.number;
    channel.spikeColor = 255;
    channel.name = ImportedChannelName(c.number);
    channel.mode = 0;
    channel.amplitude = 5.0f;
    channel.rateKHz = static_cast<float>(c.rateKHz);
    // The item length is the block size plus 2: a channel of 1024 samples per block gets 1026.
    channel.itemLength = static_cast<uint16_t>(c.blockSize + 2);
    channel.cont = 1000.0f;
    Append(out, maprec::BuildChannelRecord(channel, version));
  }

  maprec::SMapGroup group;
  group.number = 1;
  group.subGroupRecords = static_cast<uint16_t>(n);
  group.placement = header.placement;
  group.option = 1;
  group.location = kGroupLocation;
  group.name = "All_Channels";
  Append(out, maprec::BuildGroupRecord(group));

  for (size_t k = 0; k < header.channels.size(); ++k) {
    maprec::SMapSubGroup sub;
    // Subgroup ids count from 1 and indexes from 0. The first channel, number 10001, gives id 1,
    // index 0, member 10001 and name "CH_10001".
    sub.id = static_cast<uint16_t>(k + 1);
    sub.index = static_cast<uint16_t>(k);
    sub.location = kGroupLocation;
    sub.members = {static_cast<int16_t>(header.channels[k].number)};
    sub.name = ImportedChannelName(header.channels[k].number);
    Append(out, maprec::BuildSubGroupRecord(sub));
  }
  return out;
}
