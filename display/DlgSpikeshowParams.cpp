/*
 * Edits the per-unit display counts. The constructor reads each legend unit's count from the
 * settings file, and DoDataExchange binds the edits within kMinCount..kMaxCount. OK writes all
 * counts in one call and closes only if the write succeeded.
 */
#include "display/DlgSpikeshowParams.h"

#include <vector>

#include "display/DisplaySpikesCounts.h"
#include "platform/FormatText.h"
#include "platform/Profile.h"

CDlgSpikeshowParams::CDlgSpikeshowParams(IEventLoop& loop, const std::string& settingsFile)
    : CDialog(loop, kTemplateId), m_sSettingsFile(settingsFile) {
  SetWindowText("Segmentation results options");
  // Each edit's count is read for the unit the legend puts at the same place.
  for (size_t i = 0; i < kEdits.size(); ++i)
    m_nCounts[i] = ReadDisplaySpikesCount(m_sSettingsFile, kUnitLegend[i].unit, kDefaultCount);
}

void CDlgSpikeshowParams::DoDataExchange(CDataExchange* pDX) {
  for (size_t i = 0; i < kEdits.size(); ++i) DDX_TextWholeRange(pDX, kEdits[i], m_nCounts[i], kMinCount, kMaxCount);
}

void CDlgSpikeshowParams::OnOK() {
  if (!UpdateData(true)) return;
  std::vector<SProfileEntry> entries;
  // Entries are written in unit-number order, not edit order, and a unit the legend does not name
  // gets no entry.
  for (int unit = 0; unit < static_cast<int>(kEdits.size()); ++unit)
    for (size_t i = 0; i < kEdits.size(); ++i)
      if (kUnitLegend[i].unit == unit)
        entries.push_back({kDisplayCountsSection, DisplaySpikesCountKey(unit), FormatText("%d", m_nCounts[i])});
  // On failure the dialog stays open with the typed values kept.
  if (!WritePrivateProfileStrings(entries, m_sSettingsFile)) {
    MessageBox(FormatText("The display counts could not be written to %s.", m_sSettingsFile.c_str()), GetWindowText(),
               EPromptKind::eError);
    return;
  }
  EndDialog(IDOK);
}
