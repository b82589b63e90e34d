#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dialogs/BatchOptions.h"
#include "ui/Dialog.h"
#include "ui/ListCtrlModel.h"

// What the batch dialog's face shows of the file list.
class IDlgBatchView {
 public:
  virtual ~IDlgBatchView() = default;
  // Rows, their texts or their selection changed: the list is shown anew.
  virtual void RowsChanged() = 0;
  // Rows were appended from row first on; the rows before it are unchanged.
  virtual void RowsAppended(int first) = 0;
};

// A batch options file read back, before it is applied.
struct SBatchOptionsFile {
  struct SRow {
    std::string path;
    bool text = false;
    bool matrix = false;
    bool matlab = false;
  };
  std::string targetFolder;
  std::string analogPins;
  std::string digitalPins;
  std::vector<SRow> rows;  // files named in the file, empty names skipped
};

// Reads a batch options file. False, with why, when it is no such file
// (unreadable, no [Main] section, a "File count" that is not a count).
bool ReadBatchOptionsFile(const std::string& path, SBatchOptionsFile& options, std::string& why);
// Writes one; false, with why when given, when it cannot be written (a
// value holding a line break, more rows than a settings file holds, a
// failed write).
bool WriteBatchOptionsFile(const std::string& path, const SBatchOptionsFile& options, std::string* why = nullptr);

// "Batch mode options ": the files of the menu batch with their formats,
// the pin lists and the target folder. OK installs a new batch options
// record and prepares "convert.log" in the target folder.
class CDlgBatch : public CDialog {
 public:
  static constexpr uint32_t IDD = 108;
  static constexpr uint32_t IDC_FILE_LIST = 1001;
  static constexpr uint32_t IDC_UNSELECT_ALL = 1005;
  static constexpr uint32_t IDC_SELECT_ALL = 1006;
  static constexpr uint32_t IDC_ADD_FILES = 1018;
  static constexpr uint32_t IDC_REMOVE_FILES = 1019;
  static constexpr uint32_t IDC_ANALOG_PINS = 1020;
  static constexpr uint32_t IDC_SELECT_FOLDER = 1022;
  static constexpr uint32_t IDC_YES_TEXT = 1023;
  static constexpr uint32_t IDC_YES_MATRIX = 1024;
  static constexpr uint32_t IDC_YES_MATLAB = 1025;
  static constexpr uint32_t IDC_READ_OPTIONS = 1026;
  static constexpr uint32_t IDC_NO_TEXT = 1027;
  static constexpr uint32_t IDC_NO_MATRIX = 1028;
  static constexpr uint32_t IDC_NO_MATLAB = 1029;
  static constexpr uint32_t IDC_DIGITAL_PINS = 1030;
  static constexpr uint32_t IDC_SAVE_OPTIONS = 1031;
  static constexpr uint32_t IDC_TARGET_FOLDER = 1032;

  // Columns of the file list.
  enum EColumn { eColNumber = 0, eColFile = 1, eColText = 2, eColMatrix = 3, eColMatlab = 4 };

  // Opens with the rows and texts of the installed batch options (none: an
  // empty list); OK is refused while the batch runs.
  explicit CDlgBatch(IEventLoop& loop, SBatchOptions* installed = nullptr, bool batchRunning = false);
  // The options OK made (null before OK, or once taken).
  std::unique_ptr<SBatchOptions> TakeOptions() { return std::move(m_pResult); }

  void SetView(IDlgBatchView* view) { m_pView = view; }

  // ---- the file list ----
  // Adds a row "No", "No", "No" for each path.
  void AddFileRows(const std::vector<std::string>& paths);
  // A row with its formats; a ".mpx" file never gets "Yes" under "Matrix".
  void AddFileRow(const std::string& path, bool text, bool matrix, bool matlab);
  int GetRowCount() const { return m_FileList.GetItemCount(); }
  std::string GetRowPath(int row) const { return m_FileList.GetItemText(row, eColFile); }
  std::string GetCell(int row, int column) const { return m_FileList.GetItemText(row, column); }
  // The user selected or unselected a row in the face.
  void SetRowSelected(int row, bool selected);
  const CListCtrlModel& FileList() const { return m_FileList; }

  // ---- handlers ----
  void AddFiles();
  void RemoveSelectedRows();
  void SelectAllRows(bool select);
  // "Yes" or "No" in the column of every selected row.
  void SetColumnOfSelectedRows(int column, bool yes);
  void SelectFolder();
  void SaveOptionsFile();
  void LoadOptionsFile();
  // The two steps after the file choice.
  bool SaveOptionsTo(const std::string& path);
  bool LoadOptionsFrom(const std::string& path);

  bool OnCommand(uint32_t id) override;

  std::string m_sAnalogPins;
  std::string m_sDigitalPins;
  std::string m_sTargetFolder;
  std::string m_sOptionsFile;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnDestroy() override { m_pView = nullptr; }

 private:
  void RowsChanged();
  void RowsAppended(int first);
  // Appends a row without telling the face: callers tell it once.
  void AppendRow(const std::string& path, bool text, bool matrix, bool matlab);
  void Renumber();
  bool HasDuplicateToCorrect();
  SBatchOptionsFile CurrentOptions() const;

  CListCtrlModel m_FileList;
  IDlgBatchView* m_pView = nullptr;
  bool m_bBatchRunning = false;
  std::unique_ptr<SBatchOptions> m_pResult;
};

// Makes "convert.log" in the folder ready for a batch: an existing log is
// emptied when the user says so, a missing one is created empty. Shows
// "Can't to open file convert.log" (with the caption) when that fails.
void PrepareConvertLog(const std::string& folder, const std::string& caption);
