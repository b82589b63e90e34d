#pragma once

// "Segmentation results options" (dialog 126): how many segments the
// segmentation-results window keeps for the units the legend names, kept in
// the window's settings file.

#include <array>
#include <cstdint>
#include <string>

#include "display/UnitLegend.h"
#include "ui/Dialog.h"

class CDlgSpikeshowParams : public CDialog {
 public:
  static constexpr uint32_t kTemplateId = 126;
  // The edits of the legend's units (kUnitLegend: T1, T2, T3, L, Unsorted).
  static constexpr std::array<uint32_t, 5> kEdits = {1075, 1076, 1077, 1078, 1079};
  static constexpr int kMinCount = 1, kMaxCount = 100;
  // What the dialog shows for a count the file lacks.
  static constexpr int kDefaultCount = 80;

  // Reads the counts from the settings file.
  CDlgSpikeshowParams(IEventLoop& loop, const std::string& settingsFile);

  const std::string& GetSettingsFile() const { return m_sSettingsFile; }
  // The count of an edit, by its place in kEdits.
  void SetCount(size_t edit, int count) { m_nCounts[edit] = count; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // Validated counts go into the file (units 0, 1, 2, 3, 4 in that order).
  void OnOK() override;

 private:
  std::string m_sSettingsFile;
  std::array<int, 5> m_nCounts{};
};
