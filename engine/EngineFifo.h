#pragma once

#include <cstdint>

#include "engine/ChannelFifo.h"

// Common ground of the engine's own FIFOs (messages, marks, commands, general
// events), which belong to no channel: no channel id, no gate, no parameters,
// and every operation a class does not supply does nothing.
class CEngineFifo : public CChannelFifo {
 public:
  // Takes the next slot without copying anything into it.
  uint8_t* Push(const void* element) override;
  // Nothing written; eOK with both values 0.
  SStatus WriteGatedWindow(uint32_t from, uint32_t to, SOutputSlot* slots, uint32_t slotCount, CChannelFifo* gate,
                           double masterRate) override;
  SStatus SetData(const void* record) override;
  SStatus SetData(int32_t id, const void* data, uint32_t count, uint32_t timeStamp, uint8_t unit) override;
  double GetSamplingRate() override;
  uint32_t GetChannelId() override;
  uint32_t GetDigitalChannel() override;
  void* GetBlockAt(int32_t index, uint32_t* id, uint32_t* count, uint32_t* timeStamp, uint8_t* unit) override;
  void* PopCommand(uint32_t* timeStamp, int32_t* command) override;
  void* GetCommandAt(int32_t index, uint32_t* timeStamp, int32_t* command) override;

 protected:
  // The dump's title line and its two conversion lines.
  void DumpHead(const char* title);
  // Element count as CFifo takes it; 0 when out of range.
  static int32_t ElementCount(uint32_t count) { return count <= 2147483647u ? static_cast<int32_t>(count) : 0; }
};
