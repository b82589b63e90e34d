#pragma once

#include <string>
#include <vector>

#include "dialogs/BatchModeObject.h"
#include "ui/Dialog.h"
#include "ui/ListCtrlModel.h"

// What the converter dialog's face shows of the model.
class IDlgBatchModeView {
 public:
  virtual ~IDlgBatchModeView() = default;
  // Rows, checks or selection of a list changed.
  virtual void ListsChanged() = 0;
};

// "Multi Format Converter": map files (directly or through list files),
// their channels, the output formats and the output folder of a converter
// job. OK keeps the job, Start keeps it and starts the run.
class CDlgBatchMode : public CDialog {
 public:
  static constexpr uint32_t IDD = 123;
  static constexpr uint32_t IDC_START = 3;
  static constexpr uint32_t IDC_SET_DEFAULT = 4;
  static constexpr uint32_t IDC_REMOVE = 1049;
  static constexpr uint32_t IDC_ADD = 1050;
  static constexpr uint32_t IDC_FILE_LIST = 1051;
  static constexpr uint32_t IDC_OUTPUT_FOLDER = 1052;
  static constexpr uint32_t IDC_BROWSE = 1053;
  static constexpr uint32_t IDC_CHANNEL_LIST = 1054;
  static constexpr uint32_t IDC_WAVE = 1055;
  static constexpr uint32_t IDC_CED = 1056;
  static constexpr uint32_t IDC_PLEXON = 1057;
  static constexpr uint32_t IDC_MATLAB = 1058;
  static constexpr uint32_t IDC_TEXT = 1059;
  static constexpr uint32_t IDC_MATRIX = 1060;

  explicit CDlgBatchMode(IEventLoop& loop);

  void SetView(IDlgBatchModeView* view) { m_pView = view; }
  // After the caller has copied its job in: rows, channels and flags.
  void OnInitDialog() override;
  // Empties the job and the default channel numbers.
  void ResetJob();

  // ---- lists ----
  const CListCtrlModel& FileList() const { return m_FileList; }
  const CListCtrlModel& ChannelList() const { return m_ChannelList; }
  CSorvaleObject* FileEntry(int row) const;
  SConverterChannel* ChannelRecord(int row) const;
  void AddFileRow(CSorvaleObject* entry);
  // 0 when the record conflicts with the row already standing for its number.
  int AddChannelRow(SConverterChannel* record);
  // Channel rows for one entry, or for every file row (null).
  void ListChannels(CSorvaleObject* entry = nullptr);
  // A map file, or every readable map file of a list file: 1, or 0 when
  // nothing could be added (problem, when given, says why when it is known).
  // A list's entries and lines that are not added are named in one message.
  int AddConverterSource(const std::string& path, std::string* problem = nullptr);
  // The user changed a row's check box or selection in the face. A check
  // change of a selected row reaches every selected row.
  void SetFileChecked(int row, bool checked);
  void SetChannelChecked(int row, bool checked);
  void SetFileSelected(int row, bool selected);
  void SetChannelSelected(int row, bool selected);
  // Ctrl+A in a list.
  void SelectAllFiles();
  void SelectAllChannels();

  // ---- handlers ----
  void OnAdd();
  void OnRemove();
  void OnBrowse();
  void ToggleFormat(uint32_t id);
  void UpdateControls();
  bool CanStart() const { return m_bCanStart; }
  bool CanRemove() const { return m_bCanRemove; }
  void StoreJob();
  bool SaveDefaults();
  void LoadDefaults();
  bool OnCommand(uint32_t id) override;

  // "MultiConverter.ini" in the program folder.
  static std::string DefaultsPath();

  int m_bStarted = 0;
  CBatchModeObject m_Job;
  std::string m_sOutputFolder;
  int m_bCED = 0;
  int m_bMatlab = 0;
  int m_bMatrix = 0;
  int m_bPlexon = 0;
  int m_bText = 0;
  int m_bWave = 0;
  std::vector<int> m_aDefaultChannels;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnDestroy() override { m_pView = nullptr; }

 private:
  int* FlagOf(uint32_t id);
  uint32_t FormatBits() const;
  void SetFlagsFromBits(uint32_t bits);
  void PropagateCheck(CListCtrlModel& list, int row, bool checked);
  void ListsChanged();

  CListCtrlModel m_FileList;
  std::vector<CSorvaleObject*> m_aFileEntries;  // item data of the file rows
  CListCtrlModel m_ChannelList;
  std::vector<SConverterChannel*> m_aChannelRecords;  // item data of the channel rows
  bool m_bCanStart = false;
  bool m_bCanRemove = false;
  bool m_bPropagating = false;
  IDlgBatchModeView* m_pView = nullptr;
};

// Text of a converter channel type ("Continuous", ..., "Unknown").
const char* ConverterChannelTypeText(int type);
