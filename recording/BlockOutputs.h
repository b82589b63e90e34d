#pragma once

// The outputs a data block of a recording can go to while converting, and the
// table the scan pass fills. The writer engine and the matrix are reached
// through small interfaces so the demultiplexer does not depend on them.

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/TextWriter.h"
#include "recording/RecordView.h"

class CSetWaveFileChannels;

// What the demultiplexer hands to the writer engine.
class IEngineSink {
 public:
  virtual ~IEngineSink() = default;
  // One block of a channel or port: count 16-bit words at data.
  virtual void SetData(uint16_t id, const void* data, uint32_t count, uint32_t timeStamp, uint8_t unit) = 0;
  // A control item of a board block (an erase item: its code and 5 words).
  virtual void AddMessage(int32_t id, const void* message, uint32_t size) = 0;
  // A mark record ('8', 14 bytes).
  virtual void AddMark(const void* record) = 0;
};

// Cells of the binary matrix; 1 to go on, 0 to stop.
class IMatrixSink {
 public:
  static constexpr int64_t kNoMark = -1;

  virtual ~IMatrixSink() = default;
  virtual int WriteChannelSamples(int channel, uint32_t index, int16_t value, int marked) = 0;
  // Every step-th sample of samples from first, at index, index + 1, ...;
  // the sample placed at markedIndex is marked.
  virtual int WriteChannelRun(int channel, uint32_t index, const SMapWords& samples, uint32_t first, uint32_t step,
                              int64_t markedIndex = kNoMark) {
    for (uint32_t i = first; i < samples.count; i += step, ++index)
      if (WriteChannelSamples(channel, index, samples.I16(i), int64_t{index} == markedIndex ? 1 : 0) == 0) return 0;
    return 1;
  }
};

// The outputs of one conversion step; null (or 0) for those not written.
struct SBlockOutputs {
  IEngineSink* engine = nullptr;
  CSetWaveFileChannels* wave = nullptr;
  CTextWriter* text = nullptr;  // the text output; in sound mode the raw output
  IMatrixSink* matrix = nullptr;
  bool matlabCollect = false;  // while channel data are collected for MATLAB
  int channelFilter = -1;  // a channel number, or -1 for all
};

// One entry per channel of every board, in board and channel order: the time
// stamp of the channel's first sample, -1 until the scan meets the channel.
struct SScanTableEntry {
  uint16_t number = 0;
  int32_t firstTimeStamp = -1;
};
using CScanTable = std::vector<SScanTableEntry>;

// Hands the sink's calls to a writer engine object with the same operations
// (SetData, AddMessage, AddMark taking the record) and keeps the first call
// the engine refused. A block of a channel the engine does not have (one it
// refused when the channels were added) is not counted again.
template <class Engine>
class CEngineSinkAdapter : public IEngineSink {
 public:
  explicit CEngineSinkAdapter(Engine& engine) : m_engine(engine) {}
  void SetData(uint16_t id, const void* data, uint32_t count, uint32_t timeStamp, uint8_t unit) override {
    const auto status = m_engine.SetData(id, data, count, timeStamp, unit);
    if (!status.IsOK() && m_engine.FindChannelFifo(id)) Keep(status.m_eCode);
  }
  void AddMessage(int32_t id, const void* message, uint32_t size) override {
    Keep(m_engine.AddMessage(id, message, size).m_eCode);
  }
  // The engine stamps its time into the record: it gets a copy, and the
  // record read from the recording stays as it was.
  void AddMark(const void* record) override {
    unsigned char mark[kMarkRecordBytes];
    std::memcpy(mark, record, sizeof mark);
    Keep(m_engine.AddMark(mark).m_eCode);
  }
  // The status code of the first refused call; 0 when every call was taken.
  int FirstFailure() const { return m_nFirstFailure; }

  static constexpr size_t kMarkRecordBytes = 14;

 private:
  void Keep(int code) {
    if (code != 0 && m_nFirstFailure == 0) m_nFirstFailure = code;
  }
  Engine& m_engine;
  int m_nFirstFailure = 0;
};
