#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "merging/ListCtrlEditable.h"
#include "merging/MergeRow.h"
#include "merging/MergeRun.h"
#include "ui/Dialog.h"
#include "ui/KVListCtrl.h"

class IShellServices;

// What the face shows again when the model changes it.
class IMergingView {
 public:
  virtual ~IMergingView() = default;
  // The merge list, the merge mode and what depends on the rows.
  virtual void RowsShown() = 0;
  // The source list "Files selection".
  virtual void SourceShown() = 0;
  // The folder, file and limit edits.
  virtual void OptionsShown() = 0;
  // Button text, status, progress and the Cancel button.
  virtual void RunShown() = 0;
};

// "Merging": the list and map files of an input folder ("Files selection")
// and the recordings to merge in order ("Files for merging"), side by side
// or one after another, each with its shift or gap and its channels; the
// output folder, name and limits; starts and stops the merge run, which its
// timer steps. The options live in the program's ini file.
class CDlgMerging : public CDialog {
 public:
  static constexpr uint32_t kTemplateId = 711;
  static constexpr uint32_t kInputFolder = 1011;
  static constexpr uint32_t kOutputFolder = 1017;
  static constexpr uint32_t kOutputFile = 1018;
  static constexpr uint32_t kMaxSize = 1057;
  static constexpr uint32_t kMaxTime = 1058;
  static constexpr uint32_t kStatus = 1063;
  static constexpr uint32_t kStartStop = 1064;
  static constexpr uint32_t kParallel = 1062;
  static constexpr uint32_t kConsecutive = 1065;
  static constexpr uint32_t kUseFirstFileStart = 1079;
  static constexpr uint32_t kMergeList = 1046;
  static constexpr uint32_t kMoveUp = 1051;
  static constexpr uint32_t kMoveDown = 1052;
  static constexpr uint32_t kProgress = 1061;
  static constexpr uint32_t kSourceList = 1050;
  static constexpr uint32_t kBrowseInput = 1021;
  static constexpr uint32_t kBrowseOutput = 1015;
  static constexpr uint32_t kListFilesOnly = 1047;
  static constexpr uint32_t kMapFilesOnly = 1048;
  static constexpr uint32_t kListAndMapFiles = 1049;
  static constexpr uint32_t kAllToMerge = 1053;
  static constexpr uint32_t kToMerge = 1054;
  static constexpr uint32_t kToSource = 1055;
  static constexpr uint32_t kAllToSource = 1056;
  static constexpr uint32_t kSelectChannels = 1066;
  static constexpr uint32_t kMergeTimer = 1;
  // Columns of the merge list.
  enum EMergeColumn { eName, eStartTime, eEndTime, eCreationTime, eShift, eFolder };

  // runSlot: the program's one merge run, shared with the other merging windows; null for one of the dialog's own.
  CDlgMerging(IEventLoop& loop, IShellServices& shell, CMergeRunSlot* runSlot = nullptr);
  ~CDlgMerging() override;

  void SetView(IMergingView* view) { m_pView = view; }
  void LoadOptions(const std::string& iniPath);
  bool SaveOptions() const;

  // The source list, then the merge mode.
  void OnInitDialog() override;

  // A recording (its first 60 bytes must hold a header) or a list file,
  // whose recordings are added one level deep. 1 when added. Files that are
  // not added, and a list's lines that add nothing (with their numbers), are
  // named in one message with their causes.
  int AddMergeRow(const std::string& path);
  // Source list: the input folder's files of the input type that are no
  // merge row.
  void RefreshSourceList();
  void SetInputFileType(int type);
  // The input folder as typed into its edit (when the edit is left or Enter
  // pressed): the source list shows that folder's files.
  void TakeTypedInputFolder();
  // Selected source files become rows (a list file its recordings); those
  // that could not be added stay, deselected.
  void MoveToMerge();
  // Selected rows leave the merge list; those of the input folder come
  // back to the source list.
  void MoveToSource();
  bool IsInMergeList(const std::string& path) const;
  bool IsInSourceList(const std::string& path) const;
  // Selected rows trade places with their neighbour above / below and stay
  // selected; nothing when the first / last selected is at the edge.
  void MoveUp();
  void MoveDown();
  // A click on a header of the merge list: rows sorted ascending by that column.
  void SortMergeRows(int column);
  // The merge list's in-place edit of a shift (side by side) or gap (one
  // after another): the typed value goes to every selected row; empty text
  // keeps the values, a text that is no number and a negative gap are refused.
  void OnCellEdited(int item, int column);
  // Ctrl+A in the source or merge list.
  void SelectAll(uint32_t listId);
  // The channel choice for every row, kept for the next run.
  void SelectChannels();
  bool CanSelectChannels() const { return !m_aRows.empty(); }
  void SetParallel();
  void SetConsecutive();
  // The checks before a run; false (after their message) to not start.
  bool CheckBeforeRun();
  void OnStartStop();

  bool OnCommand(uint32_t id) override;
  // Commands that change the rows wait for the run's end.
  bool OnUpdateCommand(uint32_t id, SCommandState& state) override;
  void OnTimer(uint32_t id) override;

  const std::vector<SDataFileInfo>& GetRows() const { return m_aRows; }
  static std::vector<int> GetSelectedRows(const CListCtrlModel& list);
  static std::string FormatCreationTime(const SDataFileInfo& row);

  CKVListCtrl m_sourceList{*this, kSourceList};
  CListCtrlEditable m_mergeList{*this, kMergeList};
  CMergeRun& Run() { return m_run; }

  std::string m_sInputFolder;
  std::string m_sOutputFolder;
  std::string m_sOutputFile;
  int m_nMaxSize = 0;  // MB
  int m_nMaxTime = 0;  // minutes
  int m_nInputFileType = 1;
  int m_nMergeType = -1;
  bool m_bUseFirstFileStart = false;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override {}
  void OnCancel() override;
  void OnClose() override;
  intptr_t OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam, const std::string& text) override;

 private:
  void ShowRun();
  void ShowRows();
  // Writes row index of the array into the merge list (appends for -1).
  void UpdateMergeRow(const SDataFileInfo& row, int index);
  // AddMergeRow, each file not added named in refused with its cause (a
  // list's lines in one text of their own).
  int AddMergeRow(const std::string& path, std::vector<std::string>& refused);
  // A row for the recording: "" when added, else why not.
  std::string AddRecordingRow(const std::string& path);
  // One message naming the files not added.
  void ShowRefused(const std::vector<std::string>& refused);
  void AddSourceFile(const std::string& path);
  void BrowseFolder(uint32_t id);

  IShellServices& m_shell;
  IMergingView* m_pView = nullptr;
  std::string m_sIniPath;
  std::vector<SDataFileInfo> m_aRows;
  CMergeRun m_run;
};
