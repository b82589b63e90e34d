#pragma once

// CDlgConversionOptions: the workspace configurations dialog (710,
// "Workspace Configurations"). Edits a workspace template of its own, loaded
// from the file that heads the recent list: which channels are converted and
// under which names, the segmented names of the continuous channels, and the
// continuous channel each digital channel is mapped to. Its results reach
// the caller through the workspace file and the recent list in the program
// ini only.

#include <cstdint>
#include <functional>
#include <string>

#include "postprocessing/ConversionWorkspace.h"
#include "postprocessing/RecentFiles.h"
#include "ui/ComboListCtrl.h"
#include "ui/Dialog.h"
#include "ui/ListCtrlModel.h"

// What the face shows again after the model changed.
enum class EConversionOptionsChange { eLists, eTemplatePath };

class CDlgConversionOptions : public CDialog {
 public:
  static constexpr uint32_t kTemplateId = 710;
  static constexpr uint32_t kContinuousList = 1054, kSegmentedList = 1055, kEventList = 1056, kTemplatePath = 1057,
                            kPassContinuous = 1058, kPassSegmented = 1059;
  static constexpr uint32_t kOpen = 5, kSaveAs = 4, kSave = 3, kProperties = 6;
  // The event list's drop-down column: the continuous channel a row is mapped to.
  static constexpr int kMappingColumn = 4;
  static constexpr int kMaxMappedDigitalChannels = 8;

  explicit CDlgConversionOptions(CWindow& parent);
  explicit CDlgConversionOptions(IEventLoop& loop);

  // Reads the recent list from the program ini and loads its first workspace.
  void LoadRecentWorkspace(const std::string& iniPath);
  // Adds the channels of a map file to the workspace's headers.
  void ScanRecordingFile(const std::string& mapPath);
  // Builds the columns and fills the lists from the workspace.
  void OnInitDialog() override;

  void SetChangeListener(std::function<void(EConversionOptionsChange)> listener) { m_listener = std::move(listener); }

  // The list with the control id (continuous, segmented or event); null for another id.
  CListCtrlModel* List(uint32_t id);
  CComboListCtrl& EventList() { return m_EventList; }
  // The text of the "Template:" line: the workspace path.
  const std::string& GetTemplatePathText() const { return m_sTemplatePath; }
  CConversionWorkspace& Workspace() { return m_workspace; }

  // User actions on the lists, as the face reports them.
  void OnListFocus(uint32_t listId);
  void OnSelectAll(uint32_t listId);
  void SetRowSelected(uint32_t listId, int row, bool selected);
  // The check box of a row changed; shiftOrCtrl: a modifier was held.
  void OnRowChecked(uint32_t listId, int row, bool checked, bool shiftOrCtrl);
  // Channel properties of the selected rows of the first list that has some.
  void OnProperties();

  bool OnCommand(uint32_t id) override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, const std::string& text) override;

 private:
  void Init();
  void Notify(EConversionOptionsChange change);
  void FillChannelLists();
  void ShowChannelRow(const SConversionChannelParams& record);
  void ShowTemplatePath();
  void StoreRecord(SConversionChannelParams& record);
  void SetConvertOfRow(CListCtrlModel& list, int row, bool checked);
  // False (after a message) when the workspace file or the recent list
  // could not be written; the recent list then stays as it was.
  bool SaveWorkspace(const std::string& iniPath);
  bool OnSave();
  // False when the chosen file could not be written (the workspace keeps
  // its path); true when written or when no file was chosen.
  bool OnSaveAs();
  void OnOpen();
  void OnComboListSetItems(int column, CStringList& choices) const;
  void OnComboListCellEdited(uint32_t listId, const SListEditInfo& info);

  CListCtrlModel m_ContinuousList;
  CListCtrlModel m_SegmentedList;
  CComboListCtrl m_EventList{*this, kEventList};
  CConversionWorkspace m_workspace;
  CRecentFiles m_recent{10};
  std::string m_sIniPath;
  std::string m_sTemplatePath;
  // Off while the dialog's own code changes rows.
  bool m_bListUpdate = true;
  std::function<void(EConversionOptionsChange)> m_listener;
};
