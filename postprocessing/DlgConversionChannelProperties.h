#pragma once

// CDlgConversionChannelProperties: the channel properties dialog (709,
// "Channel Properties"). Edits Convert, the output name and the segmented
// name of one or several workspace channel records at once: the fields show
// the first record's values, plain when all records agree or the field was
// edited, greyed otherwise; OK writes only the fields that were changed.

#include <cstdint>
#include <string>
#include <vector>

#include "postprocessing/ConversionChannelParams.h"
#include "ui/Dialog.h"

// Check states of a three-state box.
enum class ECheckState : int { eUnchecked = 0, eChecked = 1, eIndeterminate = 2 };

class CDlgConversionChannelProperties : public CDialog {
 public:
  static constexpr uint32_t kTemplateId = 709;
  static constexpr uint32_t kConvert = 1040, kOriginalName = 1041, kNewName = 1042, kSegmentedName = 1043,
                            kSegmentedLabel = 1044, kRateLabel = 1045, kRate = 1046;
  static constexpr uint32_t kPlainBackground = 0xFFFFFF, kGreyBackground = 0xEEEEEE, kGreyText = 0x555555;

  explicit CDlgConversionChannelProperties(CWindow& parent);
  explicit CDlgConversionChannelProperties(IEventLoop& loop);

  // Replaces the record with the same channel id (never id 0) or appends it; returns its index.
  int AddChannelParams(const SConversionChannelParams& params);
  int GetChannelParamsCount() const { return static_cast<int>(m_records.size()); }
  SConversionChannelParams GetChannelParams(int i) const;

  // Shows the first record's values and notes where the records agree.
  void OnInitDialog() override;
  bool IsThreeState() const { return m_bThreeState; }
  ECheckState GetConvertState() const { return m_eConvert; }
  bool IsSegmentedNameShown() const { return !m_bNotContinuous; }

  // The box was clicked; state is what the toolkit shows after the click.
  void OnConvertClicked(ECheckState state);
  // The user changed the text of an edit.
  void OnEditChanged(uint32_t id);
  // Background and text colour of an edit: plain when edited or agreed.
  bool IsFieldPlain(uint32_t id) const;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  enum EField { eConvertField, eChannelName, eOutputName, eSegmentedName, eRate, eFieldCount };
  static int FieldOf(uint32_t id);
  // The text for record i: the text itself for one record, else "text_<i+1>".
  std::string NumberedName(const std::string& text, size_t i) const;

  std::vector<SConversionChannelParams> m_records;
  int m_nValid = 1;
  bool m_bNotContinuous = false;
  bool m_bThreeState = true;
  ECheckState m_eConvert = ECheckState::eUnchecked;
  bool m_changed[eFieldCount] = {};
  bool m_agree[eFieldCount] = {};
};
