#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// A general event of the writer engine. In memory it is 8 head bytes (u16
// size of the whole record in bytes, block type, event type, u32 time stamp)
// followed either by its size - 8 bytes of data, or, for event type 'S'
// handed in by a caller, by the address of those bytes (the event carries its
// data by reference; m_pData below). Queued and written events always hold
// their data inline.
struct SKVEvent {
  uint16_t m_wSize;
  char m_cBlockType;
  char m_cEventType;
  uint32_t m_uTimeStamp;
  const uint8_t* m_pData;
};

constexpr size_t kKVEventHeadBytes = 8;
constexpr char kKVEventByReference = 'S';

static_assert(std::endian::native == std::endian::little, "events are read as little-endian bytes");
static_assert(offsetof(SKVEvent, m_cBlockType) == 2 && offsetof(SKVEvent, m_cEventType) == 3 &&
                  offsetof(SKVEvent, m_uTimeStamp) == 4 && offsetof(SKVEvent, m_pData) == kKVEventHeadBytes,
              "event head layout");
