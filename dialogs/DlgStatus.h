#pragma once

// The progress window of the command-line batch (dialog 115, modeless, no
// caption): how many files there are, which step runs, and one bar over
// every file's percent.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "dialogs/StatusDialog.h"
#include "ui/Dialog.h"

class CDlgStatus : public CDialog, public IStatusDialog {
 public:
  static constexpr uint32_t kTemplate = 115;
  static constexpr uint32_t IDC_PROGRESS = 1036;
  static constexpr uint32_t IDC_FILE_COUNT = 1037;
  static constexpr uint32_t IDC_STEP = 1038;
  static constexpr uint32_t IDC_CURRENT_FILE = 1039;
  static constexpr uint32_t kTimerFileCount = 1;
  static constexpr int kMaxFiles = 100;

  // fileCount: the number of command-line files (0 until they are known).
  CDlgStatus(IEventLoop& loop, std::function<int()> fileCount);

  // Creates the window hidden and starts waiting for the file count.
  bool Create() override;
  void OnInitDialog() override;
  void SetFileProgress(int file, int percent) override;
  void ResetProgress() override;
  void SetFileCountText(const std::string& text);
  void SetStepText(const std::string& text);
  void SetCurrentFile(const std::string& text) override;

  int GetFileCount() const { return m_nFiles; }
  int GetRangeMax() const { return m_nRangeMax; }
  int GetPosition() const { return m_nPosition; }
  const std::string& GetFileCountLine() const { return m_sFileCount; }
  const std::string& GetStepLine() const { return m_sStep; }
  const std::string& GetCurrentFileLine() const { return m_sCurrentFile; }

 protected:
  void OnTimer(uint32_t id) override;

 private:
  void MoveProgress(int position);

  std::function<int()> m_fileCount;
  std::string m_sFileCount;
  std::string m_sStep;
  std::string m_sCurrentFile;
  int m_nFiles = 0;
  std::array<int, kMaxFiles> m_anPercent{};
  int m_nPosition = 0;
  int m_nRangeMax = 100;
};
