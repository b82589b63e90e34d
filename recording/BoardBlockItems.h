#pragma once

// Items of a board data block ('7'): each an i16 code followed by the words
// of its kind. The walker never reads a word beyond the block: an item whose
// words would run past the end ends the walk and is not handed out.

#include <cstdint>

#include "recording/RecordView.h"

class AChannel;
class CPort;
class CTimeRange;

namespace maprec {

enum class EBoardItemKind {
  eChannel,      // positive code, a channel of the block's board
  ePort,         // positive code, a digital port (3 words)
  eUndecodable,  // positive code that is neither: as long as the previous item
  eControl,      // -111, -5, -6, -222, -557, -558, -882
  eRestart,      // -444 (1 word: the restart value)
  eErase,        // -333 (5 words)
  eMarker,       // -555, -556, -666 (no words)
  eUnknown,      // any other negative code (no words)
};

// Told of every channel and port item a walk keeps, so that work done on a
// conversion's items can share the scan's or the conversion's own walk
// (every walk reads a block's items alike).
struct SChannelItemHook {
  virtual ~SChannelItemHook() = default;
  // channel: the block's board's first channel with the item's code.
  virtual void OnChannelItem(const AChannel& channel, int16_t code, const SMapWords& words) = 0;
  // port: the port of the item's code.
  virtual void OnPortItem(const CPort& port, const SMapWords& words) = 0;
  // When set, OnChannelItem only adds the item to this range with the
  // master clock at masterKHz (CTimeRange::AddItem): a walk may do that in
  // place of the call.
  CTimeRange* timeRange = nullptr;
  float masterKHz = 0.0f;
};

// What the walker needs to know of the recording.
class IBoardItemLookup {
 public:
  virtual ~IBoardItemLookup() = default;
  // From MapFormat 4: whether the board set has a port with this code.
  virtual bool HasPort(int16_t code) const = 0;
  // Words of one item of the channel with this number on the block's board
  // (the item length of analog kinds, 3 for digital channels), or -1 when
  // the board has no such channel.
  virtual int ChannelItemWords(int16_t code) const = 0;
};

struct SBoardItem {
  int16_t code = 0;
  EBoardItemKind kind = EBoardItemKind::eUnknown;
  uint32_t position = 0;  // word index of the code inside the block's items
  SMapWords words;        // the words after the code
};

// Below MapFormat 4 a port code has the digit 2 in its thousands:
// board x 10000 + 2000 + port index.
inline bool IsPortCodeByDigits(int16_t code) {
  return code >= 0 && static_cast<uint32_t>(code) % 10000u - 2000u < 1000u;  // thousands digit 2
}

// The code of an erase item.
inline constexpr int16_t kEraseCode = -333;

// Words after a negative code.
int NegativeCodeWords(int16_t code, EBoardItemKind* kind = nullptr);

// Walks the items with a lookup of IBoardItemLookup's shape; taken by its own
// type (a final class calls in place, once per item).
template <class TLookup>
class CBoardItemWalker {
 public:
  CBoardItemWalker(SMapWords items, int mapFormat, const TLookup& lookup)
      : m_items(items), m_mapFormat(mapFormat), m_lookup(lookup) {}

  // The next item; false at the end of the block or at an item that runs
  // past it (then Overran() is true).
  bool Next(SBoardItem& item) {
    if (m_overran || m_position >= m_items.count) return false;
    const int16_t code = m_items.I16(m_position);
    EBoardItemKind kind;
    uint32_t words;
    if (code < 0) {
      words = static_cast<uint32_t>(NegativeCodeWords(code, &kind));
    } else {
      const bool port = m_mapFormat < 4 ? IsPortCodeByDigits(code) : m_lookup.HasPort(code);
      const int channelWords = port ? -1 : m_lookup.ChannelItemWords(code);
      if (port) {
        kind = EBoardItemKind::ePort;
        words = 3;
      } else if (channelWords >= 0) {
        kind = EBoardItemKind::eChannel;
        words = static_cast<uint32_t>(channelWords);
      } else {
        kind = EBoardItemKind::eUndecodable;
        words = m_previousWords;
      }
    }
    const uint32_t first = m_position + 1;
    if (words > m_items.count - first) {
      m_overran = true;
      return false;
    }
    item.code = code;
    item.kind = kind;
    item.position = m_position;
    item.words = m_items.Sub(first, words);
    m_previousWords = words;
    m_position = first + words;
    return true;
  }
  bool Overran() const { return m_overran; }
  // The word where the next item's code is (where the walk stopped).
  uint32_t Position() const { return m_position; }

 private:
  SMapWords m_items;
  int m_mapFormat;
  const TLookup& m_lookup;
  uint32_t m_position = 0;
  uint32_t m_previousWords = 0;
  bool m_overran = false;
};

// Fields of the items.
struct SEraseItem {
  int16_t target = 0;  // 1 or more: channel number; 0 or less: port -target
  uint32_t first = 0;
  int32_t last = 0;
};
SEraseItem ReadEraseItem(const SMapWords& words);

struct SPortItem {
  uint16_t value = 0;  // line 0 in bit 0
  uint32_t timeStamp = 0;
};
SPortItem ReadPortItem(const SMapWords& words);

struct SDigitalItem {
  uint32_t timeStamp = 0;
  int16_t value = 0;
};
SDigitalItem ReadDigitalItem(const SMapWords& words);

// Analog items end with the u32 time stamp of their reference sample.
inline uint32_t AnalogItemTimeStamp(const SMapWords& words) {
  return words.count >= 2 ? words.U32(words.count - 2) : 0;
}
inline SMapWords AnalogItemSamples(const SMapWords& words) {
  return words.Sub(0, words.count >= 2 ? words.count - 2 : 0);
}

}  // namespace maprec
