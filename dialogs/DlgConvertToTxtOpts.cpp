/*
 * Shows the library's commands as a check list and writes the ticks back as command statuses. The
 * library's free functions sit behind ICommandTable in one static table object. The dialog fills
 * its list from the table when constructed, skipping any command whose id, status or description
 * comes back as -1, and OK sets each command's status from its row's tick.
 */
#include "dialogs/DlgConvertToTxtOpts.h"

#include "platform/FormatText.h"
#include "velloc/Velloc.h"

namespace {

class CLibraryCommandTable : public ICommandTable {
 public:
  int32_t GetCommandsCount() const override { return ::GetCommandsCount(); }
  int32_t GetCommandByIdx(int32_t index) const override { return ::GetCommandByIdx(index); }
  int32_t GetCommandStatus(int32_t id) const override { return ::GetCommandStatus(id); }
  // The library writes into a fixed 256-byte buffer; its last byte is forced to zero so the copy
  // into text always ends inside the buffer.
  int32_t GetCommandDiscription(int32_t id, std::string& text) const override {
    char buffer[256] = {};
    const int32_t result = ::GetCommandDiscription(id, buffer, sizeof buffer);
    buffer[sizeof buffer - 1] = '\0';
    text = buffer;
    return result;
  }
  void SetCommandStatus(int32_t id, bool status) override { ::SetCommandStatus(id, status); }
};

}  // namespace

ICommandTable& LibraryCommandTable() {
  static CLibraryCommandTable table;
  return table;
}

CDlgConvertToTxtOpts::CDlgConvertToTxtOpts(CWindow& parent, ICommandTable& table)
    : CDialog(parent, kTemplate), m_table(table) {
  SetWindowText("Stream Format Definition");
  m_list.InsertColumn(0, "", 22);
  m_list.InsertColumn(1, "Command", 455);
  m_list.SetExtendedStyle(LVS_EX_CHECKBOXES);
  // The buttons below the list check rows; the header has no box of its own.
  m_list.GetHeaderCtrl().ShowCheckBox(false);
  // The list is filled in the constructor, so its rows exist before the dialog is shown.
  OnInitDialog();
}

void CDlgConvertToTxtOpts::OnInitDialog() {
  m_list.DeleteAllItems();
  m_aIds.clear();
  const int32_t count = m_table.GetCommandsCount();
  for (int32_t i = 0; i < count; ++i) {
    const int32_t id = m_table.GetCommandByIdx(i);
    if (id == -1) continue;
    const int32_t status = m_table.GetCommandStatus(id);
    if (status == -1) continue;
    std::string description;
    if (m_table.GetCommandDiscription(id, description) == -1) continue;
    const int row = m_list.InsertItem(m_list.GetItemCount(), "");
    // Id 7 gives "  7 - " followed by its description.
    m_list.SetItemText(row, 1, FormatText("%3d - %s", id, description.c_str()));
    m_list.StoreChecked(row, status == 1);
    m_aIds.push_back(id);
  }
}

bool CDlgConvertToTxtOpts::OnCommand(uint32_t id) {
  switch (id) {
    case IDC_SELECT: CheckRows(true, true); return true;
    case IDC_UNSELECT: CheckRows(false, true); return true;
    case IDC_SELECT_ALL: CheckRows(true, false); return true;
    case IDC_UNSELECT_ALL: CheckRows(false, false); return true;
    default: return CDialog::OnCommand(id);
  }
}

// The Select and Unselect buttons pass selectedOnly and change only selected rows; the two All
// buttons change every row.
void CDlgConvertToTxtOpts::CheckRows(bool check, bool selectedOnly) {
  for (int row = 0; row < m_list.GetItemCount(); ++row) {
    if (!selectedOnly || m_list.IsSelected(row)) m_list.SetCheck(row, check);
  }
}

void CDlgConvertToTxtOpts::OnOK() {
  // Each row's tick becomes the status of the command id held in that row's item data.
  for (int row = 0; row < m_list.GetItemCount(); ++row) m_table.SetCommandStatus(GetItemData(row), m_list.GetCheck(row));
  EndDialog(IDOK);
}
