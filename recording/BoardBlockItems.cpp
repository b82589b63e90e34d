#include "recording/BoardBlockItems.h"

namespace maprec {

int NegativeCodeWords(int16_t code, EBoardWalkMode mode, EBoardItemKind* kind) {
  EBoardItemKind k;
  int words;
  switch (code) {
    case -111: k = EBoardItemKind::eControl; words = 1; break;
    case -444: k = EBoardItemKind::eRestart; words = 1; break;
    case -5: case -6: case -222:
    case -557: case -558: case -882: k = EBoardItemKind::eControl; words = 2; break;
    case -333: k = EBoardItemKind::eErase; words = 5; break;
    case -555: case -556: case -666: k = EBoardItemKind::eMarker; words = 0; break;
    default:
      k = EBoardItemKind::eUnknown;
      words = mode == EBoardWalkMode::eScanning ? 1 : 0;
      break;
  }
  if (kind) *kind = k;
  return words;
}

bool CBoardItemWalker::Next(SBoardItem& item) {
  if (m_overran || m_position >= m_items.count) return false;
  const int16_t code = m_items.I16(m_position);
  EBoardItemKind kind;
  uint32_t words;
  if (code < 0) {
    words = static_cast<uint32_t>(NegativeCodeWords(code, m_mode, &kind));
  } else {
    const bool port = m_mapFormat < 4 ? IsPortCodeByDigits(code) : m_lookup.HasPort(code);
    int channelWords = port ? -1 : m_lookup.ChannelItemWords(code);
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

SEraseItem ReadEraseItem(const SMapWords& w) { return {w.I16(0), w.U32(1), w.I32(3)}; }

SPortItem ReadPortItem(const SMapWords& w) { return {w.U16(0), w.U32(1)}; }

SDigitalItem ReadDigitalItem(const SMapWords& w) { return {w.U32(0), w.I16(2)}; }

}  // namespace maprec
