/*
 * Builds one row per open document that has a frame and a wanted extension; in automatic mode
 * every row starts chosen. OK writes the choice back into the caller's entries by frame handle,
 * setting every unchosen frame to kNoWindow. With nothing chosen, OK warns and the dialog stays
 * open.
 */
#include "dialogs/DlgFileList.h"

#include <algorithm>

#include "platform/Paths.h"

CDlgFileList::CDlgFileList(IEventLoop& loop, std::vector<SFileListEntry>& entries, bool automatic,
                           std::string extensions)
    : CDialog(loop, IDD), m_aEntries(entries) {
  SetWindowText("Select files for conversion");
  for (const SFileListEntry& entry : entries) {
    const std::string extension = ExtensionOf(entry.title);
    // A plain substring lookup: ".map" is found inside ".mpx|.map".
    if (entry.window == kNoWindow || extension.empty() || extensions.find(extension) == std::string::npos) continue;
    m_aRows.push_back({entry.title, entry.window, automatic});
  }
  if (automatic) SetTimer(kAutoTimer, 10);
}

void CDlgFileList::SetRowSelected(int row, bool selected) {
  if (row < 0 || row >= GetRowCount()) return;
  m_aRows[static_cast<size_t>(row)].selected = selected;
  if (m_pView) m_pView->SelectionChanged();
}

void CDlgFileList::OnTimer(uint32_t id) {
  if (id != kAutoTimer) return;
  // The timer is killed first so the automatic OK runs only once. With no rows, it warns instead
  // of closing.
  KillTimer(kAutoTimer);
  OnOK();
}

void CDlgFileList::OnOK() {
  if (std::none_of(m_aRows.begin(), m_aRows.end(), [](const SRow& row) { return row.selected; })) {
    MessageBox("No selected items!!!!");
    return;
  }
  for (SFileListEntry& entry : m_aEntries) {
    const bool chosen = std::any_of(m_aRows.begin(), m_aRows.end(), [&](const SRow& row) {
      return row.selected && row.window == entry.window;
    });
    if (!chosen) entry.window = kNoWindow;
  }
  EndDialog(IDOK);
}
