/*
 * Edits the detection and segmentation parameters of one or more channel rows at once. ValueOf
 * maps each edit field to a value index, and Get and Set use that index to read and write
 * SPostProcessingParams. OnInitDialog shows the first row's values and notes which values all rows
 * share, and each later edit or click marks its value as changed. On save, DoDataExchange checks
 * for empty edits, parses them, checks ranges in milliseconds and in samples, and checks the
 * detector's reach; only then does it write the changed values to every row. The option and
 * overlap clicks write to the rows at once, and the default buttons copy values between the
 * controls and m_defaults.
 */
#include "postprocessing/DlgPostProcessingChannelProperties.h"

#include <algorithm>
#include <cstdio>

#include "filters/FilterContDigitSpikeDetection.h"
#include "platform/FormatText.h"

using Dlg = CDlgPostProcessingChannelProperties;

namespace {

// Plain-range checks of edited fields: value, bounds and message.
struct SRange {
  uint32_t id;
  double min, max;
  const char* message;
};
// Each range applies only to values the user changed; dead, pre and post times have no fixed
// millisecond range here and are checked in samples later.
const SRange kRanges[] = {
    {Dlg::kRmsFactor, 1, 100, "The RMS factor value should be between %.3f and %.3f."},
    {Dlg::kTestTime, 100, 2000, "The test time value should be between %.3f and %.3f mSec."},
    {Dlg::kShiftTime, -100, 100, "The shift time value should be between %.3f and %.3f mSec."},
    {Dlg::kT1, -1000, 1000, "The offset time value for template1 should be between %.3f and %.3f mSec."},
    {Dlg::kT2, -1000, 1000, "The offset time value for template2 should be between %.3f and %.3f mSec."},
    {Dlg::kT3, -1000, 1000, "The offset time value for template3 should be between %.3f and %.3f mSec."},
    {Dlg::kL, -1000, 1000, "The offset time value for level should be between %.3f and %.3f mSec."},
    {Dlg::kSegmentLength, 2, 500, "The length time value should be between %.3f and %.3f mSec."},
};

// The order in which empty edits are reported.
const uint32_t kEmptyCheckOrder[] = {Dlg::kRmsFactor, Dlg::kTestTime, Dlg::kShiftTime, Dlg::kDeadTime,
                                     Dlg::kPreTime,   Dlg::kPostTime, Dlg::kT1,        Dlg::kT2,
                                     Dlg::kT3,        Dlg::kL,        Dlg::kSegmentLength};

// Removes spaces and tabs anywhere in the text, not only at the ends, so "1 2" becomes "12".
std::string WithoutBlanks(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; }), text.end());
  return text;
}

}  // namespace

// The order here is the order in which fields are shown, parsed and copied; each id maps through
// ValueOf to one value index.
const std::vector<Dlg::SField>& Dlg::Fields() {
  static const std::vector<SField> fields = {
      {kSegmentLength, "Segment Length (mSec):", "Please set length time."},
      {kT1, "T1:", "Please set offset time for template1."},
      {kT2, "T2:", "Please set offset time for template2."},
      {kT3, "T3:", "Please set offset time for template3."},
      {kL, "L:", "Please set offset time for level."},
      {kPreTime, "Pre Time (mSec):", "Please set pre time."},
      {kPostTime, "Post Time (mSec):", "Please set post time."},
      {kRmsFactor, "RMS Factor:", "Please set RMS factor."},
      {kDeadTime, "Dead Time (mSec):", "Please set dead time."},
      {kTestTime, "Test Time (mSec):", "Please set test time."},
      {kShiftTime, "Shift channels timestamps by (+/- mSec):", "Please set shift time."},
  };
  return fields;
}

Dlg::CDlgPostProcessingChannelProperties(IEventLoop& loop) : CDialog(loop, kTemplateId) {
  SetWindowText("Channel Propertires");
}

// Returns -1 for any id that is not an edit field, so callers that index arrays with the result
// must pass field ids or test for a negative value.
int Dlg::ValueOf(uint32_t id) {
  switch (id) {
    case kPostTime: return ePost;
    case kRmsFactor: return eRms;
    case kTestTime: return eTest;
    case kPreTime: return ePre;
    case kDeadTime: return eDead;
    case kShiftTime: return eShift;
    case kT1: return eT1;
    case kT2: return eT2;
    case kT3: return eT3;
    case kL: return eL;
    case kSegmentLength: return eLength;
    default: return -1;
  }
}

// Any index not listed, eOverlap included, reads nKeepOverlap.
double Dlg::Get(const SPostProcessingParams& p, int value) {
  switch (value) {
    case ePost: return p.fPostTime;
    case eRms: return p.dRMSFactor;
    case eTest: return p.fTestTime;
    case ePre: return p.fPreTime;
    case eDead: return p.fDeadTime;
    case eShift: return p.fShiftTime;
    case eT1: return p.fT1Offset;
    case eT2: return p.fT2Offset;
    case eT3: return p.fT3Offset;
    case eL: return p.fLOffset;
    case eLength: return p.fSegmentLength;
    case eOption: return p.nDetectionOption;
    default: return p.nKeepOverlap;
  }
}

// Time values are narrowed to float, the RMS factor stays double, and the option and overlap
// values are truncated to int.
void Dlg::Set(SPostProcessingParams& p, int value, double v) {
  const auto f = static_cast<float>(v);
  switch (value) {
    case ePost: p.fPostTime = f; break;
    case eRms: p.dRMSFactor = v; break;
    case eTest: p.fTestTime = f; break;
    case ePre: p.fPreTime = f; break;
    case eDead: p.fDeadTime = f; break;
    case eShift: p.fShiftTime = f; break;
    case eT1: p.fT1Offset = f; break;
    case eT2: p.fT2Offset = f; break;
    case eT3: p.fT3Offset = f; break;
    case eL: p.fLOffset = f; break;
    case eLength: p.fSegmentLength = f; break;
    case eOption: p.nDetectionOption = static_cast<int>(v); break;
    default: p.nKeepOverlap = static_cast<int>(v); break;
  }
}

// Each row's parameters are copied, changed in one value and written back, so the other values of
// each row stay as they were.
void Dlg::ApplyToRows(int value, double v) {
  for (CPostProcessingChannel* row : m_rows) {
    SPostProcessingParams p = row->GetParams();
    Set(p, value, v);
    row->SetParams(p);
  }
}

void Dlg::OnInitDialog() {
  for (int v = 0; v < eValueCount; ++v) {
    m_agree[v] = true;
    for (CPostProcessingChannel* row : m_rows)
      if (!(Get(row->GetParams(), v) == Get(m_rows.front()->GetParams(), v))) m_agree[v] = false;
    m_values[v] = m_rows.empty() ? 0 : Get(m_rows.front()->GetParams(), v);
  }
  // With no rows the option counts as 1, so only the RMS button is on.
  const int option = m_rows.empty() ? 1 : static_cast<int>(m_values[eOption]);
  // Rows that disagree show both buttons checked.
  m_bOnline = !m_agree[eOption] || option == 0;
  m_bRms = !m_agree[eOption] || option == 1;
  m_eKeepOverlap = !m_agree[eOverlap]      ? ECheckState::eIndeterminate
                   : m_values[eOverlap] != 0 ? ECheckState::eChecked
                                             : ECheckState::eUnchecked;
  UpdateData(false);
}

// Unlike the edits, this choice is written to every row immediately rather than when OK passes
// validation.
void Dlg::OnOnlineClicked() {
  m_changed[eOption] = true;
  ApplyToRows(eOption, 0);
  m_bOnline = true;
  m_bRms = false;
}

void Dlg::OnRmsClicked() {
  m_changed[eOption] = true;
  ApplyToRows(eOption, 1);
  m_bRms = true;
  m_bOnline = false;
}

// Any state other than checked, an indeterminate one included, becomes unchecked.
void Dlg::OnKeepOverlapClicked(ECheckState state) {
  m_changed[eOverlap] = true;
  m_eKeepOverlap = state == ECheckState::eChecked ? ECheckState::eChecked : ECheckState::eUnchecked;
  ApplyToRows(eOverlap, m_eKeepOverlap == ECheckState::eChecked ? 1 : 0);
}

void Dlg::OnEditChanged(uint32_t id) {
  // Ids with no value index only repaint; field ids are also marked changed so that saving checks
  // and writes them.
  if (const int v = ValueOf(id); v >= 0) m_changed[v] = true;
  Invalidate();
}

// A field counts as plain when its id has no value index, when it was edited, or when all rows
// agree on it.
bool Dlg::IsFieldPlain(uint32_t id) const {
  const int v = ValueOf(id);
  return v < 0 || m_changed[v] || m_agree[v];
}

// Clearing m_nValid is what OnOK checks, because these failures do not go through pDX->FailWith.
bool Dlg::Fail(const std::string& message) {
  MessageBox(message, "Error", EPromptKind::eError);
  m_nValid = 0;
  return false;
}

void Dlg::DoDataExchange(CDataExchange* pDX) {
  if (!pDX->m_bSaveAndValidate) {
    for (const SField& f : Fields()) {
      std::string text = FormatText("%7.3f", m_values[ValueOf(f.id)]);
      DDX_Text(pDX, f.id, text);
    }
    return;
  }
  m_nValid = 1;
  // Empty edits are reported in this order, which differs from Fields(), and only the first empty
  // one is reported. Each id here appears in Fields(), so the find_if below always finds its
  // message.
  for (uint32_t id : kEmptyCheckOrder) {
    std::string text;
    DDX_Text(pDX, id, text);
    if (WithoutBlanks(text).empty()) {
      const auto& fields = Fields();
      const auto f = std::find_if(fields.begin(), fields.end(), [id](const SField& x) { return x.id == id; });
      Fail(f->emptyMessage);
      return;
    }
  }
  double typed[eValueCount] = {};
  for (const SField& f : Fields()) {
    std::string text;
    DDX_Text(pDX, f.id, text);
    // The edits show "%7.3f", blanks first.
    if (auto message = CheckRealText(WithoutBlanks(text), {}, f.label, typed[ValueOf(f.id)])) {
      pDX->FailWith(f.id, *message);
      m_nValid = 0;
      return;
    }
  }
  // This is the lowest sampling rate among the rows, converted to kHz (samples per ms); it stays
  // 1.0 when there are no rows.
  double rateKHz = 1.0;
  if (!m_rows.empty()) {
    rateKHz = m_rows.front()->GetSamplingRate();
    for (const CPostProcessingChannel* row : m_rows) rateKHz = std::min(rateKHz, row->GetSamplingRate());
    rateKHz /= 1000.0;
  }
  for (const SRange& r : kRanges) {
    const int v = ValueOf(r.id);
    if (m_changed[v] && (typed[v] < r.min || typed[v] > r.max)) return (void)Fail(FormatText(r.message, r.min, r.max));
  }
  // The option and overlap come from the buttons, not from edits.
  if (m_changed[eOption]) typed[eOption] = m_bRms ? 1 : 0;
  if (m_changed[eOverlap]) typed[eOverlap] = m_eKeepOverlap == ECheckState::eChecked ? 1 : 0;
  const bool one = m_rows.size() == 1;
  const std::string lead =
      one ? "For this samplingrate the " : "For the samplingrate of one or more of the selected channels the ";
  const struct {
    int value;
    double min, max;
    const char* what;
  } samples[] = {{eDead, 10, 100, "dead time"}, {ePre, 0, 100, "pre time"}, {ePost, 0, 200, "post time"}};
  for (const auto& s : samples) {
    // This gives the time in samples. For example, at 20 kHz a dead time must lie between 10 and
    // 100 samples, which the message states as 0.500 to 5.000 mSec.
    const double n = rateKHz * typed[s.value];
    if (m_changed[s.value] && (n < s.min || n > s.max))
      return (void)Fail(FormatText("%s%s must be between %.3f and %.3f mSec.", lead.c_str(), s.what, s.min / rateKHz,
                                   s.max / rateKHz));
  }
  // This check applies even when neither pre time nor post time changed. At 20 kHz, pre plus post
  // must exceed 0.500 mSec.
  if (!(rateKHz * typed[ePre] + rateKHz * typed[ePost] > 10))
    return (void)Fail(FormatText("%s%s must be greater than %.3f mSec.", lead.c_str(),
                                 one ? "total duration" : "duration time", 10 / rateKHz));

  if (const std::string failure = ReachFailure(typed); !failure.empty()) return (void)Fail(failure);

  // This is reached only when every check passed. Each changed value is written to the rows and
  // becomes the shown value, and its changed mark is cleared, so a second save writes nothing
  // again.
  for (int v : {eRms, eTest, eShift, eDead, ePre, ePost, eT1, eT2, eT3, eL, eLength, eOption, eOverlap}) {
    if (!m_changed[v]) continue;
    ApplyToRows(v, typed[v]);
    m_values[v] = typed[v];
    m_changed[v] = false;
  }
}

std::string Dlg::ReachFailure(const double typed[]) const {
  const int touched[] = {eT1, eT2, eT3, eL, eLength, eTest, eOption};
  // Returns an empty string when no value that affects the reach was changed.
  if (std::none_of(std::begin(touched), std::end(touched), [this](int v) { return m_changed[v]; })) return {};
  // The strictest bounds over the rows, and whether a value passes them all.
  double earliestMs = -1e300, longestMs = 1e300;
  bool offsetFits[4] = {true, true, true, true}, lengthFits = true;
  for (const CPostProcessingChannel* row : m_rows) {
    SPostProcessingParams p = row->GetParams();
    for (int v : touched)
      if (m_changed[v]) Set(p, v, typed[v]);
    const double rate = row->GetSamplingRate();
    const int block = row->GetMaxBlockSize();
    // Only rows with detection option 0, a positive block size and a positive rate are checked. If
    // no row qualifies, every fit stays true and the result is empty.
    if (p.nDetectionOption != 0 || block <= 0 || !(rate > 0)) continue;
    const SContDigitReach reach = ContDigitReach(MsToSamples(p.fTestTime, rate), block);
    earliestMs = std::max(earliestMs, -double(reach.reachBack) * 1000.0 / rate);
    longestMs = std::min(longestMs, double(reach.maxLength) * 1000.0 / rate);
    const float offsets[] = {p.fT1Offset, p.fT2Offset, p.fT3Offset, p.fLOffset};
    // An offset fits when, in samples, it reaches back no further than the reach allows.
    // earliestMs keeps the strictest bound over all rows for the message.
    for (int u = 0; u < 4; ++u) offsetFits[u] = offsetFits[u] && MsToSamples(offsets[u], rate) >= -reach.reachBack;
    lengthFits = lengthFits && MsToSamples(p.fSegmentLength, rate) <= reach.maxLength;
  }
  const std::string of = m_rows.size() == 1
                             ? "For this samplingrate and test time the "
                             : "For the samplingrate and test time of one or more of the selected channels the ";
  const char* names[] = {"offset time for template1", "offset time for template2", "offset time for template3",
                         "offset time for level"};
  // Only the first failure is reported, in the order T1, T2, T3, level, then length.
  for (int u = 0; u < 4; ++u)
    if (!offsetFits[u]) return FormatText("%s%s must be at least %.3f mSec.", of.c_str(), names[u], earliestMs);
  if (!lengthFits) return FormatText("%slength time must be at most %.3f mSec.", of.c_str(), longestMs);
  return {};
}

void Dlg::OnOK() {
  // Checking m_nValid is needed because Fail reports an error without making UpdateData return
  // false.
  if (UpdateData(true) && m_nValid) EndDialog(IDOK);
}

// The control texts are read with sscanf and without range checks. An unreadable RMS factor
// becomes 0, while other unreadable fields keep their old default.
void Dlg::OnSetAsDefault() {
  for (const SField& f : Fields()) {
    const std::string text = ControlText(f.id);
    float parsed = 0;
    const bool read = std::sscanf(text.c_str(), "%f", &parsed) == 1;
    if (f.id == kRmsFactor) m_defaults.dRMSFactor = read ? parsed : 0;
    else if (read) Set(m_defaults, ValueOf(f.id), parsed);
  }
  // The option and overlap are taken from the first row (1 and 0 when there are no rows), so these
  // values count as agreed from now on.
  m_defaults.nDetectionOption = m_rows.empty() ? 1 : m_rows.front()->GetParams().nDetectionOption;
  m_defaults.nKeepOverlap = m_rows.empty() ? 0 : m_rows.front()->GetParams().nKeepOverlap;
  m_agree[eOption] = m_agree[eOverlap] = true;
  m_bOnline = m_defaults.nDetectionOption == 0;
  m_bRms = m_defaults.nDetectionOption == 1;
  m_eKeepOverlap = m_defaults.nKeepOverlap ? ECheckState::eChecked : ECheckState::eUnchecked;
  m_nDefaultsChanged = 1;
  Invalidate();
}

// Every field is marked changed, so the next save checks the defaults and writes them to all rows.
void Dlg::OnLoadDefaultValues() {
  for (const SField& f : Fields()) {
    m_values[ValueOf(f.id)] = Get(m_defaults, ValueOf(f.id));
    SetControlText(f.id, FormatText("%f", m_values[ValueOf(f.id)]));
    m_changed[ValueOf(f.id)] = true;
  }
  // Both buttons are cleared first, so a default option other than 0 or 1 leaves neither button
  // checked and the rows unchanged.
  m_bOnline = m_bRms = false;
  if (m_defaults.nDetectionOption == 0) OnOnlineClicked();
  if (m_defaults.nDetectionOption == 1) OnRmsClicked();
  OnKeepOverlapClicked(m_defaults.nKeepOverlap ? ECheckState::eChecked : ECheckState::eUnchecked);
  Invalidate();
}

bool Dlg::OnCommand(uint32_t id) {
  switch (id) {
    case kSetAsDefault: OnSetAsDefault(); return true;
    case kLoadDefaults: OnLoadDefaultValues(); return true;
    default: return CDialog::OnCommand(id);
  }
}
