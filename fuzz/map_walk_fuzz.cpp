// libFuzzer target: arbitrary bytes as a map file through the data walk
// every reader shares (ReadDataStep: the item rules, the content checks that
// look at the records after a damaged one, resynchronisation), twice:
//   - as the readers take it (CMapRecordWalk: the header pass, the
//     definitions, the trusted span, then every data record with its board
//     items and channel items);
//   - on a reader whose window is small and reads ahead in small chunks, so
//     that the window moves under a few kilobytes of input as it does under
//     a large recording, and moves at every read (every look further).
// The walk as the readers take it moves its window at every read for every
// other input too.
// Whatever the bytes: every record handed out holds the file's own bytes at
// its offset (a view read after the window moved does not, and under
// AddressSanitizer the reader frees every window it leaves, so such a read
// is a use after free), records come in file order without overlapping,
// the walk ends within a number of steps bounded by the file's length, and
// a walk that passed over damage says it lost data.
//
// Seeds: fuzz/run.sh writes them with fuzz_seeds (the test recording
// builders and every recording of the walk table, damaged ones included).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/ShellServices.h"
#include "recording/MapRecordWalk.h"
#include "recording/MapRecords.h"
#include "recording/RecordFile.h"
#include "recording/SetBoards.h"

namespace {

struct SInput {
  const uint8_t* data;
  size_t size;
};

// The view holds the file's bytes at its offset, inside the file.
void CheckHoldsTheFile(const SRecordView& view, const SInput& input) {
  FUZZ_CHECK(view.offset >= 0);
  FUZZ_CHECK(uint64_t(view.offset) + view.length <= input.size);
  FUZZ_CHECK(view.length == 0 || view.data != nullptr);
  if (view.length > 0) FUZZ_CHECK(std::memcmp(view.data, input.data + view.offset, view.length) == 0);
}

// Records of the data: in file order, none overlapping the one before.
class CRecordOrder {
 public:
  explicit CRecordOrder(const SInput& input) : m_input(input) {}
  void Take(const SRecordView& record) {
    CheckHoldsTheFile(record, m_input);
    FUZZ_CHECK(record.length >= maprec::kHeadSize);
    FUZZ_CHECK(record.offset >= m_nEnd);
    m_nEnd = record.offset + int64_t(record.length);
    FUZZ_CHECK(++m_nRecords <= m_input.size / maprec::kHeadSize + 1);
  }

 private:
  const SInput& m_input;
  int64_t m_nEnd = 0;
  size_t m_nRecords = 0;
};

// The words of an item lie inside the record it came from.
void CheckInside(const SMapWords& words, const SRecordView& record) {
  if (words.count == 0) return;
  FUZZ_CHECK(words.bytes >= record.data);
  FUZZ_CHECK(words.bytes + 2 * size_t(words.count) <= record.data + record.length);
}

void WalkAsTheReadersDo(const std::string& path, const SInput& input) {
  CMapRecordWalk walk;
  if (!walk.Open(path, ShowOnShell)) return;
  const bool read = walk.ReadDefinitions([&](EMapDefinition, const SRecordView& record) {
    CheckHoldsTheFile(record, input);
  });
  if (!read) return;
  CRecordOrder order(input);
  SRecordView record;
  while (walk.NextData(record)) {
    order.Take(record);
    if (record.Type() == '7') {
      walk.ForEachBoardItem(record, [&](const maprec::SBoardItem& item) { CheckInside(item.words, record); });
    } else if (record.Type() == '5') {
      maprec::SBoardItem item;
      walk.ChannelRecordItem(record, item);
      CheckInside(item.words, record);
    }
    // The record is still the file's after its items were read.
    CheckHoldsTheFile(record, input);
  }
  // Damage passed over is a loss the readers report.
  if (walk.DamagedRecords() > 0) FUZZ_CHECK(walk.LostData());
}

void WalkThroughASmallWindow(const std::string& path, const SInput& input) {
  // From 64 to 2,048 words, by the input's length: a window that moves many
  // times over a small file, and reads ahead once the file is three windows long.
  const int windowWords = 64 + int(input.size % 31) * 64;
  CRecordFile reader(path, 100, 0, windowWords, ShowOnShell);
  if (reader.OpenForRead() != 0) return;
  reader.SetReadAhead(512, 3, 1);
  bool closed = false;
  reader.CheckClosed(closed);
  reader.Rewind();
  maprec::SMapVersion version;
  int64_t systemOffset = 0;
  const EHeaderPass pass = WalkToSystemRecord(reader, systemOffset, [&](const SRecordView& record) {
    CheckHoldsTheFile(record, input);
    if (record.Type() == 'h') version = maprec::VersionOfHeader(&record);
  });
  if (pass != EHeaderPass::eFound) return;
  CRecordCopy system;
  {
    const SRecordResult found = reader.GetRecordAt(systemOffset);
    if (!found) return;
    CheckHoldsTheFile(found.view, input);
    system.Take(found.view);
  }
  CSetBoards boards;
  boards.SetAppVersion(version.appVersion);
  int64_t position = 0;
  boards.ReadDefinitions(system, reader, position, version.mapFormat, nullptr);
  CRecordOrder order(input);
  CRecordCopy copy;
  for (size_t steps = 0;; ++steps) {
    FUZZ_CHECK(steps <= input.size + 1);
    const SDataStep step = ReadDataStep(reader, position, &boards, closed, copy);
    if (step.kind == EDataStep::eRecord || step.kind == EDataStep::eRecordBeforeDamage) order.Take(step.record);
    if (step.kind == EDataStep::eDamaged || step.kind == EDataStep::eRecordBeforeDamage)
      FUZZ_CHECK(step.loss != EDataLoss::eNone);
    if (step.kind == EDataStep::eEnd) break;
    // The walk goes forward, or ends after damage with no board block after it.
    if (step.next <= position) {
      FUZZ_CHECK(step.kind == EDataStep::eDamaged || step.kind == EDataStep::eRecordBeforeDamage);
      break;
    }
    position = step.next;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzing::WriteInputFile("rec.map", data, size);
  FUZZ_CHECK(!path.empty());
  fuzzing::CFuzzShell shell;
  CScopedShell scopedShell(shell);
  const SInput input{data, size};
  {
    // Every other input with the window moved at every read.
    CWindowMovesAtEveryRead moving(size % 2 == 1);
    WalkAsTheReadersDo(path, input);
  }
  CWindowMovesAtEveryRead moving;
  WalkThroughASmallWindow(path, input);
  return 0;
}
