#pragma once

// CDlgPostProcessingChannelProperties: the segmentation properties dialog
// (705) for the channel rows selected in the post-processing dialog. The
// fields show the first row's values, greyed where the rows disagree until
// edited; OK checks the edited values (sample-based limits from the lowest
// rate among the rows) and writes only the changed ones to every row. The
// detection option and keep-overlap reach the rows as soon as clicked.

#include <cstdint>
#include <string>
#include <vector>

#include "postprocessing/DlgConversionChannelProperties.h"
#include "postprocessing/PostProcessingChannel.h"
#include "ui/Dialog.h"

class CDlgPostProcessingChannelProperties : public CDialog {
 public:
  static constexpr uint32_t kTemplateId = 705;
  static constexpr uint32_t kSegmentLength = 1012, kT1 = 1011, kT2 = 1013, kT3 = 1015, kL = 1016, kPreTime = 1010,
                            kPostTime = 1014, kRmsFactor = 1003, kDeadTime = 1008, kTestTime = 1005,
                            kShiftTime = 1007;
  static constexpr uint32_t kOnline = 1059, kRms = 1060, kKeepOverlap = 1062, kSetAsDefault = 1168,
                            kLoadDefaults = 1169;

  // One numeric field: its edit, label and message for an empty edit.
  struct SField {
    uint32_t id;
    const char* label;
    const char* emptyMessage;
  };
  // The eleven edits in the order the dialog shows them.
  static const std::vector<SField>& Fields();

  explicit CDlgPostProcessingChannelProperties(IEventLoop& loop);

  void AddRow(CPostProcessingChannel& row) { m_rows.push_back(&row); }
  void OnInitDialog() override;

  bool IsOnlineChecked() const { return m_bOnline; }
  bool IsRmsChecked() const { return m_bRms; }
  ECheckState GetKeepOverlapState() const { return m_eKeepOverlap; }
  void OnOnlineClicked();
  void OnRmsClicked();
  // state: what the box shows after the click.
  void OnKeepOverlapClicked(ECheckState state);
  void OnEditChanged(uint32_t id);
  bool IsFieldPlain(uint32_t id) const;

  bool OnCommand(uint32_t id) override;

  // Read by the opener after OK.
  SPostProcessingParams m_defaults;
  int m_nDefaultsChanged = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;

 private:
  enum EValue {
    ePost, eRms, eTest, ePre, eDead, eShift, eT1, eT2, eT3, eL, eLength, eOption, eOverlap, eValueCount
  };
  static int ValueOf(uint32_t id);
  static double Get(const SPostProcessingParams& p, int value);
  static void Set(SPostProcessingParams& p, int value, double v);
  void ApplyToRows(int value, double v);
  void OnSetAsDefault();
  void OnLoadDefaultValues();
  bool Fail(const std::string& message);
  // The message for the first offset or length (as typed where changed) with
  // which a row segmented by online detections would lose segments that left
  // its detection buffer; "" when every segment is found.
  std::string ReachFailure(const double typed[]) const;

  std::vector<CPostProcessingChannel*> m_rows;
  int m_nValid = 1;
  bool m_changed[eValueCount] = {};
  bool m_agree[eValueCount] = {};
  double m_values[eValueCount] = {};
  bool m_bOnline = false, m_bRms = false;
  ECheckState m_eKeepOverlap = ECheckState::eUnchecked;
};
