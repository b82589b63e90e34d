/*
 * Keeps the sound dialog's state over a CSetBoards. Choosing a board rebuilds the list of its
 * analog channels and clears their raw-dump marks; Ok then sets the mark on the chosen one. The
 * selection is a row index that SelectChannel stores unchecked and GetSelectedChannel checks on
 * every use.
 */
#include "dialogs/SoundOptions.h"

#include <cstdio>

#include "platform/Paths.h"
#include "recording/Board.h"
#include "recording/Channel.h"
#include "recording/OutputFormats.h"
#include "recording/SetBoards.h"

// With no boards, or a null set, no board is shown and the channel list stays empty.
CDlgSoundData::CDlgSoundData(CSetBoards* boards) : m_pBoards(boards) { SelectBoard(0); }

std::vector<std::string> CDlgSoundData::BoardItems() const {
  std::vector<std::string> items;
  if (!m_pBoards) return items;
  for (int b = 0; b < m_pBoards->GetBoardCount(); ++b) {
    items.push_back("Board " + std::to_string(m_pBoards->GetBoard(b)->m_nBoardNumber));
  }
  return items;
}

void CDlgSoundData::SelectBoard(int index) {
  m_channels.clear();
  m_nSelected = -1;
  m_pBoard = m_pBoards && index >= 0 && index < m_pBoards->GetBoardCount() ? m_pBoards->GetBoard(index) : nullptr;
  if (!m_pBoard) return;
  for (int c = 0; c < m_pBoard->GetChannelCount(); ++c) {
    auto* analog = dynamic_cast<AChanAnalog*>(m_pBoard->GetChannel(c));
    // Channels that are not AChanAnalog, or whose m_nAnalog is 0, are skipped and keep their mark
    // as it was.
    if (!analog || !analog->m_nAnalog) continue;
    analog->m_bDumpRaw = false;
    m_channels.push_back(analog);
  }
  if (!m_channels.empty()) m_nSelected = 0;
}

AChanAnalog* CDlgSoundData::GetSelectedChannel() const {
  if (m_nSelected < 0 || m_nSelected >= static_cast<int>(m_channels.size())) return nullptr;
  return m_channels[static_cast<size_t>(m_nSelected)];
}

std::string CDlgSoundData::ProposedPath(const std::string& documentPath) const {
  const AChanAnalog* channel = GetSelectedChannel();
  if (!channel) return {};
  // The name is cut to 255 characters before it is made safe.
  std::string name = MakeSafeFileName(channel->m_sName.substr(0, 255));
  return JoinPath(FolderOfPath(documentPath), name + OutputFormatData(EOutputFormat::eWave).extension);
}

std::vector<std::string> CDlgSoundData::RowTexts(const AChanAnalog& channel) {
  char rate[64];
  std::snprintf(rate, sizeof rate, "%.3f", static_cast<double>(channel.m_fRate));
  static const char* const kModes[] = {"Continuous", "Level", "Ext.Trigger", "Win.Disc."};
  // For example, m_nAnalog 0 gives "Digital", and m_nMode 2 gives "Ext.Trigger"; a mode outside 0
  // to 3 gives an empty column.
  std::string mode = !channel.m_nAnalog ? "Digital" : channel.m_nMode >= 0 && channel.m_nMode < 4 ? kModes[channel.m_nMode] : "";
  return {channel.m_sName, rate, mode};
}

bool CDlgSoundData::Ok() {
  AChanAnalog* channel = GetSelectedChannel();
  if (!channel || m_sTargetPath.empty()) return false;
  // This is the only mark set: those on the board's other listed channels were cleared when it was
  // selected.
  channel->m_bDumpRaw = true;
  return true;
}
