#pragma once

// Runs the data section of a loaded recording through its board set the way
// the document does: a scan pass, then a conversion pass into a text output.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/TextWriter.h"
#include "recording/ExportOptions.h"
#include "recording/MapRecords.h"
#include "recording/SetBoards.h"
#include "tests/support/Files.h"
#include "tests/support/RecordingLoader.h"
#include "tests/support/TempDir.h"

// Every data record from the first one up to the end mark.
inline void ForEachDataRecord(SLoadedRecording& rec, const std::function<bool(const SRecordView&)>& handle) {
  int64_t offset = rec.dataOffset;
  for (;;) {
    const SRecordResult record = rec.file->GetRecordAt(offset);
    if (!record) return;
    if (!handle(record.view)) return;
    offset += record.view.length;
  }
}

// The scan pass; the number of records read until it stopped. Each pass
// starts as the document's do (CSetBoards::RestartPass).
inline int ScanRecording(SLoadedRecording& rec, CScanTable& table) {
  rec.boards->RestartPass();
  int records = 0;
  ForEachDataRecord(rec, [&](const SRecordView& view) {
    ++records;
    int stop = 0;
    if (view.Type() == '7') {
      const maprec::SMapBoardData data = maprec::ReadBoardDataRecord(view);
      stop = rec.boards->ScanDataBlock(data.boardNumber, data.items, table);
    } else if (view.Type() == '5') {
      const maprec::SMapChannelData data = maprec::ReadChannelDataRecord(view);
      stop = rec.boards->ScanChannelBlock(data.id, data.words, table);
    }
    return stop == 0;
  });
  return records;
}

inline int ScanRecording(SLoadedRecording& rec) {
  CScanTable table = rec.boards->MakeScanTable();
  return ScanRecording(rec, table);
}

// One conversion pass; the record handlers get the outputs as given.
inline void ConvertRecording(SLoadedRecording& rec, const SBlockOutputs& out) {
  rec.boards->RestartPass();
  ForEachDataRecord(rec, [&](const SRecordView& view) {
    if (view.Type() == '7') {
      const maprec::SMapBoardData data = maprec::ReadBoardDataRecord(view);
      rec.boards->OnDataBlock(out, data.boardNumber, data.items);
    } else if (view.Type() == '5') {
      const maprec::SMapChannelData data = maprec::ReadChannelDataRecord(view);
      rec.boards->OnChannelBlock(out, data.id, data.words, data.unit);
    } else if (view.Type() == '8') {
      rec.boards->OnMarkRecord(out, view);
    }
    return true;
  });
}

// A text output in a temporary file, read back whole.
class CMemoryText {
 public:
  // Written in place (not as a new output), so that it can be read at any time.
  CMemoryText() { m_writer.Append(m_dir.File("text.txt")); }

  CTextWriter* File() { return &m_writer; }
  std::string Text() {
    m_writer.Flush();
    return ReadFileText(m_dir.File("text.txt"));
  }

 private:
  CTempDir m_dir;
  CTextWriter m_writer;
};

// The text conversion: Info lines, then the data records.
inline std::string ConvertToText(SLoadedRecording& rec, SBlockOutputs out = {}) {
  CMemoryText text;
  out.text = text.File();
  rec.boards->WriteInfoLines(text.File());
  ConvertRecording(rec, out);
  return text.Text();
}

// Records what the demultiplexer hands to the writer engine.
class CFakeEngine : public IEngineSink {
 public:
  struct SData {
    uint16_t id;
    std::vector<int16_t> words;
    uint32_t timeStamp;
    uint8_t unit;
  };
  void SetData(uint16_t id, const void* data, uint32_t count, uint32_t timeStamp, uint8_t unit) override {
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::vector<int16_t> words;
    for (uint32_t i = 0; i < count; ++i) words.push_back(static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8));
    data_.push_back({id, words, timeStamp, unit});
  }
  void AddMessage(int32_t id, const void* message, uint32_t size) override {
    const auto* bytes = static_cast<const uint8_t*>(message);
    messages_.emplace_back(id, std::vector<uint8_t>(bytes, bytes + size));
  }
  void AddMark(const void* /*record*/) override { ++marks_; }

  std::vector<SData> data_;
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> messages_;
  int marks_ = 0;
};

// Records the matrix cells.
class CFakeMatrix : public IMatrixSink {
 public:
  int WriteChannelSamples(int channel, uint32_t index, int16_t value, int marked) override {
    cells_.emplace_back(channel, index, value, marked);
    return static_cast<int>(cells_.size()) < stopAfter_ ? 1 : 0;
  }
  std::vector<std::tuple<int, uint32_t, int16_t, int>> cells_;
  int stopAfter_ = 1 << 30;
};
