#pragma once

// "Result of scanning" (dialog 106): the reader's diagnostic lines about the
// open recording, taken from the trace file without the recording's path.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/Dialog.h"

class CSetBoards;

class CDlgScanInfo : public CDialog {
 public:
  static constexpr uint32_t kTemplate = 106;
  static constexpr uint32_t IDC_LINES = 1001;
  static constexpr uint32_t IDC_PATH = 165;
  // Longest trace line read; the rest of a longer line is left out.
  static constexpr size_t kMaxLine = 299;

  // tracePath: the trace file (the program's own when empty).
  CDlgScanInfo(CWindow& parent, CSetBoards* boards, std::string tracePath = {});

  // Reads the trace file: every line that begins with the recording's path,
  // without the path and the one character after it, sorted. A missing
  // file gives no lines.
  void OnInitDialog() override;

  const std::vector<std::string>& Lines() const { return m_aLines; }
  // Shown in static 165.
  std::string m_sPath;

 private:
  CSetBoards* m_pBoards;
  std::string m_sTracePath;
  std::vector<std::string> m_aLines;
};
