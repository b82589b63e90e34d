// A recording model written as a map file through the definition writers and
// the data-record writers reads back through the reader unchanged.
#include <gtest/gtest.h>

#include "platform/ShellServices.h"
#include "recording/ChannelLevel.h"
#include "recording/MapRecordWriting.h"
#include "tests/recording/ModelFixture.h"
#include "tests/support/ItemWords.h"
#include "tests/support/RecordingLoader.h"
#include "tests/support/TempDir.h"

namespace {

// One expected data record: its type, sub byte, id and payload bytes, as the reader should give
// them back.
struct SWritten {
  char type;
  uint8_t subByte;
  int16_t id;
  std::vector<uint8_t> words;
};

// Builds the payload of a '7' board block: each item is its 16-bit code followed by the item's own
// words.
class CBlockWords {
 public:
  CBlockWords& Item(int16_t code, const CItem& item) {
    Word(uint16_t(code));
    const SMapWords w = item.Words();
    // w.count counts 16-bit words, so 2 * w.count bytes are copied.
    m_bytes.insert(m_bytes.end(), w.bytes, w.bytes + 2 * w.count);
    return *this;
  }
  // The view points into m_bytes, so it is valid only until the next Item call or until the
  // builder is destroyed. The count is in whole words, since bytes are only ever appended two at a
  // time.
  SMapWords Words() const { return {m_bytes.data(), uint32_t(m_bytes.size() / 2)}; }

 private:
  // Low byte first: 10003 (0x2713) is stored as 0x13, 0x27.
  void Word(uint16_t w) {
    m_bytes.push_back(uint8_t(w & 0xFF));
    m_bytes.push_back(uint8_t(w >> 8));
  }
  std::vector<uint8_t> m_bytes;
};

// Gives n samples falling by 7 from first: Ramp(3, 100) is 100, 93, 86.
std::vector<int16_t> Ramp(int n, int16_t first) {
  std::vector<int16_t> samples;
  for (int i = 0; i < n; ++i) samples.push_back(static_cast<int16_t>(first - 7 * i));
  return samples;
}

// The bytes are copied, so the expectation outlives the builder that produced the words.
SWritten Record(char type, uint8_t subByte, int16_t id, const SMapWords& words) {
  return {type, subByte, id, std::vector<uint8_t>(words.bytes, words.bytes + 2 * words.count)};
}

class ModelWriting : public ::testing::TestWithParam<SModelVersion> {};

TEST_P(ModelWriting, WrittenModelReadsBackWithEveryDefinitionAndSample) {
  const SModelVersion version = GetParam();
  std::unique_ptr<CSetBoards> model = MakeTestModel(version);
  CTempDir dir;
  // Format 4 and above is written as .mpx, the others as .map.
  const std::string path = dir.File(version.mapFormat >= 4 ? "model.mpx" : "model.map");

  std::vector<SWritten> written;
  {
    CRecordFile file(path, 100, 0, 32000, ShowOnShell);
    ASSERT_EQ(file.Create(path), 0);
    maprec::SMapHeader header;
    header.appVersion = version.appVersion;
    header.mapFormat = version.mapFormat;
    header.program = "Ostra";
    header.eraseRows = 0;
    // The header's link field is set to the header's own size, so it points at the byte right
    // after the header, where the definitions follow. WriteBlock takes the length in words.
    maprec::RecordBytes h = maprec::BuildHeaderRecord(header);
    le::PutI32(h.data(), maprec::kLinkOffset, static_cast<int32_t>(h.size()));
    ASSERT_EQ(file.WriteBlock(nullptr, 0, h.data(), h.size() / 2), 1);
    // offset starts just after the header and is the position WriteDefinitions starts from.
    int64_t offset = static_cast<int64_t>(h.size());
    ASSERT_TRUE(model->WriteDefinitions(file, offset));

    // Data: '5' records of a paired carrier and of a level channel with its
    // unit, '7' blocks with channel and port items of both boards.
    CBoard* b1 = model->GetBoard(0);
    CBoard* b2 = model->GetBoard(1);
    AChannel* level = b1->FindChannel(10003);
    const CItem carrier = CItem::Analog(Ramp(2 * 20, 100), 4000);
    const CItem spike = CItem::Analog(Ramp(level->GetItemLength() - 2, -50), 4100);
    ASSERT_EQ(b1->FindChannel(10001)->WriteDataRecord(file, carrier.Words()), 1);
    written.push_back(Record('5', 0, 10001, carrier.Words()));
    // Sub byte 3 is given to the level channel's record and must come back as its SubByte.
    ASSERT_EQ(level->WriteDataRecord(file, spike.Words(), 3), 1);
    written.push_back(Record('5', 3, 10003, spike.Words()));

    // The port code is taken from the model rather than written as a literal number.
    const int16_t port1 = static_cast<int16_t>(b1->GetPort(1)->m_nCode);
    CBlockWords block1;
    block1.Item(10003, spike)
        .Item(11001, CItem::Digital(4200, 1))
        .Item(port1, CItem::Digital(4201, 0x8001))
        .Item(10005, CItem::Analog(Ramp(b1->FindChannel(10005)->GetItemLength() - 2, 9), 4300));
    ASSERT_EQ(b1->WriteDataBlock(file, block1.Words()), 1);
    // A board block is expected back with the board number as its id.
    written.push_back(Record('7', 0, 1, block1.Words()));
    CBlockWords block2;
    // The ramp starts at 32767, the largest int16_t value.
    block2.Item(20001, CItem::Analog(Ramp(b2->FindChannel(20001)->GetItemLength() - 2, 32767), 0xFFFFFFF0u));
    ASSERT_EQ(b2->WriteDataBlock(file, block2.Words()), 1);
    written.push_back(Record('7', 0, 2, block2.Words()));

    // These three values come back below as the header's startTime, endTime and eraseRows.
    ASSERT_EQ(file.UpdateHeader(1.5, 9.25, 3), 1);
    // The file is closed inside the braces, so it is complete before LoadRecording opens it.
    ASSERT_EQ(file.Close(), 0);
  }

  SLoadedRecording loaded = LoadRecording(path);
  ASSERT_TRUE(loaded.opened);
  EXPECT_EQ(loaded.mapFormat, version.mapFormat);
  // An empty string means the reader found no fault in the definitions.
  EXPECT_EQ(loaded.boards->DefinitionError(), "");
  ExpectSameModel(*model, *loaded.boards);

  bool closed = false;
  // CheckClosed reports true only when the file ends in the end mark, so Close must have written
  // it.
  loaded.file->CheckClosed(closed);
  EXPECT_TRUE(closed);
  const SRecordResult h = loaded.file->GetRecordAt(0);
  ASSERT_TRUE(h);
  const maprec::SMapHeader header = maprec::ReadHeaderRecord(h.view);
  EXPECT_EQ(header.startTime, 1.5);
  EXPECT_EQ(header.endTime, 9.25);
  EXPECT_EQ(header.eraseRows, 3);
  EXPECT_EQ(header.program, "Ostra");

  // Every data record as written, then the end mark.
  int64_t offset = loaded.dataOffset;
  for (const SWritten& w : written) {
    const SRecordResult r = loaded.file->GetRecordAt(offset);
    ASSERT_TRUE(r) << "record at " << offset;
    EXPECT_EQ(r.view.Type(), w.type);
    EXPECT_EQ(r.view.SubByte(), w.subByte);
    const maprec::SMapChannelData data = maprec::ReadChannelDataRecord(r.view);
    EXPECT_EQ(data.id, w.id);
    EXPECT_EQ(std::vector<uint8_t>(data.words.bytes, data.words.bytes + 2 * data.words.count), w.words);
    offset += r.view.length;
  }
  // The end mark follows the last written record directly, so the writers put nothing between or
  // after the data records.
  EXPECT_EQ(loaded.file->GetRecordAt(offset).status, ERecordStatus::eEndMark);
}

// MapFormat 1 with the old board and digital layouts and port names only;
// 2 with the old board layout; 3 (.map); 4 (.mpx, ports from the records).
INSTANTIATE_TEST_SUITE_P(EveryLayout, ModelWriting,
                         ::testing::Values(SModelVersion{1, 52}, SModelVersion{2, 53}, SModelVersion{3, 60},
                                           SModelVersion{4, 60}),
                         [](const auto& info) { return "MapFormat" + std::to_string(info.param.mapFormat); });

// CopyFrom must give a deep copy.
TEST(ModelCopy, CopyIsTheSameModelLinkedToItsOwnObjects) {
  std::unique_ptr<CSetBoards> model = MakeTestModel({4, 60});
  CSetBoards copy;
  copy.CopyFrom(*model);
  ExpectSameModel(*model, copy);
  // Nothing of the copy points into the source.
  for (const auto& board : copy.m_aBoards) {
    // Each board's owner and each channel's board must be the copy's own objects.
    EXPECT_EQ(board->GetOwner(), &copy);
    for (const auto& channel : board->m_aChannels) EXPECT_EQ(channel->GetBoard(), board.get());
  }
  // Destroying the source must leave the copy usable; a pointer left pointing into the source
  // would fail here.
  model.reset();
  EXPECT_EQ(copy.FindChannel(10004)->m_sName, "External");
}

}  // namespace
