/*
 * Lets the user choose, for each recording to merge, which of its channels take part. The dialog
 * edits a working copy of the caller's selection: at init the combo gets the paths, paths with no
 * entry yet are scanned for the channels their data uses, entries for paths no longer given are
 * dropped, and the first file's channels are shown as check boxes. Each check change is written
 * straight into the copy. OnOK may spread the shown file's choices to the other files by channel
 * id, then replaces the caller's selection with the copy.
 */
#include "merging/DlgMergingSelectChannels.h"

#include <algorithm>
#include <map>

#include "merging/MergeScan.h"
#include "platform/ShellServices.h"
#include "recording/MapRecordWalk.h"

CDlgMergingSelectChannels::CDlgMergingSelectChannels(IEventLoop& loop, std::vector<SMergeFileInfo>& selection,
                                                     const std::vector<std::string>& paths)
    : CDialog(loop, kTemplateId), m_aPaths(paths), m_pSelection(&selection), m_aWorking(selection) {
  SetWindowText("Select Channels");
}

CDlgMergingSelectChannels::CDlgMergingSelectChannels(CWindow& parent, std::vector<SMergeFileInfo>& selection,
                                                     const std::vector<std::string>& paths)
    : CDialog(parent, kTemplateId), m_aPaths(paths), m_pSelection(&selection), m_aWorking(selection) {
  SetWindowText("Select Channels");
}

void CDlgMergingSelectChannels::OnInitDialog() {
  m_channelList.InsertColumn(0, "", 30);
  m_channelList.InsertColumn(1, "Channel", 60);
  m_channelList.InsertColumn(2, "ID", 50);
  m_channelList.SetExtendedStyle(kListStyle);
  FillFileCombo();
  // Must run before ShowFileChannels, which shows nothing for a path that has no working entry.
  SyncFileList();
  ShowFileChannels(m_fileCombo.GetCurSel());
}

void CDlgMergingSelectChannels::FillFileCombo() {
  m_fileCombo.ResetContent();
  for (const std::string& path : m_aPaths) m_fileCombo.AddString(path);
  if (!m_aPaths.empty()) m_fileCombo.SetCurSel(0);
  if (m_pView) m_pView->FilesShown();
}

void CDlgMergingSelectChannels::SyncFileList() {
  // Only paths without an entry are scanned, so choices already made for a file survive a new
  // opening.
  for (const std::string& path : m_aPaths)
    if (FindWorking(path) == nullptr) ScanFileChannels(path);
  // Entries whose file is not among the paths are removed, so the copy written back in OnOK holds
  // only the given files.
  std::erase_if(m_aWorking, [&](const SMergeFileInfo& entry) {
    return std::find(m_aPaths.begin(), m_aPaths.end(), entry.m_sFileName) == m_aPaths.end();
  });
}

// A channel is listed only when a definition names it and a data record uses it. Each id is listed
// once, unselected (third field 0). A file that fails to open still gets an entry, with no
// channels.
void CDlgMergingSelectChannels::ScanFileChannels(const std::string& path) {
  SMergeFileInfo entry;
  entry.m_sFileName = path;
  CMapRecordWalk file;
  if (file.Open(path, ShowOnShell)) {
    // Taken from header byte 40 when the header is longer than 40 bytes. It picks where a port's
    // name starts: 12 for format 1, 14 for other formats up to 3, 18 above.
    int format = 1;
    std::map<int, std::string> defined;  // id -> name
    std::map<uint16_t, SChannelInfo> layouts;  // every definition, for its partner
    auto list = [&](int id) {
      const auto it = defined.find(id);
      const bool listed = std::any_of(entry.m_aChannels.begin(), entry.m_aChannels.end(),
                                      [&](const SMergeChannelInfo& c) { return c.m_nChannelId == id; });
      if (it != defined.end() && !listed) entry.m_aChannels.push_back({id, it->second, 0});
    };
    file.ReadDefinitions([&](EMapDefinition role, const SRecordView& r) {
      // Keyed by number; on a duplicate number, emplace keeps the first layout.
      if (std::optional<SChannelInfo> layout = MergeChannelInfoOf(role, r, file, format))
        layouts.emplace(static_cast<uint16_t>(layout->m_nNumber), *layout);
      if (role == EMapDefinition::eHeader) {
        format = r.length <= 40 ? 1 : r.U8(40);
      } else if (role == EMapDefinition::eChannel && file.Version().IsCompactDigital(r.Type())) {
        defined.emplace(r.U16(8), r.Text(14));
      } else if (role == EMapDefinition::eChannel) {
        // A channel of this kind is defined only when I16(8) is nonzero and I16(18) is zero.
        if (r.I16(8) != 0 && r.I16(18) == 0) defined.emplace(r.I16(12), r.Text(38));
      } else if (role == EMapDefinition::ePort) {
        defined.emplace(file.VisitedPortCode(r), r.Text(format == 1 ? 12 : format <= 3 ? 14 : 18));
      }
    });
    SRecordView r;
    while (file.NextData(r)) {
      if (r.Type() == '5') {
        list(r.I16(4));
      } else if (r.Type() == '7') {
        // Board data carries most recordings' samples: its items count as data too.
        file.ForEachBoardItem(r, [&](const maprec::SBoardItem& item) {
          if (item.kind != maprec::EBoardItemKind::eChannel && item.kind != maprec::EBoardItemKind::ePort) return;
          list(item.code);
          const auto it = layouts.find(static_cast<uint16_t>(item.code));
          // A paired channel also brings in its partner, but only when the partner has a
          // definition.
          if (it != layouts.end() && it->second.m_bPaired) list(it->second.m_nPartner);
        });
      }
    }
  }
  // Sorted by id, so the shown order does not depend on the order of the data records.
  std::sort(entry.m_aChannels.begin(), entry.m_aChannels.end(),
            [](const SMergeChannelInfo& a, const SMergeChannelInfo& b) { return a.m_nChannelId < b.m_nChannelId; });
  m_aWorking.push_back(std::move(entry));
}

void CDlgMergingSelectChannels::ShowFileChannels(int index) {
  if (index < 0 || index >= static_cast<int>(m_aPaths.size())) return;
  const SMergeFileInfo* entry = FindWorking(m_aPaths[static_cast<size_t>(index)]);
  if (entry == nullptr) return;
  // Notifications stay off during the refill, so the SetCheck calls below do not reach
  // OnCheckChanged and write back into the entry.
  m_channelList.SetNotifyParent(false);
  m_channelList.DeleteAllItems();
  for (int j = 0; j < entry->GetChannelCount(); ++j) {
    const SMergeChannelInfo& channel = entry->m_aChannels[static_cast<size_t>(j)];
    m_channelList.InsertItem(j, "");
    m_channelList.SetItemText(j, 1, channel.m_sName);
    m_channelList.SetItemText(j, 2, std::to_string(channel.m_nChannelId));
    m_channelList.SetCheck(j, channel.m_bSelected != 0);
  }
  // With -1 the list brings its header box in line with the item checks.
  m_channelList.OnItemChanged(-1);  // the header box follows the items
  m_channelList.SetNotifyParent(true);
  if (m_pView) m_pView->ChannelsShown();
}

void CDlgMergingSelectChannels::OnFileSelChange(int index) {
  m_fileCombo.SetCurSel(index);
  ShowFileChannels(m_fileCombo.GetCurSel());
}

SMergeFileInfo* CDlgMergingSelectChannels::FindWorking(const std::string& fileName) {
  for (SMergeFileInfo& entry : m_aWorking)
    if (entry.m_sFileName == fileName) return &entry;
  return nullptr;
}

SMergeFileInfo* CDlgMergingSelectChannels::SelectedWorking() {
  const int index = m_fileCombo.GetCurSel();
  if (index < 0 || index >= static_cast<int>(m_aPaths.size())) return nullptr;
  return FindWorking(m_aPaths[static_cast<size_t>(index)]);
}

intptr_t CDlgMergingSelectChannels::OnCheckChanged(uint32_t controlId, int item) {
  if (controlId != kChannelList) return 0;
  SMergeFileInfo* entry = SelectedWorking();
  // The item index comes from the message, so it is checked against the shown file's channel
  // count.
  if (entry == nullptr || item < 0 || item >= entry->GetChannelCount()) return 0;
  entry->m_aChannels[static_cast<size_t>(item)].m_bSelected = m_channelList.GetCheck(item) ? 1 : 0;
  return 0;
}

intptr_t CDlgMergingSelectChannels::OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam,
                                              const std::string& text) {
  if (message == WM_KVLIST_CHECK_CHANGED)
    return OnCheckChanged(static_cast<uint32_t>(wParam), static_cast<int>(lParam));
  return CDialog::OnMessage(message, wParam, lParam, text);
}

void CDlgMergingSelectChannels::OnOK() {
  // When UpdateData fails, the dialog stays open and the caller's selection is unchanged.
  if (!UpdateData(true)) return;
  // For "use for all", the shown file's choices are matched by channel id. A channel missing from
  // another file is skipped. Another file's channels that the shown file lacks keep their own
  // choice.
  if (m_bUseForAll) {
    if (const SMergeFileInfo* chosen = SelectedWorking()) {
      const SMergeFileInfo copy = *chosen;
      for (SMergeFileInfo& other : m_aWorking) {
        if (other.m_sFileName == copy.m_sFileName) continue;
        for (const SMergeChannelInfo& channel : copy.m_aChannels) {
          auto it = std::find_if(other.m_aChannels.begin(), other.m_aChannels.end(),
                                 [&](const SMergeChannelInfo& c) { return c.m_nChannelId == channel.m_nChannelId; });
          if (it != other.m_aChannels.end()) it->m_bSelected = channel.m_bSelected;
        }
      }
    }
  }
  *m_pSelection = m_aWorking;
  EndDialog(IDOK);
}
