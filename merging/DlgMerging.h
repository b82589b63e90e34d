#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "merging/MergeRow.h"
#include "merging/MergeRun.h"
#include "ui/Dialog.h"

class IShellServices;

// What the face shows again when the model changes it.
class IMergingView {
 public:
  virtual ~IMergingView() = default;
  virtual void RowsShown() = 0;
  // Button text, status, progress and the Cancel button.
  virtual void RunShown() = 0;
};

// "Merging": the recordings to merge in order, side by side or one after
// another, the output folder, name and limits; starts and stops the merge
// run, which its timer steps. The options live in the program's ini file.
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
  static constexpr uint32_t kMergeTimer = 1;

  CDlgMerging(IEventLoop& loop, IShellServices& shell);
  ~CDlgMerging() override;

  void SetView(IMergingView* view) { m_pView = view; }
  void LoadOptions(const std::string& iniPath);
  bool SaveOptions() const;

  // A recording (its first 60 bytes must hold a header) or a list file,
  // whose recordings are added one level deep. 1 when added.
  int AddMergeRow(const std::string& path);
  // Rows at the selected indices (ascending) trade places with their
  // neighbour above / below; nothing when the first / last is at the edge.
  // Returns the new indices of the selected rows.
  std::vector<int> MoveUp(const std::vector<int>& selected);
  std::vector<int> MoveDown(const std::vector<int>& selected);
  // A shift (side by side) or gap (one after another) typed into the rows'
  // cell: empty text keeps the values, a negative gap is refused.
  void OnCellEdited(const std::vector<int>& selected, const std::string& text);
  void SetParallel();
  void SetConsecutive();
  // The checks before a run; false (after their message) to not start.
  bool CheckBeforeRun();
  void OnStartStop();

  bool OnCommand(uint32_t id) override;
  void OnTimer(uint32_t id) override;

  const std::vector<SDataFileInfo>& GetRows() const { return m_aRows; }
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

 private:
  void ShowRun();

  IShellServices& m_shell;
  IMergingView* m_pView = nullptr;
  std::string m_sIniPath;
  std::vector<SDataFileInfo> m_aRows;
  CMergeRun m_run;
};
