/*
 * Collects one or more channel records through AddChannelParams, shows them in one set of fields,
 * and writes the user's edits back into every record on OK. OnInitDialog notes which fields all
 * records agree on and sets the Convert box. OnConvertClicked and OnEditChanged mark fields as
 * changed, and IsFieldPlain combines the two flags to decide how a field is drawn. On save,
 * DoDataExchange copies only the changed fields into each record and then clears the marks, so the
 * caller reads the results back through GetChannelParams.
 */
#include "postprocessing/DlgConversionChannelProperties.h"

#include <cstdlib>

#include "platform/FormatText.h"

namespace {

constexpr int kContinuousType = 4;

// True for one record or for all values equal to the first record's; callers ensure records is not
// empty, since front() is read.
template <class TGet>
bool AllAgree(const std::vector<SConversionChannelParams>& records, TGet get) {
  for (const SConversionChannelParams& r : records)
    if (!(get(r) == get(records.front()))) return false;
  return true;
}

}  // namespace

CDlgConversionChannelProperties::CDlgConversionChannelProperties(CWindow& parent) : CDialog(parent, kTemplateId) {
  SetWindowText("Channel Properties");
}

CDlgConversionChannelProperties::CDlgConversionChannelProperties(IEventLoop& loop) : CDialog(loop, kTemplateId) {
  SetWindowText("Channel Properties");
}

int CDlgConversionChannelProperties::AddChannelParams(const SConversionChannelParams& params) {
  // A single record of another type hides the segmented name for the whole dialog, and this flag
  // is never cleared.
  if (params.GetChannelType() != kContinuousType) m_bNotContinuous = true;
  for (size_t i = 0; i < m_records.size(); ++i) {
    // Channel id 0 never matches, so records with id 0 are always appended, each as its own entry.
    if (params.GetChannelId() != 0 && m_records[i].GetChannelId() == params.GetChannelId()) {
      m_records[i] = params;
      return static_cast<int>(i);
    }
  }
  m_records.push_back(params);
  return static_cast<int>(m_records.size() - 1);
}

SConversionChannelParams CDlgConversionChannelProperties::GetChannelParams(int i) const {
  // An out-of-range index returns SConversionChannelParams::AllZero() rather than a record.
  if (i < 0 || i >= GetChannelParamsCount()) return SConversionChannelParams::AllZero();
  return m_records[i];
}

void CDlgConversionChannelProperties::OnInitDialog() {
  if (!m_records.empty()) {
    m_agree[eConvertField] = AllAgree(m_records, [](const auto& r) { return r.GetConvert(); });
    m_agree[eChannelName] = AllAgree(m_records, [](const auto& r) { return r.GetChannelName(); });
    m_agree[eOutputName] = AllAgree(m_records, [](const auto& r) { return r.GetOutputChannelName(); });
    m_agree[eSegmentedName] = AllAgree(m_records, [](const auto& r) { return r.GetParams().sSegmentedChannelName; });
    m_agree[eRate] = AllAgree(m_records, [](const auto& r) { return r.GetSamplingRate(); });
    // The box is indeterminate when records disagree; otherwise it follows the first record's
    // Convert value.
    m_eConvert = !m_agree[eConvertField]                 ? ECheckState::eIndeterminate
                 : m_records.front().GetConvert() != 0 ? ECheckState::eChecked
                                                        : ECheckState::eUnchecked;
  }
  // One record gets a two-state box; several start as three-state until the first click.
  m_bThreeState = m_records.size() > 1;
  UpdateData(false);
}

void CDlgConversionChannelProperties::OnConvertClicked(ECheckState state) {
  // In three-state mode the toolkit's reported state is ignored and the box toggles from the
  // stored one, so an indeterminate box turns checked. After this click the box acts as two-state.
  if (m_bThreeState) {
    m_bThreeState = false;
    // Out of the checked state a three-state box turns indeterminate: that click means unchecked.
    state = m_eConvert == ECheckState::eChecked ? ECheckState::eUnchecked : ECheckState::eChecked;
  }
  m_eConvert = state == ECheckState::eChecked ? ECheckState::eChecked : ECheckState::eUnchecked;
  m_changed[eConvertField] = true;
}

int CDlgConversionChannelProperties::FieldOf(uint32_t id) {
  switch (id) {
    case kOriginalName: return eChannelName;
    case kNewName: return eOutputName;
    case kSegmentedName: return eSegmentedName;
    case kRate: return eRate;
    // Ids with no field, kConvert among them, give -1; IsFieldPlain treats them as plain and
    // OnEditChanged marks nothing.
    default: return -1;
  }
}

void CDlgConversionChannelProperties::OnEditChanged(uint32_t id) {
  if (const int field = FieldOf(id); field >= 0) m_changed[field] = true;
  Invalidate();
}

bool CDlgConversionChannelProperties::IsFieldPlain(uint32_t id) const {
  const int field = FieldOf(id);
  return field < 0 || m_changed[field] || m_agree[field];
}

std::string CDlgConversionChannelProperties::NumberedName(const std::string& text, size_t i) const {
  // With three records and "Ch" the names are "Ch_1", "Ch_2" and "Ch_3"; with one record the name
  // is "Ch" as typed.
  return m_records.size() == 1 ? text : FormatText("%s_%d", text.c_str(), static_cast<int>(i + 1));
}

void CDlgConversionChannelProperties::DoDataExchange(CDataExchange* pDX) {
  // The edits show the first record's values, or a default record's when there are none.
  const SConversionChannelParams first = m_records.empty() ? SConversionChannelParams() : m_records.front();
  std::string name = first.GetChannelName(), output = first.GetOutputChannelName();
  std::string segmented = first.GetParams().sSegmentedChannelName;
  std::string rate = FormatText("%f", first.GetSamplingRate());
  DDX_Text(pDX, kOriginalName, name);
  DDX_Text(pDX, kNewName, output);
  if (IsSegmentedNameShown()) DDX_Text(pDX, kSegmentedName, segmented);
  DDX_Text(pDX, kRate, rate);
  // Everything below runs only when data is taken from the controls.
  if (!pDX->m_bSaveAndValidate) return;

  m_nValid = 1;
  for (size_t i = 0; i < m_records.size(); ++i) {
    SConversionChannelParams& r = m_records[i];
    // Only fields marked changed are written, so a field left greyed keeps each record's own
    // value.
    if (m_changed[eConvertField]) r.SetConvert(m_eConvert == ECheckState::eChecked ? 1 : 0);
    if (m_changed[eChannelName]) r.SetChannelName(NumberedName(name, i));
    if (m_changed[eOutputName]) r.SetOutputChannelName(NumberedName(output, i));
    if (m_changed[eSegmentedName] && IsSegmentedNameShown())
      r.SetSegmentedChannelName(segmented.empty() ? std::string() : NumberedName(segmented, i));
    // Text that strtof cannot parse gives a rate of 0.
    if (m_changed[eRate]) r.SetSamplingRate(std::strtof(rate.c_str(), nullptr));
  }
  // The marks are cleared, so a second save writes only fields edited after this one.
  for (bool& changed : m_changed) changed = false;
}
