/*
 * Model of the "All Channels" dialog. It lists one row per channel of the chosen board, then port
 * rows. Each row's list selection is kept apart from the check flag stored in its channel or port
 * (m_bSelected), and that flag decides what is converted. Row edits change the channels and ports
 * directly and call Changed so the view redraws. Only OnOK writes the desired time range back to
 * the board set, after checking it against the recording range.
 */
#include "dialogs/DlgDrawList.h"

#include <cmath>
#include <set>

#include "platform/FormatText.h"
#include "platform/ShellServices.h"
#include "recording/Board.h"
#include "recording/Port.h"
#include "recording/SetBoards.h"

namespace {

// Digital channels get "Digital". An analog channel's m_nMode 0 to 3 picks the mode text, and a
// mode outside that range gives an empty text. An analog channel that is not an AChanAnalog counts
// as mode 0.
const char* KindText(const AChannel& channel) {
  if (!channel.IsAnalog()) return "Digital";
  static const char* const kModes[] = {"Continuous", "Level", "Ext.Trigger", "Win.Disc."};
  const auto* analog = dynamic_cast<const AChanAnalog*>(&channel);
  const int mode = analog ? analog->m_nMode : 0;
  return mode >= 0 && mode <= 3 ? kModes[mode] : "";
}

// Times compared in whole 0.1 ms.
int64_t TenthsOfMs(double seconds) { return static_cast<int64_t>(std::trunc(seconds * 1e4)); }

}  // namespace

// An export bound of -1 means unset, so the desired range starts from the recording's own bound.
// The recording bounds are kept as fixed text with six decimals. The first board, if any, is
// selected and its rows filled.
CDlgDrawList::CDlgDrawList(IEventLoop& loop, int mapFormat, CSetBoards* boards)
    : CDialog(loop, IDD), m_nMapFormat(mapFormat), m_pBoards(boards) {
  SetWindowText("All Channels");
  if (!m_pBoards) return;
  m_dDesiredEnd = m_pBoards->m_dExportEnd == -1 ? m_pBoards->m_dRecordingEnd : m_pBoards->m_dExportEnd;
  m_dDesiredStart = m_pBoards->m_dExportStart == -1 ? m_pBoards->m_dRecordingStart : m_pBoards->m_dExportStart;
  m_sRecordingEnd = FormatText("%.6f", m_pBoards->m_dRecordingEnd).substr(0, 30);
  m_sRecordingStart = FormatText("%.6f", m_pBoards->m_dRecordingStart).substr(0, 30);
  for (int b = 0; b < m_pBoards->GetBoardCount(); ++b)
    m_aBoardTexts.push_back(FormatText("Board %d", m_pBoards->GetBoard(b)->m_nBoardNumber));
  SelectBoard(m_aBoardTexts.empty() ? -1 : 0);
}

// Null when there is no board set or the index is -1 or past the board count, so callers test one
// pointer.
CBoard* CDlgDrawList::Board() const {
  return m_pBoards && m_nBoard >= 0 && m_nBoard < m_pBoards->GetBoardCount() ? m_pBoards->GetBoard(m_nBoard) : nullptr;
}

void CDlgDrawList::Changed() {
  if (m_pView) m_pView->RowsChanged();
}

void CDlgDrawList::SelectBoard(int index) {
  m_nBoard = index;
  FillRows();
}

// Rebuilds the rows for the current board: every channel first, then ports. Row 0 becomes both
// selected and current, which loads its rate into the edit.
void CDlgDrawList::FillRows() {
  m_aRows.clear();
  m_nCurrentRow = -1;
  m_nPortRowThreshold = 0;
  CBoard* board = Board();
  if (board) {
    std::set<int> ports;
    // Port count rounded up from the digital input lines, 16 lines a port: 20 lines give 2 ports,
    // while the threshold below rounds down to 1.
    const int portLimit = (board->m_nDigIn + 15) / 16;
    for (int c = 0; c < board->GetChannelCount(); ++c) {
      AChannel* channel = board->GetChannel(c);
      m_aRows.push_back({channel, nullptr, -1, false});
      if (m_nMapFormat < 4 && !channel->IsAnalog()) {
        // The last three digits of the channel number, counted from 1, give its line, and 16 lines
        // make a port: channel 1017 falls in port (17-1)/16 = 1.
        const int index = (channel->m_nNumber % 1000 - 1) / 16;
        if (index >= 0 && index < portLimit) ports.insert(index);
      }
    }
    if (m_nMapFormat < 4) {
      m_nPortRowThreshold = board->m_nDigIn / 16;
      // Only ports that some digital channel uses get a row, once each and in ascending index
      // order, as std::set keeps them.
      for (int index : ports) m_aRows.push_back({nullptr, board->GetPort(index), index, false});
    } else {
      // From map format 4 on, every port of the board gets a row, with no index.
      for (int p = 0; p < board->GetPortCount(); ++p) m_aRows.push_back({nullptr, board->GetPort(p), -1, false});
    }
  }
  if (!m_aRows.empty()) {
    m_aRows[0].selected = true;
    SetCurrentRow(0);
  }
  Changed();
}

// Port rows fill only the name (index, or the port's own name), rate and kind. The pre-trigger and
// block-size columns stay empty for them, as they do for digital channels.
std::vector<std::string> CDlgDrawList::RowTexts(int row) const {
  const SRow& r = m_aRows[static_cast<size_t>(row)];
  std::vector<std::string> texts(kColumns);
  if (r.channel) {
    const AChannel& c = *r.channel;
    texts[0] = c.m_sName;
    texts[1] = FormatText("%.3f", static_cast<double>(c.m_fRate));
    texts[2] = KindText(c);
    if (const auto* analog = dynamic_cast<const AChanAnalog*>(&c)) {
      // The pre-trigger count is shown only for spike channels whose mode is not continuous (0).
      if (const auto* spike = dynamic_cast<const AChannelSpike*>(&c); spike && analog->m_nMode != 0)
        texts[3] = FormatText("%d", spike->GetPreTriggerCount());
      // The block size shown is the item length less 2: an item length of 66 shows 64.
      texts[4] = FormatText("%d", analog->m_uItemLength - 2);
    }
    texts[5] = FormatText("%.3f", static_cast<double>(c.m_fExportRate));
  } else {
    texts[0] = r.portIndex >= 0 ? FormatText("%d", r.portIndex) : (r.port ? r.port->m_sName : std::string());
    texts[1] = FormatText("%.3f", r.port ? static_cast<double>(r.port->m_fRate) : 0.0);
    texts[2] = "Port";
  }
  return texts;
}

bool CDlgDrawList::IsRowChecked(int row) const {
  const SRow& r = m_aRows[static_cast<size_t>(row)];
  if (r.channel) return r.channel->m_bSelected != 0;
  return r.port && r.port->m_bSelected != 0;
}

void CDlgDrawList::SetRowSelected(int row, bool selected) {
  if (row >= 0 && row < GetRowCount()) m_aRows[static_cast<size_t>(row)].selected = selected;
}

// Flips the stored check flag of the channel or port, not the list selection; a row out of range
// does nothing.
void CDlgDrawList::ToggleRow(int row) {
  if (row < 0 || row >= GetRowCount()) return;
  SRow& r = m_aRows[static_cast<size_t>(row)];
  if (r.channel) r.channel->m_bSelected = r.channel->m_bSelected ? 0 : 1;
  else if (r.port) r.port->m_bSelected = r.port->m_bSelected ? 0 : 1;
  Changed();
}

// Applies to the rows with list selection when onlySelected is true, else to every row; does
// nothing when no board is current.
void CDlgDrawList::SetChecks(bool onlySelected, bool check) {
  if (!Board()) return;
  for (SRow& r : m_aRows) {
    if (onlySelected && !r.selected) continue;
    if (r.channel) r.channel->m_bSelected = check ? 1 : 0;
    else if (r.port) r.port->m_bSelected = check ? 1 : 0;
  }
  Changed();
}

// Any row index is kept, but only a channel row reloads m_fNewRate from its export rate. A port
// row leaves the edit's last value.
void CDlgDrawList::SetCurrentRow(int row) {
  m_nCurrentRow = row;
  if (row >= 0 && row < GetRowCount() && m_aRows[static_cast<size_t>(row)].channel) {
    m_fNewRate = m_aRows[static_cast<size_t>(row)].channel->m_fExportRate;
    Changed();
  }
}

// Port rows have no export rate, so a value committed while a port row is current is dropped.
void CDlgDrawList::CommitNewRate(float rateKHz) {
  if (m_nCurrentRow < 0 || m_nCurrentRow >= GetRowCount()) return;
  if (AChannel* channel = m_aRows[static_cast<size_t>(m_nCurrentRow)].channel) {
    m_fNewRate = rateKHz;
    channel->m_fExportRate = rateKHz;
    Changed();
  }
}

void CDlgDrawList::DoDataExchange(CDataExchange* pDX) {
  // The edit goes through a double because DDX_TextReal takes one, and is then cut back to float.
  double rate = m_fNewRate;
  DDX_TextReal(pDX, IDC_NEW_RATE, "New Sampling rate (KHz)", rate);
  m_fNewRate = static_cast<float>(rate);
  DDX_TextReal(pDX, IDC_DESIRED_END, "Desired end", m_dDesiredEnd);
  DDX_TextReal(pDX, IDC_DESIRED_START, "Desired start", m_dDesiredStart);
  DDX_Text(pDX, IDC_RECORDING_END, m_sRecordingEnd);
  DDX_Text(pDX, IDC_RECORDING_START, m_sRecordingStart);
}

bool CDlgDrawList::OnCommand(uint32_t id) {
  switch (id) {
    case IDC_SELECT: SetChecks(true, true); return true;
    case IDC_UNSELECT: SetChecks(true, false); return true;
    case IDC_SELECT_ALL: SetChecks(false, true); return true;
    case IDC_UNSELECT_ALL: SetChecks(false, false); return true;
    case IDC_RATE_ALL:
      if (CBoard* board = Board()) {
        // Resets every channel's export rate on the board to its recorded rate. The current row is
        // then re-read so the edit shows its reset value.
        for (int c = 0; c < board->GetChannelCount(); ++c) board->GetChannel(c)->m_fExportRate = board->GetChannel(c)->m_fRate;
        SetCurrentRow(m_nCurrentRow);
        Changed();
      }
      return true;
    case IDC_RATE_CURRENT:
      if (m_nCurrentRow >= 0 && m_nCurrentRow < GetRowCount()) {
        if (AChannel* channel = m_aRows[static_cast<size_t>(m_nCurrentRow)].channel) {
          channel->m_fExportRate = channel->m_fRate;
          SetCurrentRow(m_nCurrentRow);
          Changed();
        }
      }
      return true;
    case IDC_MINIMUM:
      // Reading the controls first keeps the user's other edits, since UpdateData(false) rewrites
      // every field from the members.
      UpdateData(true);
      if (m_pBoards) m_dDesiredStart = m_pBoards->m_dRecordingStart;
      UpdateData(false);
      return true;
    case IDC_MAXIMUM:
      UpdateData(true);
      if (m_pBoards) m_dDesiredEnd = m_pBoards->m_dRecordingEnd;
      UpdateData(false);
      return true;
    default: return CDialog::OnCommand(id);
  }
}

void CDlgDrawList::OnOK() {
  if (!UpdateData(true)) return;
  // With both desired bounds at -1, the range check is skipped and the values are stored as they
  // are.
  if (m_pBoards && !(m_dDesiredEnd == -1 && m_dDesiredStart == -1)) {
    // Times are compared in whole tenths of a millisecond, so an end past the recording end by
    // less than that is not outside: 12.34561 s and 12.34569 s both become 123456.
    const bool outside = TenthsOfMs(m_dDesiredEnd) > TenthsOfMs(m_pBoards->m_dRecordingEnd) ||
                         TenthsOfMs(m_dDesiredStart) < TenthsOfMs(m_pBoards->m_dRecordingStart);
    // When the range is outside, only a Yes answer goes on. Any other answer leaves the dialog
    // open with its values.
    if (outside && GetShell().Prompt("Sorvale application",
                                     "Desired times is not in the range\nDo you whish to continue a conversion with "
                                     "these values?",
                                     EPromptKind::eYesNo, eAnswerNo) != eAnswerYes)
      return;
  }
  if (m_pBoards) {
    m_pBoards->m_dExportEnd = m_dDesiredEnd;
    m_pBoards->m_dExportStart = m_dDesiredStart;
  }
  EndDialog(IDOK);
}
