#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "filters/MergeSelection.h"
#include "ui/ComboBoxWidth.h"
#include "ui/Dialog.h"
#include "ui/KVListCtrl.h"

// What the face shows again when the model changes it.
class IMergeSelectChannelsView {
 public:
  virtual ~IMergeSelectChannelsView() = default;
  virtual void FilesShown() = 0;
  virtual void ChannelsShown() = 0;
};

// "Select Channels": for each recording to merge, its continuous analog
// inputs, compact digital channels and ports that carry data, each with a
// check box; the checked ones are the channels the merge takes from that
// recording. Only OK writes the choice back into the owner's selection.
class CDlgMergingSelectChannels : public CDialog {
 public:
  static constexpr uint32_t kTemplateId = 133;
  static constexpr uint32_t kFileCombo = 1081;
  static constexpr uint32_t kChannelList = 1229;
  static constexpr uint32_t kUseForAll = 1080;
  // Check boxes, full-row select, grid lines, sub-item images, regional flag.
  static constexpr uint32_t kListStyle = 0x227;

  CDlgMergingSelectChannels(IEventLoop& loop, std::vector<SMergeFileInfo>& selection,
                            const std::vector<std::string>& paths);
  CDlgMergingSelectChannels(CWindow& parent, std::vector<SMergeFileInfo>& selection,
                            const std::vector<std::string>& paths);

  void SetView(IMergeSelectChannelsView* view) { m_pView = view; }
  void OnInitDialog() override;
  void FillFileCombo();
  // Scans the recordings the working list lacks and drops entries of others.
  void SyncFileList();
  // Appends the recording's entry: its continuous inputs, compact digital
  // channels and ports that have data (channel records or board data items),
  // unchecked, by ascending id. A recording that cannot be read gets the
  // channels found up to there (none when it does not open).
  void ScanFileChannels(const std::string& path);
  void ShowFileChannels(int index);
  // Combo 1081 changed its selection.
  void OnFileSelChange(int index);
  intptr_t OnCheckChanged(uint32_t controlId, int item);
  void SetUseForAll(bool use) { m_bUseForAll = use; }

  const std::vector<SMergeFileInfo>& GetWorkingList() const { return m_aWorking; }

  CComboBoxWidth m_fileCombo{*this, kFileCombo};
  CKVListCtrl m_channelList{*this, kChannelList};
  bool m_bUseForAll = false;

 protected:
  void OnOK() override;
  intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, const std::string& text) override;

 private:
  SMergeFileInfo* FindWorking(const std::string& fileName);
  SMergeFileInfo* SelectedWorking();

  std::vector<std::string> m_aPaths;
  std::vector<SMergeFileInfo>* m_pSelection;
  std::vector<SMergeFileInfo> m_aWorking;
  IMergeSelectChannelsView* m_pView = nullptr;
};
