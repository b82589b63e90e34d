#pragma once

// "MatLab file creating options" (dialog 167): the recording's two export
// choices and the program's MATLAB options.

#include <cstdint>

#include "recording/ExportOptions.h"
#include "ui/Dialog.h"

class CSetBoards;

class CDlgMatlab : public CDialog {
 public:
  static constexpr uint32_t kTemplate = 167;
  static constexpr uint32_t IDC_ALIGN = 1010;       // "&Align Channels by Adding Zeros"
  static constexpr uint32_t IDC_AS_IS = 1011;       // "&Convert Channels As Is"
  static constexpr uint32_t IDC_SEQUENTIAL = 1012;  // "Convert channels &sequentially"
  static constexpr uint32_t IDC_TOGETHER = 1014;    // "Convert channels &together"
  static constexpr uint32_t IDC_PAD_SEGMENTS = 1076;
  static constexpr uint32_t IDC_GAP_TABLE = 1077;
  static constexpr uint32_t IDC_MIN_GAP = 1079;
  static constexpr uint32_t IDC_STRUCT = 1080;
  static constexpr int kMinGap = 100;
  static constexpr int kMaxGap = 2000000;

  // Shows the board set's choices and the program's MATLAB options; OK
  // stores the edited ones back in both.
  CDlgMatlab(CWindow& parent, CSetBoards* boards, SExportOptions& options);
  // The padding box only shows its value.
  bool OnUpdateCommand(uint32_t id, SCommandState& state) override;

  CSetBoards* m_pBoards;
  int m_nAlign = 0;
  int m_nOrder = 0;
  int m_bPadSegmentsWithoutZero = 0;
  int m_bGapTable = 0;
  int m_nMinGapSize = 0;
  int m_bVariablesInStruct = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;

 private:
  SExportOptions& m_options;
};
