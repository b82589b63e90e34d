// Demultiplexing of data records while converting: board blocks ('7') are
// walked item by item and each item goes to its channel, port or text line;
// channel and port records ('5') go to their channel or port.

#include <cmath>
#include <cstring>

#include "recording/Board.h"
#include "recording/BoardBlockItems.h"
#include "recording/BoardItemLookup.h"
#include "recording/ContinAnalog.h"
#include "recording/ExportOptions.h"
#include "recording/SetBoards.h"
#include "recording/TraceFile.h"

namespace {

long AsLong(int32_t v) { return static_cast<long>(v); }

// Analog items need their time stamp, digital items their value word too.
bool IsDecodable(const AChannel& channel, const SMapWords& item) {
  // An analog item needs at least its two stamp words and a digital item three (stamp and value
  // word); a shorter item is traced, not read.
  return item.count >= (channel.IsAnalog() ? 2u : 3u);
}

void TraceShortItem(SRecordingContext& context, uint32_t position, uint32_t words, int16_t code) {
  // Counted as undecoded; the trace gets the word position, the word count and the code.
  ++context.undecodedItems;
  TraceWrite("error dap data: item too short", static_cast<float>(position), static_cast<float>(words),
             static_cast<float>(code));
}

}  // namespace

bool CBoard::IsPortId(int16_t id) {
  // Below MapFormat 4 the digits decide first, e.g. 12003 % 10000 = 2003, 2003 - 2000 = 3 < 1000:
  // a port; otherwise the board set's ports are searched, or the board's own without a set.
  if (m_nMapFormat < 4 && id != 0 && maprec::IsPortCodeByDigits(id)) return true;
  return (m_pOwner ? m_pOwner->FindPort(id) : FindPort(id)) != nullptr;
}

const AChannel* CBoard::FindDigitalOnPort(int port, bool selectedOnly) const {
  for (const auto& channel : m_aChannels)
    if (!channel->IsAnalog() && (channel->m_nNumber % 1000 - 1) / 16 == port && (!selectedOnly || channel->m_bSelected))
      return channel.get();
  return nullptr;
}

// Every channel item of a conversion passes here: compiled into the walk.
inline int CBoard::DeliverChannelItem(const SBlockOutputs& out, AChannel& channel, int16_t code, const SMapWords& item,
                                      int itemLength, int unit, bool exportWindow, maprec::SChannelItemHook* hook) {
  // A damaged stamp: no output grows to it, nor is a block read over.
  if (!channel.KeepsItem(item)) return 1;
  // The hook hears every kept item before the export window test, so items left out of the output
  // still reach it.
  if (hook) hook->OnChannelItem(channel, code, item);
  if (exportWindow && IsOutsideExportWindow(channel, item, itemLength)) {
    // An old file's block left out still moves the running index on.
    if (CContinAnalog* continuous = channel.AsContinuous(); continuous && !continuous->HasTimeStampedItems())
      continuous->TakeOldBlockPieces(item.count);
    return 1;
  }
  // A matrix write's result is handed back: 0 makes ParseDataBlock stop at once.
  if (out.matrix) return channel.WriteMatrixSamples(*out.matrix, item, itemLength);
  if (out.matlabCollect || m_bSoundMode) {
    CollectChannelItem(out, channel, code, item, itemLength, unit);
    return 1;
  }
  // No MATLAB collection, sound mode or matrix: the channel writes the item to the given outputs
  // itself.
  channel.OnDataBlock(out, item, itemLength, unit);
  return 1;
}

int CBoard::ParseDataBlock(const SBlockOutputs& out, const SMapWords& items, maprec::SChannelItemHook* hook) {
  CBoardWalkLookup lookup(*this);
  // The walker holds a reference to lookup; both live only for this call.
  maprec::CBoardItemWalker walker(items, m_nMapFormat, lookup);
  // Restart lines go to text only when no matrix, MATLAB collection or sound mode takes the pass.
  const bool plainText = out.text && !out.matrix && !out.matlabCollect && !m_bSoundMode;
  // Items are tested against the export window only when it cuts the recording.
  const bool windowCuts = ExportWindowCuts();
  maprec::SBoardItem item;
  while (walker.Next(item)) {
    switch (item.kind) {
      case maprec::EBoardItemKind::eRestart:
        if (plainText) {
          AChannel::WriteInfoPrefix(out.text, Context().ExportOptions());
          out.text->Printf("Restart DAP \t%.1d\n", item.words.I16(0));
        }
        PassControlItem(out, item);
        break;
      case maprec::EBoardItemKind::eControl:
      case maprec::EBoardItemKind::eMarker:
        PassControlItem(out, item);
        break;
      case maprec::EBoardItemKind::eErase:
        // KeepsErase counts a refused erase in itemsOutsideSpan; it then reaches no output.
        if (!KeepsErase(item.words)) break;
        // Plain passes write the erase (ParseErase also notes it for old blocks); matrix, MATLAB
        // and sound passes only note it for placing old files' blocks.
        if (!out.matrix && !out.matlabCollect && !m_bSoundMode)
          ParseErase(out, item.words);
        else
          NoteOldErase(item.words);
        break;
      case maprec::EBoardItemKind::ePort:
        WritePortItem(out, item.code, item.words, hook);
        break;
      case maprec::EBoardItemKind::eChannel: {
        // A code the lookup maps to no channel is skipped without a count.
        AChannel* channel = lookup.ChannelOf(item.code);
        if (!channel) break;
        if (!IsDecodable(*channel, item.words)) {
          // position + 1 is the word just after the item's code.
          TraceShortItem(Context(), item.position + 1, item.words.count, item.code);
          break;
        }
        // Blocks pass unit -1 and the item's word count as its length; ParseChannelBlock passes
        // its record's unit instead.
        if (DeliverChannelItem(out, *channel, item.code, item.words, static_cast<int>(item.words.count), -1, windowCuts,
                               hook) == 0)
          return 0;
        break;
      }
      case maprec::EBoardItemKind::eUndecodable:
        // The walker gave this code the previous item's length, so the walk goes on past it.
        ++Context().undecodedItems;
        TraceWrite("error dap data", static_cast<float>(item.position + 1), static_cast<float>(item.words.count),
                   static_cast<float>(item.code));
        break;
      default:
        break;
    }
  }
  // Items before the overrun were already delivered; the rest of the block is lost and counted
  // once.
  if (walker.Overran()) {
    ++Context().undecodedItems;
    TraceWrite("error dap data: item runs past the end of its block", static_cast<float>(m_nBoardNumber),
               static_cast<float>(items.count));
  }
  return 1;
}

void CBoard::PassControlItem(const SBlockOutputs& out, const maprec::SBoardItem& item) {
  // Only an engine pass without matrix, MATLAB or sound output gets these; the message is the i16
  // code then the item's words as they stand, e.g. 4 bytes for a restart.
  if (!out.engine || out.matrix || out.matlabCollect || m_bSoundMode) return;
  std::vector<uint8_t> message(2 + 2 * size_t(item.words.count));
  le::PutI16(message.data(), 0, item.code);
  if (item.words.count > 0) std::memcpy(message.data() + 2, item.words.bytes, 2 * size_t(item.words.count));
  out.engine->AddMessage(m_nBoardNumber, message.data(), static_cast<uint32_t>(message.size()));
}

void CBoard::ParseErase(const SBlockOutputs& out, const SMapWords& item) {
  const maprec::SEraseItem erase = maprec::ReadEraseItem(item);
  const int32_t first = static_cast<int32_t>(erase.first);
  AChannel* channel = nullptr;
  if (erase.target >= 1) {
    channel = FindChannel(erase.target);
    // Channel erases reach text and engine only for a selected channel of the board.
    if (!channel || !channel->m_bSelected) return;
    if (out.text) {
      AChannel::WriteInfoPrefix(out.text, Context().ExportOptions());
      out.text->Printf("Erase \t%.1d \t%.1ld \t%.1ld \t%ld", erase.target, AsLong(first), AsLong(erase.last),
                       AsLong(static_cast<int32_t>(static_cast<uint32_t>(erase.last) - erase.first + 1u)));
      out.text->Put("\n");
    }
    NoteOldErase(item);
  } else {
    // Port erases are handled only below MapFormat 4, and only when a selected digital channel
    // lies on port -target.
    if (m_nMapFormat >= 4) return;
    channel = FindDigitalOnPort(-erase.target, true);
    if (!channel) return;
    if (out.text) {
      AChannel::WriteInfoPrefix(out.text, Context().ExportOptions());
      out.text->Printf("Erase Board=%d Digital port=%d \t%.ld \t%.ld ", m_nBoardNumber, -erase.target - 1,
                       AsLong(first), AsLong(erase.last));
      out.text->Put("\n");
    }
  }
  // 12 bytes: the erase code, then the first 10 bytes (five words) of the item.
  if (out.engine) {
    uint8_t message[12];
    le::PutU16(message, 0, static_cast<uint16_t>(-333));
    std::memcpy(message + 2, item.bytes, 10);
    out.engine->AddMessage(m_nBoardNumber, message, sizeof message);
  }
}

bool CBoard::KeepsErase(const SMapWords& item) {
  const maprec::SEraseItem erase = maprec::ReadEraseItem(item);
  const AChannel* channel = erase.target >= 1 ? FindChannel(erase.target) : FindDigitalOnPort(-erase.target, false);
  // An erase whose target has no channel is kept; only the channel's m_erasable can refuse one.
  if (!channel || !channel->m_erasable.RefusesErase(int64_t(erase.first), int64_t(erase.last))) return true;
  ++Context().itemsOutsideSpan;
  return false;
}

void CBoard::NoteOldErase(const SMapWords& item, bool everyChannel) {
  // Old files' continuous channels place their blocks after erased samples.
  if (Context().appVersion >= 10 || m_nMapFormat > 3) return;
  const maprec::SEraseItem erase = maprec::ReadEraseItem(item);
  // Port erases (target 0 or less) never move a running index.
  if (erase.target < 1) return;
  // Only continuous analog channels keep erases for placing blocks.
  auto* continuous = dynamic_cast<CContinAnalog*>(FindChannel(erase.target));
  if (continuous && (everyChannel || continuous->m_bSelected))
    continuous->AddErase(static_cast<int32_t>(erase.first), erase.last);
}

bool CBoard::ExportWindowCuts() const {
  const CSetBoards* boards = m_pOwner;
  // No board set, or both window edges at -1, means no window; otherwise either edge differing
  // from the recording's cuts it.
  if (!boards || (boards->m_dExportStart == -1.0 && boards->m_dExportEnd == -1.0)) return false;
  return boards->m_dExportStart != boards->m_dRecordingStart || boards->m_dExportEnd != boards->m_dRecordingEnd;
}

bool CBoard::IsOutsideExportWindow(const AChannel& channel, const SMapWords& item, int itemLength) const {
  if (!ExportWindowCuts()) return false;  // the whole recording: no item's times needed
  const CSetBoards* boards = m_pOwner;
  const bool cutsStart = boards->m_dExportStart != boards->m_dRecordingStart;
  const bool cutsEnd = boards->m_dExportEnd != boards->m_dRecordingEnd;
  int64_t first, last;
  const CContinAnalog* continuous = channel.AsContinuous();
  if (continuous && !continuous->HasTimeStampedItems()) {
    // Old files: where the running index places the block.
    const CContinAnalog::SOldBlockPieces pieces = continuous->PeekOldBlockPieces(item.count);
    first = pieces.FirstIndex();
    last = pieces.EndIndex() - 1;
  } else {
    first = channel.ItemFirstSample(item);
    // An analog item has itemLength - 2 samples: length 10 from sample 500 spans 500 to 507; a
    // digital item is one sample.
    last = channel.IsAnalog() ? first + itemLength - 3 : first;
  }
  // Compared as doubles: a window edge times a damaged rate may lie beyond
  // every integer (or be NaN, which keeps the item).
  const double perSecond = static_cast<double>(channel.m_fRate) * 1000.0;
  // E.g. rate 20 gives 20000 per second; a start of 1.5 s gives 30000, so an item ending at sample
  // 29999 is left out.
  if (cutsStart && static_cast<double>(last) < std::trunc(boards->m_dExportStart * perSecond)) return true;
  if (cutsEnd && static_cast<double>(first) > std::trunc(boards->m_dExportEnd * perSecond)) return true;
  return false;
}

void CBoard::CollectChannelItem(const SBlockOutputs& out, AChannel& channel, int16_t code, const SMapWords& item,
                                int itemLength, int unit) {
  if (out.matlabCollect) {
    // Collected only with a board set: every channel when not writing directly and no filter is
    // set (-1), else just the channel whose code equals the filter.
    if (m_pOwner && ((!Context().ExportOptions().matlabDirectWrite && out.channelFilter == -1) ||
                     code == out.channelFilter))
      channel.AddExportBlock(item, itemLength, m_pOwner->m_dExportStart, m_pOwner->m_dExportEnd, *m_pOwner, unit);
    return;
  }
  const auto* analog = dynamic_cast<const AChanAnalog*>(&channel);
  // Sound mode dumps raw samples only of analog channels with m_bDumpRaw, and only into a text
  // output.
  if (!analog || !analog->m_bDumpRaw || !out.text) return;
  // The samples without the time stamp (old files' continuous blocks have none).
  const CContinAnalog* continuous = channel.AsContinuous();
  // E.g. length 10 with 2 stamp words writes 8 samples, 16 bytes.
  const int samples = itemLength - (continuous ? continuous->StampWords() : 2);
  if (samples > 0) out.text->Put(item.bytes, 2 * static_cast<size_t>(samples));
}

void CBoard::ParseChannelBlock(const SBlockOutputs& out, int16_t id, const SMapWords& words, int unit) {
  // Port ids are tested first, so an id that is both a port and a channel goes to the port.
  if (IsPortId(id)) {
    WritePortItem(out, id, words);
    return;
  }
  AChannel* channel = FindChannel(id);
  if (!channel) {
    if (id > 0) ++Context().undecodedItems;  // a block of no channel of the recording
    return;
  }
  if (!IsDecodable(*channel, words)) {
    TraceShortItem(Context(), 0, words.count, id);
    return;
  }
  // Records never stop the pass and are not tested against the export window; no hook is told of
  // them.
  DeliverChannelItem(out, *channel, id, words, static_cast<int>(words.count), unit, false);
}

void CBoard::WritePortItem(const SBlockOutputs& out, int16_t code, const SMapWords& item,
                           maprec::SChannelItemHook* hook) {
  // A port item needs three words: the value and its u32 stamp.
  if (item.count < 3) {
    if (!out.matrix && !m_bSoundMode) TraceShortItem(Context(), 0, item.count, code);
    return;
  }
  // A damaged stamp reaches no output, whichever takes ports.
  if (CPort* any = m_pOwner ? m_pOwner->FindPort(code) : FindPort(code)) {
    if (!any->KeepsItem(item)) return;
    if (hook) hook->OnPortItem(*any, item);
  }
  if (out.matrix || m_bSoundMode) return;
  const maprec::SPortItem value = maprec::ReadPortItem(item);
  // The engine gets the value word of every kept port item, before the board's own port is looked
  // up for selection.
  if (out.engine) out.engine->SetData(static_cast<uint16_t>(code), item.bytes, 1, value.timeStamp, 0);
  CPort* port = FindPort(code);
  if (!port || !port->m_bSelected) return;
  if (out.matlabCollect) {
    // The buffer was sized by the scan pass's count; never beyond it.
    if (!Context().ExportOptions().matlabDirectWrite && port->Entries() < port->m_nItemCount)
      port->m_aTransitions.emplace_back(value.timeStamp, static_cast<int16_t>(value.value));
    return;
  }
  if (!out.text) return;
  AChannel::WriteKindWord(out.text, "DigPort \t", Context().ExportOptions());
  out.text->Printf("%d \t%u \t", code, value.timeStamp);
  // Bits from 15 down to 0: value 5 prints 0000000000000101.
  for (int bit = 15; bit >= 0; --bit) out.text->PutChar(static_cast<char>('0' + ((value.value >> bit) & 1)));
  out.text->Printf(" \t%u\n", static_cast<unsigned>(value.value));
}

void CBoard::WriteInfoLines(CTextWriter* text) const {
  // Channels are asked even without a text writer; ports only with one.
  for (const auto& channel : m_aChannels) channel->WriteInfoLine(text, m_fDapTime);
  if (!text) return;
  for (const CPort& port : m_aPorts) {
    // Unselected ports and ports without a rate get no Info line.
    if (!port.m_bSelected || port.m_fRate == 0.0f) continue;
    AChannel::WriteInfoPrefix(text, Context().ExportOptions());
    // Status -1 marks a port with no status; both forms print 3 as the item's word count.
    if (port.m_nStatus == -1)
      text->Printf(
          "Info DigPort \t%.1d \t%.8f  \t%d \tStatus=(File was created in older versions. No status "
          "available) \t%s \n",
          port.m_nCode, static_cast<double>(port.m_fRate), 3, port.m_sName.c_str());
    else
      text->Printf("Info DigPort \t%.1d \t%.8f  \t%d \tStatus=%d \t%s \n", port.m_nCode,
                   static_cast<double>(port.m_fRate), 3, port.m_nStatus, port.m_sName.c_str());
  }
}

// ---- the board set ---------------------------------------------------------

void CSetBoards::OnDataBlock(const SBlockOutputs& out, int16_t boardNumber, const SMapWords& items,
                             maprec::SChannelItemHook* hook) {
  // Board numbers start at 1, board indexes at 0.
  if (CBoard* board = GetBoard(boardNumber - 1)) board->ParseDataBlock(out, items, hook);
}

void CSetBoards::OnChannelBlock(const SBlockOutputs& out, int16_t id, const SMapWords& words, int unit) {
  // BoardOfChannelBlock picks the board; with none, a positive id is counted as undecoded.
  if (CBoard* board = BoardOfChannelBlock(id))
    board->ParseChannelBlock(out, id, words, unit);
  else if (id > 0)
    ++m_context.undecodedItems;  // a block of no board of the recording
}

void CSetBoards::OnMarkRecord(const SBlockOutputs& out, const SRecordView& record) {
  const maprec::SMapMark mark = maprec::ReadMarkRecord(record);
  if (out.matlabCollect) {
    if (mark.channel > 0)
      if (CBoard* board = GetBoard(mark.channel / 10000 - 1)) board->AddMark(mark.channel, m_context.lastTimeStamp);
  } else if (out.text) {
    out.text->Printf("Mark\t%d\t%ld\n", mark.channel, static_cast<long>(static_cast<int32_t>(m_context.lastTimeStamp)));
  }
  if (out.engine && record.Has(0, 14)) out.engine->AddMark(record.data);
}

void CSetBoards::WriteInfoLines(CTextWriter* text) const {
  for (const auto& board : m_aBoards) board->WriteInfoLines(text);
}

void CSetBoards::RestartOldBlocks() {
  for (const auto& board : m_aBoards) board->RestartOldBlocks();
}

void CSetBoards::RestartPass() {
  // Running indexes, old-block state, data reach, channel claims and port events are all reset so
  // a new pass reads the data from the start.
  RestartOldBlocks();
  m_oldBlocks.Restart();
  m_context.dataReach = -1.0;
  for (const auto& board : m_aBoards) {
    for (int c = 0; c < board->GetChannelCount(); ++c) board->GetChannel(c)->RestartClaims();
    for (int p = 0; p < board->GetPortCount(); ++p) board->GetPort(p)->m_events.Restart();
  }
}

bool CSetBoards::HasRunningIndexBlocks() const {
  for (const auto& board : m_aBoards)
    if (!board->HasTimeStampedContinuousItems()) return true;
  return false;
}

const std::string& CSetBoards::GetPath() const {
  // A static empty string lets a reference be returned when there is no path.
  static const std::string kNoPath;
  return m_pPath ? *m_pPath : kNoPath;
}
