// libFuzzer target: arbitrary bytes as a map file. Runs the record reader over
// the header records, the definition pass of the board set, and a walk of the
// data section with the board-block walker.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/TempFile.h"
#include "recording/Board.h"
#include "recording/BoardBlockItems.h"
#include "recording/BoardItemLookup.h"
#include "recording/ChannelLevel.h"
#include "recording/ContinAnalog.h"
#include "recording/MapRecords.h"
#include "recording/RecordFile.h"
#include "recording/SetBoards.h"

namespace {

const std::string& FuzzFilePath() {
  static const std::string path = MakeUniqueTempFile("map_fuzz", ".map");
  return path;
}

volatile double g_sink = 0;

void TouchChannels(CSetBoards& boards) {
  for (int b = 0; b < boards.GetBoardCount(); ++b) {
    CBoard* board = boards.GetBoard(b);
    for (int c = 0; c < board->GetChannelCount(); ++c) {
      AChannel* channel = board->GetChannel(c);
      g_sink = g_sink + channel->GetItemLength() + channel->GetSamplesPerBlock() +
               static_cast<int>(channel->GetPreTriggerSamples());
      if (auto* analog = dynamic_cast<AChanAnalog*>(channel)) g_sink = g_sink + analog->GetBitResolution();
      if (auto* continuous = dynamic_cast<CContinAnalog*>(channel)) {
        continuous->AddErase(5, 10);
        for (int i = 0; i < 3; ++i) g_sink = g_sink + continuous->TakeNextBlock().count;
      }
      board->AddMark(channel->m_nNumber, 7);
    }
    board->ResetPortBuffers();
  }
}

void WalkData(CRecordFile& file, CSetBoards& boards, int64_t offset, int mapFormat) {
  for (int records = 0; records < 100000; ++records) {
    const SRecordResult result = file.GetRecordAt(offset);
    if (!result) return;
    const SRecordView& view = result.view;
    const maprec::EDataRecordClass kind = maprec::ClassifyDataRecord(view);
    if (kind == maprec::EDataRecordClass::eCorrupt) return;
    if (view.Type() == '7') {
      const maprec::SMapBoardData block = maprec::ReadBoardDataRecord(view);
      CBoard* board = boards.GetBoard(block.boardNumber - 1);
      CBoardItemLookup lookup(boards, board);
      maprec::CBoardItemWalker walker(block.items, mapFormat, lookup, maprec::EBoardWalkMode::eConverting);
      maprec::SBoardItem item;
      while (walker.Next(item)) {
        if (item.kind == maprec::EBoardItemKind::eChannel && board) {
          if (AChannel* channel = board->FindChannel(item.code)) {
            channel->m_bSelected = 1;
            g_sink = g_sink + maprec::AnalogItemTimeStamp(item.words);
          }
        } else if (item.kind == maprec::EBoardItemKind::ePort) {
          if (CPort* port = boards.FindPort(item.code)) ++port->m_nItemCount;
        }
      }
    } else if (view.Type() == '5') {
      const maprec::SMapChannelData data = maprec::ReadChannelDataRecord(view);
      if (AChannel* channel = boards.FindChannel(data.id)) g_sink = g_sink + channel->GetItemLength();
    }
    const int64_t next = maprec::NextByLength(view);
    if (next <= offset) return;
    offset = next;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = FuzzFilePath();
  if (path.empty()) return 0;
  if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, out);
    std::fclose(out);
  } else {
    return 0;
  }

  // A smaller window than the document's keeps runs fast and reloads frequent.
  CRecordFile file(path, 100, 0, 2048);
  if (file.OpenForRead() != 0) return 0;

  // 'h' first (optional), then any records up to '0' by their links.
  SRecordResult first = file.GetRecordAt(0);
  if (!first) return 0;
  maprec::SMapVersion version;
  int64_t offset = 0;
  if (first.view.Type() == 'h') {
    version = maprec::VersionOfHeader(&first.view);
    const maprec::SMapHeader header = maprec::ReadHeaderRecord(first.view);
    CSetBoards probe;
    probe.Context().SetRecordingProgram(header.program);
    for (int steps = 0; steps < 1000; ++steps) {
      const SRecordResult r = file.GetRecordAt(offset);
      if (!r) return 0;
      if (r.view.Type() == '0') break;
      const int64_t next = maprec::NextByLink(r.view);
      if (!maprec::IsForwardStep(offset, next, file.FileLength())) return 0;
      offset = next;
    }
  }
  const SRecordResult system = file.GetRecordAt(offset);
  if (!system || system.view.Type() != '0') return 0;

  CSetBoards boards;
  boards.SetAppVersion(version.appVersion);
  boards.Context().SetRecordingProgram(data[0] & 1 ? "Ostra" : "Other");
  int64_t dataOffset = 0;
  boards.ReadDefinitions(system.view, file, dataOffset, version.mapFormat);
  TouchChannels(boards);
  WalkData(file, boards, dataOffset, version.mapFormat);
  bool closed = false;
  file.CheckClosed(closed);
  return 0;
}
