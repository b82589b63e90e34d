#pragma once

#include <string>
#include <vector>

#include "ui/Dialog.h"

class CSetBoards;
class CBoard;
class AChannel;
class CPort;

// What the face shows of the model.
class IDlgDrawListView {
 public:
  virtual ~IDlgDrawListView() = default;
  virtual void RowsChanged() = 0;
};

// "All Channels": the channels and ports of a board with their check flags
// (which ones are converted), a new sampling rate per channel, and the
// desired time range of the conversion.
class CDlgDrawList : public CDialog {
 public:
  static constexpr uint32_t IDD = 160;
  static constexpr uint32_t IDC_SELECT = 1003;
  static constexpr uint32_t IDC_UNSELECT = 1004;
  static constexpr uint32_t IDC_UNSELECT_ALL = 1005;
  static constexpr uint32_t IDC_SELECT_ALL = 1006;
  static constexpr uint32_t IDC_RECORDING_START = 1007;
  static constexpr uint32_t IDC_RECORDING_END = 1008;
  static constexpr uint32_t IDC_DESIRED_START = 1009;
  static constexpr uint32_t IDC_DESIRED_END = 1010;
  static constexpr uint32_t IDC_MINIMUM = 1011;
  static constexpr uint32_t IDC_MAXIMUM = 1012;
  static constexpr uint32_t IDC_NEW_RATE = 1014;
  static constexpr uint32_t IDC_RATE_ALL = 1015;
  static constexpr uint32_t IDC_RATE_CURRENT = 1016;
  static constexpr uint32_t IDC_CHANNEL_LIST = 161;
  static constexpr uint32_t IDC_BOARD = 164;
  static constexpr int kColumns = 6;

  CDlgDrawList(IEventLoop& loop, int mapFormat, CSetBoards* boards);

  void SetView(IDlgDrawListView* view) { m_pView = view; }
  const std::vector<std::string>& GetBoardTexts() const { return m_aBoardTexts; }
  int GetCurrentBoard() const { return m_nBoard; }
  void SelectBoard(int index);

  int GetRowCount() const { return static_cast<int>(m_aRows.size()); }
  // Name, rate, kind, pre-trigger samples, block size, new rate.
  std::vector<std::string> RowTexts(int row) const;
  bool IsRowChecked(int row) const;
  bool IsRowSelected(int row) const { return m_aRows[static_cast<size_t>(row)].selected; }
  void SetRowSelected(int row, bool selected);
  // Double click: flips the row's check flag.
  void ToggleRow(int row);
  // The row the rate edit stands for.
  void SetCurrentRow(int row);
  // Leaving the rate edit: the value becomes the current channel's new rate.
  void CommitNewRate(float rateKHz);
  int GetPortRowThreshold() const { return m_nPortRowThreshold; }

  bool OnCommand(uint32_t id) override;

  double m_dDesiredEnd = 0.0;
  double m_dDesiredStart = 0.0;
  std::string m_sRecordingEnd;
  std::string m_sRecordingStart;
  float m_fNewRate = 0.0f;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnDestroy() override { m_pView = nullptr; }

 private:
  struct SRow {
    AChannel* channel = nullptr;
    CPort* port = nullptr;  // a port row (null for a port index without a port entry)
    int portIndex = -1;     // map format below 4: the port's index
    bool selected = false;
  };
  void FillRows();
  void SetChecks(bool onlySelected, bool check);
  void Changed();
  CBoard* Board() const;

  int m_nMapFormat;
  CSetBoards* m_pBoards;
  std::vector<std::string> m_aBoardTexts;
  int m_nBoard = -1;
  std::vector<SRow> m_aRows;
  int m_nCurrentRow = -1;
  int m_nPortRowThreshold = 0;
  IDlgDrawListView* m_pView = nullptr;
};
