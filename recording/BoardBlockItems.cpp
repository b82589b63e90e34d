/*
 * Gives the word count and item kind behind each negative code of a '7' block, and reads the fixed
 * fields of erase, port and digital items from their words.
 */
#include "recording/BoardBlockItems.h"

namespace maprec {

// Unlisted codes become eUnknown with no words, so a walker steps just past the code; kind may be
// null.
int NegativeCodeWords(int16_t code, EBoardItemKind* kind) {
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
      words = 0;
      break;
  }
  if (kind) *kind = k;
  return words;
}

SEraseItem ReadEraseItem(const SMapWords& w) { return {w.I16(0), w.U32(1), w.I32(3)}; }

SPortItem ReadPortItem(const SMapWords& w) { return {w.U16(0), w.U32(1)}; }

SDigitalItem ReadDigitalItem(const SMapWords& w) { return {w.U32(0), w.I16(2)}; }

}  // namespace maprec
