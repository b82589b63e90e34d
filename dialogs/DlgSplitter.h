#pragma once

// "Splitter" (dialog 119): which outputs a split writes and the size and
// time limits of one piece. The values live in the caller's data.

#include <cstdint>

#include "dialogs/SplitterOptions.h"
#include "ui/Dialog.h"

class CDlgSplitter : public CDialog {
 public:
  static constexpr uint32_t kTemplate = 119;
  static constexpr uint32_t IDC_SIZE = 1043;
  static constexpr uint32_t IDC_TIME = 1044;
  static constexpr uint32_t IDC_MAP_FILES = 1045;
  static constexpr uint32_t IDC_PLEXON_FILES = 1046;
  static constexpr uint32_t IDC_CED_FILES = 1047;

  CDlgSplitter(CWindow& parent, CDlgSplitterData& data);

  // Size 4 MB, time 4 minutes, map files on, the others off.
  void OnInitDialog() override;

  CDlgSplitterData& m_data;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};
