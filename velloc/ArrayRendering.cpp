// Lines of numbers of command and status records:
// [lineLength, TimeStamp, table id, fields..., SourceID] with a name per value.

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "velloc/CommandTables.h"
#include "velloc/MessageRendering.h"
#include "velloc/RecordView.h"
#include "velloc/StreamCodes.h"
#include "velloc/StreamFormat.h"

namespace velloc {
namespace {

constexpr size_t kGenMessageBytes = 14;

struct SField {
  std::string name;
  double value;
};
using CFields = std::vector<SField>;

// Writes lines into the caller's arrays; Write returns false when a line
// does not fit, after which nothing more is written.
class CArrayLines {
 public:
  CArrayLines(double* values, int valueCount, SFieldNameArray& names, int nameCount, uint32_t timeStamp,
              uint8_t source)
      : m_values(values), m_valueCount(valueCount), m_names(names), m_nameCount(nameCount),
        m_timeStamp(timeStamp), m_source(source) {}

  bool Write(int id, const char* idName, const CFields& fields, bool withSource = true) {
    if (m_full) return false;
    const int length = static_cast<int>(fields.size()) + (withSource ? 3 : 2);
    const long long last = static_cast<long long>(m_next) + length;
    if (last >= m_valueCount || last >= m_nameCount) {
      m_full = true;
      return false;
    }
    int k = m_next;
    Put(k++, "lineLength", length);
    Put(k++, "TimeStamp", m_timeStamp);
    Put(k++, idName, id);
    for (const SField& field : fields) Put(k++, field.name, field.value);
    if (withSource) Put(k++, "SourceID", m_source);
    m_next = k;
    return true;
  }
  bool Full() const { return m_full; }

 private:
  void Put(int position, const std::string& name, double value) {
    m_values[position] = value;
    char* item = m_names.items[position];
    if (!item) return;
    // Cut to the buffer and zero-filled to its end, so always terminated.
    size_t room = static_cast<size_t>(m_names.itemLen);
    size_t n = name.size() < room - 1 ? name.size() : room - 1;
    std::memcpy(item, name.data(), n);
    std::memset(item + n, 0, room - n);
  }

  double* m_values;
  int m_valueCount;
  SFieldNameArray& m_names;
  int m_nameCount;
  uint32_t m_timeStamp;
  uint8_t m_source;
  int m_next = 0;
  bool m_full = false;
};

constexpr const char* kCmdId = "CmdId";
constexpr const char* kCmdID = "CmdID";

// Shared state of one call.
struct SRender {
  const CCommandTables& tables;
  CRecordView& v;
  CArrayLines& out;
  bool On(int id) const { return RowIsOn(tables, id); }
};

// The result of a record; kRenderNothing unless lines (or the documented
// empty answer) were produced.
int CommandGenMessage(SRender& r) {
  CRecordView& v = r.v;
  if (!v.Require(kGenMessageBytes)) return kRenderNothing;
  int16_t code = v.I16(6);
  int32_t lParam = v.I32(8);
  int16_t wParam = v.I16(12);
  switch (code) {
    case eTMDeactivate: {
      if (!v.Require(22)) return kRenderNothing;
      bool groundOn = r.On(205), templatesOn = r.On(102);
      if (!groundOn && !templatesOn) return kRenderNothing;
      uint16_t templates = v.U16(14), ground = v.U16(18), channel = v.U16(20);
      if (groundOn && (ground & 0x10)) {
        r.out.Write(205, kCmdId, {{"ChannelID", double(channel)}, {"Enabled", double(ground & 1)}});
      }
      if (templatesOn && (templates & 0x10)) {
        for (int t = 1; t <= 4; ++t) {
          r.out.Write(102, kCmdId,
                      {{"ChannelID", double(channel)},
                       {"TemplateNumber", double(t)},
                       {"State", double((templates >> (t - 1)) & 1)}});
        }
      }
      return kRenderDone;
    }
    case eTextMessage: {
      if (!r.On(150)) return kRenderNothing;
      CFields fields;
      for (size_t i = kGenMessageBytes; i < v.SizeBytes(); ++i) fields.push_back({"Message", double(v.I8(i))});
      r.out.Write(150, kCmdID, fields);
      return kRenderDone;
    }
    case eChannelState:
      if (!r.On(1)) return kRenderNothing;
      r.out.Write(1, kCmdId, {{"ChannelID", double(lParam)}, {"State", wParam != 0 ? 1.0 : 0.0}});
      return kRenderDone;
    case eChannelDownSample:
      if (!r.On(2)) return kRenderNothing;
      r.out.Write(2, kCmdId, {{"ChannelID", double(lParam)}, {"Factor", double(wParam)}});
      return kRenderDone;
    case eReferenceChanged: {
      if (!r.On(5)) return kRenderNothing;
      uint32_t bits = static_cast<uint32_t>(lParam);
      int index = static_cast<int>(bits >> 16), reference = static_cast<int>(bits & 0xFFFF);
      for (int k = 0; k < 4; ++k) {
        int bit = k == 0 ? 1 : k == 3 ? 2 : 0;
        double enabled = reference == 0 ? 0 : (wParam >> bit) & 1;
        double refId = reference == 0 ? 0 : reference + 9999 + 128 * k;
        r.out.Write(5, kCmdId,
                    {{"ChannelID", double(index + 10000 + 128 * k)}, {"RefChannelID", refId}, {"Enabled", enabled}});
      }
      return kRenderDone;
    }
    case eTMDeactivateEx:
      if (!v.Require(26) || !r.On(102)) return kRenderNothing;
      for (int t = 1; t <= 4; ++t) {
        r.out.Write(102, kCmdId,
                    {{"ChannelID", double(v.U16(14))}, {"TemplateNumber", double(t)}, {"State", double(v.U16(16 + 2 * t))}});
      }
      return kRenderDone;
    default:
      return kRenderNothing;
  }
}

int ModuleParams(SRender& r) {
  CRecordView& v = r.v;
  if (!v.Require(8)) return kRenderNothing;
  uint16_t kind = v.U16(6);
  if (kind == 1) {
    if (!v.Require(44) || v.I16(42) != 0 || !r.On(8)) return kRenderNothing;
    r.out.Write(8, kCmdId,
                {{"ChStim", double(v.I16(10))},
                 {"ChReturn", double(v.I16(12))},
                 {"InitialDelay", double(v.I16(38))},
                 {"Phase1Amp", double(v.I16(16))},
                 {"Phase1Width", double(v.I16(20))},
                 {"InterPulseDelay", double(v.I16(40))},
                 {"Phase2Amp", double(v.I16(18))},
                 {"Phase2Width", double(v.I16(22))},
                 {"Duration", double(v.U32(24))},
                 {"Frequency", double(v.I16(28))}});
    return kRenderDone;
  }
  if (kind == 2) {
    if (!v.Require(122) || !r.On(4)) return kRenderNothing;
    double index = v.I16(20);
    double lowPass23 = v.U16(18);
    r.out.Write(4, kCmdId,
                {{"ChannelID", index + 10000},
                 {"LowPass", v.U16(24) != 0 ? double(v.U16(12)) : 0.0},
                 {"HighPass", double(v.U16(14))}});
    r.out.Write(4, kCmdId, {{"ChannelID", index + 10256}, {"LowPass", lowPass23}, {"HighPass", double(v.U16(16))}});
    r.out.Write(4, kCmdId,
                {{"ChannelID", index + 10384}, {"LowPass", v.U16(120) != 0 ? lowPass23 : 0.0}, {"HighPass", 0.0}});
    return kRenderDone;
  }
  if (kind == 5) {
    if (!v.Require(42)) return kRenderNothing;
    int16_t channelId = v.I16(20);
    const int rows[] = {200, 205, 202, 201, 203};
    bool anyOn = false;
    for (int row : rows) anyOn = anyOn || r.On(row);
    if (channelId < 0 || !anyOn) return kRenderNothing;
    int index = ChannelIdToIndex(channelId);
    for (int k = 0; k < 4; ++k) {
      double c = index + 10000 + 128 * k;
      if (r.On(200)) r.out.Write(200, kCmdId, {{"ChannelID", c}, {"ContactType", double(v.I16(30))}});
      if (r.On(205)) r.out.Write(205, kCmdId, {{"ChannelID", c}, {"Enabled", v.U16(38) != 0 ? 1.0 : 0.0}});
      if (r.On(202)) r.out.Write(202, kCmdId, {{"ChannelID", c}, {"Gain", v.U16(40) != 0 ? double(v.I16(24)) : 0.0}});
      if (r.On(201)) r.out.Write(201, kCmdId, {{"ChannelID", c}, {"Gain", double(v.I16(26))}});
      if (r.On(203)) r.out.Write(203, kCmdId, {{"ChannelID", c}, {"Amp", double(v.I16(18))}, {"Freq", double(v.I16(22))}});
    }
    return kRenderDone;
  }
  return kRenderNothing;
}

int NavSetting(SRender& r) {
  CRecordView& v = r.v;
  bool longForm = v.SizeBytes() >= 52;
  if (!v.Require(longForm ? 52 : 36) || !r.On(409)) return kRenderNothing;
  CFields fields;
  if (longForm) {
    fields = {{"CountSitesNormalization", double(v.I16(16))},
              {"NormStepSize_uM", double(v.I16(18))},
              {"MaxStepSize_uM", double(v.I16(22))},
              {"MinStepSize_uM", double(v.I16(24))},
              {"WaitTimeBeforeCollecting_mSec", double(v.I32(40))},
              {"TimeCollectingData_mSec", double(v.I32(44))},
              {"MinRMSGoodNor_uV", double(v.I16(26))},
              {"MaxRMSGoodNor_uV", double(v.I16(28))},
              {"RejectionRMSValue_uV", double(v.I16(30))},
              {"Step1FactorNRMS", v.I16(32) / 100.0},
              {"Step2FactorNRMS", v.I16(34) / 100.0},
              {"Step3FactorNRMS", v.I16(36) / 100.0},
              {"nNotchFilter", double(v.I16(38))},
              {"Enabled", double(v.I16(6))},
              {"OperationMode", double(v.I16(8))},
              {"TargetPlan", double(v.I16(10))},
              {"StimLocationMethod", double(v.I16(12))},
              {"StartingStepSize_uM", double(v.I16(20))},
              {"SnrRatioThreshold", double(v.F32(48))},
              {"SNRDetectionEnable", double(v.I16(14))}};
  } else {
    const char* const names[] = {"CountSitesNormalization", "NormStepSize_uM", "MaxStepSize_uM", "MinStepSize_uM",
                                 "WaitTimeBeforeCollecting_mSec", "TimeCollectingData_mSec", "MinRMSGoodNor_uV",
                                 "MaxRMSGoodNor_uV", "RejectionRMSValue_uV", "Step1FactorNRMS", "Step2FactorNRMS",
                                 "Step3FactorNRMS", "nNotchFilter", "Enabled", "OperationMode"};
    for (size_t i = 0; i < std::size(names); ++i) {
      double value = v.I16(6 + 2 * i);
      if (i >= 9 && i <= 11) value /= 100.0;
      fields.push_back({names[i], value});
    }
  }
  r.out.Write(409, kCmdID, fields);
  return kRenderDone;
}

// Writes a single line when the record holds `bytes` and the row is on.
int OneLine(SRender& r, size_t bytes, int id, const char* idName, const CFields& fields, bool withSource = true) {
  if (!r.v.Require(bytes) || !r.On(id)) return kRenderNothing;
  r.out.Write(id, idName, fields, withSource);
  return kRenderDone;
}

int Command(SRender& r) {
  CRecordView& v = r.v;
  int16_t type = v.I16(4);
  switch (type) {
    case E_Command_Generic_Message:
      return CommandGenMessage(r);
    case E_Command_Module_Params:
      return ModuleParams(r);
    case E_Command_Motor_Up:
    case E_Command_Motor_Down:
    case E_Command_Motor_SetPos: {
      int id = type == E_Command_Motor_Up ? 300 : type == E_Command_Motor_Down ? 301 : 304;
      return OneLine(r, 12, id, kCmdID, {{"Motor", double(v.I16(6))}, {"Pos", double(v.I32(8))}});
    }
    case E_Command_Motor_Stop:
    case E_Command_Motor_Reset:
      return OneLine(r, 8, type == E_Command_Motor_Stop ? 302 : 303, kCmdID, {{"Motor", double(v.I16(6))}});
    case E_Command_Motor_SetSpeed:
      return OneLine(r, 12, 305, kCmdID, {{"Motor", double(v.I16(6))}, {"Speed", double(v.I32(8))}});
    case E_Command_Motor_Config:
      return OneLine(r, 32, 306, kCmdID,
                     {{"Motor", double(v.U16(6))},
                      {"Pos", double(v.I32(8))},
                      {"ZeroPos", double(v.I32(12))},
                      {"TargetPos", double(v.I32(16))},
                      {"StartingPos", double(v.I32(20))},
                      {"Speed", double(v.I32(24))},
                      {"Range", double(v.I32(28))}});
    case E_Command_Telvex_ChannelChange:
      return OneLine(r, 11, 3, kCmdId,
                     {{"ChannelID", double(v.I16(6))},
                      {"LevelLineValue", double(v.I16(8))},
                      {"LevelLineDirection", double(v.I8(10))}});
    case E_Command_Telvex_TemplMatchTemplChange: {
      if (!v.Require(12) || !r.On(100)) return kRenderNothing;
      int count = v.I16(10);
      // Only the points that lie inside the record are read.
      int n = 0;
      while (n < count && v.Has(12 + 4 * static_cast<size_t>(n), 4)) ++n;
      CFields fields = {{"ChannelID", double(v.I16(6))},
                        {"TemplateNumber", double(v.I16(8) + 1)},
                        {"TemplatePointsCount", double(n)}};
      for (int i = 0; i < n; ++i) {
        fields.push_back({"TemplatePointPosition_" + std::to_string(i), double(v.I16(14 + 4 * i))});
        fields.push_back({"TemplatePointAmplitude_" + std::to_string(i), double(v.I16(12 + 4 * i))});
      }
      r.out.Write(100, kCmdId, fields);
      return kRenderDone;
    }
    case E_Command_Telvex_TemplMatchThreshold:
      return OneLine(r, 14, 101, kCmdId,
                     {{"ChannelID", double(v.I16(6))},
                      {"TemplateNumber", double(v.I16(8) + 1)},
                      {"ThresholdValue", double(v.U16(10))},
                      {"NoiseLevelValue", double(v.U16(12))}});
    case E_Command_Telvex_TemplMatchSpikesSelector: {
      bool enabled = v.I16(8) != 0;
      auto orZero = [&](double value) { return enabled ? value : 0.0; };
      return OneLine(r, 20, 103, kCmdId,
                     {{"ChannelID", double(v.I16(6))},
                      {"TemplateBarNumber", double(v.I16(10) + 1)},
                      {"IncludeNumber", double(v.I16(18) + 1)},
                      {"Enabled", orZero(v.I16(8))},
                      {"SampleIdx", orZero(v.I16(12))},
                      {"BottomADValue", orZero(v.I16(14))},
                      {"TopADValue", orZero(v.I16(16))}});
    }
    case E_Command_QBPlus_Imp_Values: {
      if (!v.Require(74) || !r.On(204)) return kRenderNothing;
      uint16_t mask = v.U16(6);
      int index = ChannelIdToIndex(v.U16(72));
      bool any = false;
      for (int i = 0; i < 16; ++i) {
        uint32_t impedance = v.U32(8 + 4 * static_cast<size_t>(i));
        if (!(mask & (1u << i)) || impedance == 0) continue;
        any = true;
        for (int k = 0; k < 4; ++k) {
          r.out.Write(204, kCmdId,
                      {{"ChannelID", double(index + 10000 + i + 128 * k)}, {"Impedance", impedance / 1000.0}});
        }
      }
      return any ? kRenderDone : kRenderNothing;
    }
    case E_Command_Set_Channel_Save_param:
      if (!v.Require(58) || v.U32(54) == 0) return kRenderNothing;
      return OneLine(r, 58, 207, kCmdId, {{"ChannelID", double(v.I32(6))}, {"Gain", v.U32(50) / 1000.0}});
    case E_Command_SET_CHANNEL_FEATURE: {
      if (!v.Require(12)) return kRenderNothing;
      int16_t feature = v.I16(8);
      CFields fields = {{"ChannelID", double(v.I16(6))}, {"FeatureType", double(feature)}, {"Action", double(v.I16(10))}};
      if (feature == 1) {
        if (!v.Require(28)) return kRenderNothing;
        fields.push_back({"TreshHold", double(v.I32(12))});
        fields.push_back({"Direction", double(v.I32(16))});
        fields.push_back({"Value", double(v.I32(20))});
        fields.push_back({"DelayMicroSec", double(v.I32(24))});
      }
      return OneLine(r, 12, 307, kCmdID, fields, false);
    }
    case E_Command_START_DETECTION:
      return OneLine(r, 14, 308, kCmdID,
                     {{"StartDetection", double(v.I16(6))},
                      {"DurationMicro", double(v.I32(8))},
                      {"ChannelID", double(v.I16(12))}},
                     false);
    case E_Command_Nav_Smart_Drive:
      return OneLine(r, 8, 400, kCmdID, {{"State", double(v.I16(6))}});
    case E_Command_Nav_Collect_Data:
      return OneLine(r, 16, 401, kCmdID,
                     {{"DistanceToTarget", double(v.I32(12))}, {"StartCollectDataTS", double(v.U32(8))}});
    case E_Command_Nav_Calculate_Data:
      return OneLine(r, 12, 402, kCmdID, {{"DistanceToTarget", double(v.I32(8))}});
    case E_Command_Nav_Calculation_done:
      return OneLine(r, 18, 403, kCmdID,
                     {{"ChannelID", double(v.I16(6))},
                      {"DistanceToTarget", double(v.I32(8))},
                      {"NormalizationRMS_X10", double(v.U16(12))},
                      {"RMSValueDepth", double(v.U16(14))},
                      {"StateHMM", double(v.I16(16))}});
    case E_Command_Nav_Warning: {
      if (!v.Require(266)) return kRenderNothing;
      CFields fields = {{"Type", double(v.I16(6))},
                        {"DistanceToTarget", double(v.F32(8))},
                        {"ChannelID", double(v.I16(12))},
                        {"WarningID", double(v.I16(14))}};
      for (size_t i = 16; i < 266; ++i) fields.push_back({"Warning", double(v.I8(i))});
      return OneLine(r, 266, 404, kCmdID, fields);
    }
    case E_Command_Nav_Recom_stim:
      return OneLine(r, 16, 405, kCmdID,
                     {{"ChannelID", double(v.I16(6))}, {"DistanceToTarget", double(v.I32(8))}, {"Score", double(v.I16(12))}});
    case E_Command_Nav_Activate:
      return OneLine(r, 8, 406, kCmdID, {{"Activate", double(v.I16(6))}});
    case E_Command_Nav_Force_Recom_stim:
    case E_Command_Nav_Clear_Recom_stim:
      return OneLine(r, 8, type == E_Command_Nav_Force_Recom_stim ? 407 : 415, kCmdID, {{"ChannelID", double(v.I16(6))}});
    case E_Command_Nav_Wait_User_Respond:
      return OneLine(r, 8, 408, kCmdID, {{"Response", double(v.I16(6))}});
    case E_Command_Nav_Setting:
      return NavSetting(r);
    case E_Command_Nav_Res_Regions:
      return OneLine(r, 20, 410, kCmdID,
                     {{"ChannelID", double(v.I16(6))},
                      {"EntranceSTN_um", double(v.I16(8))},
                      {"EntranceDLOR_um", double(v.I16(10))},
                      {"EntranceVMNR_um", double(v.I16(12))},
                      {"ExitSTN_um", double(v.I16(14))},
                      {"TypeResults", double(v.I16(16))},
                      {"Valid", double(v.I16(18))}});
    case E_Command_Nav_Site_State:
      return OneLine(r, 16, 411, kCmdID,
                     {{"ChannelID", double(v.I16(6))},
                      {"Status", double(v.I16(8))},
                      {"DistanceToTarget_um", double(v.I32(10))},
                      {"State", double(v.I16(14))}});
    case E_Command_Nav_Activate_State:
      return OneLine(r, 24, 412, kCmdID,
                     {{"ChannelID", double(v.I16(6))},
                      {"NormalizationMode", double(v.I16(8))},
                      {"TargetType", double(v.I16(10))},
                      {"ValidBGN", double(v.I16(12))},
                      {"ValidImp", double(v.I16(14))},
                      {"ChannelBGN_nV", double(v.U16(16))},
                      {"ChannelImp_Ohm", double(v.U16(18))},
                      {"CannulaDT_mm", double(v.F32(20))}});
    case E_Command_Nav_Calculate_PSD: {
      if (!v.Require(22) || !r.On(413)) return kRenderNothing;
      int count = v.I16(12);
      // Only the values that lie inside the record are read.
      int n = 0;
      while (n < count && v.Has(22 + 2 * static_cast<size_t>(n), 2)) ++n;
      CFields fields = {{"ChannelID", double(v.I16(6))},
                        {"DistanceToTarget_um", double(v.I32(8))},
                        {"MinimumFrequency", double(v.I16(14))},
                        {"FrequencyResolution", double(v.F32(16))},
                        {"GroupIdx", double(v.I16(20))},
                        {"PSDValuesCount", double(n)}};
      for (int j = 0; j < n; ++j) fields.push_back({"PSD" + std::to_string(j), double(v.I16(22 + 2 * j))});
      r.out.Write(413, kCmdID, fields);
      return kRenderDone;
    }
    case E_Command_Nav_Calculate_RMS:
      return OneLine(r, 20, 414, kCmdID,
                     {{"ChannelID", double(v.I16(6))},
                      {"DistanceToTarget_um", double(v.I32(8))},
                      {"RMS", double(v.F32(12))},
                      {"NormalizedRMS", double(v.F32(16))}});
    case E_Command_VRT_ELECTRODE_DATA: {
      int32_t index = v.I32(12);
      float relDepth = v.F32(16);
      float absDepth = relDepth + v.F32(20);
      return OneLine(r, 44, 206, kCmdId,
                     {{"ChannelID", index == -1 ? -1.0 : double(index) + 10000},
                      {"BoardIdx", double(v.I16(8))},
                      {"ElectIdx", double(v.I16(10))},
                      {"AbsDepth", double(absDepth)},
                      {"RelDepth", double(relDepth)}});
    }
    case 866:
      return OneLine(r, 16, 350, kCmdId, {{"ChannelID", double(v.I32(8))}, {"Offset", double(v.F32(12))}});
    case 867: {
      if (!v.Require(16)) return kRenderNothing;
      int16_t kind = v.I16(14);
      bool lowPass = kind == 2 || kind == 4, highPass = kind == 1 || kind == 3;
      if (!lowPass && !highPass) return kRenderNothing;
      return OneLine(r, 16, lowPass ? 6 : 7, kCmdId,
                     {{"ChannelID", double(v.I16(12))}, {lowPass ? "LP" : "HP", double(v.I32(8) / 100)}});
    }
    default:
      return kRenderNothing;
  }
}

int Status(SRender& r) {
  CRecordView& v = r.v;
  int16_t type = v.I16(4);
  switch (type) {
    case E_Status_Generic_Message: {
      if (!v.Require(kGenMessageBytes)) return kRenderNothing;
      int16_t code = v.I16(6);
      if (code == eScriptPrintValue) return OneLine(r, kGenMessageBytes, 151, kCmdId, {{"Value", double(v.I16(12))}});
      if (code == 152) return OneLine(r, kGenMessageBytes, 152, kCmdId, {{"Value", double(v.I16(12))}});
      return kRenderDone;  // other codes have no array form; nothing is written
    }
    case 561: {
      if (!v.Require(72)) return kRenderNothing;
      CFields fields = {{"Arena", double(v.I32(16))},
                        {"Subject", double(v.I32(20))},
                        {"Trial", double(v.I32(24)) + 1},
                        {"Frame", double(v.I32(28))},
                        {"MissingFrame", double(v.I32(32))}};
      struct SPoint {
        const char* name;
        size_t flag;
        size_t x;
      };
      const SPoint points[] = {{"Cog", 10, 36}, {"Nose", 8, 48}, {"Tail", 6, 60}};
      for (const SPoint& p : points) {
        int16_t flag = v.I16(p.flag);
        std::string name = p.name;
        fields.push_back({name + "_Vaild", double(flag)});
        const char* axes[] = {"_X", "_Y", "_Z"};
        for (size_t a = 0; a < 3; ++a) {
          fields.push_back({name + axes[a], flag != 0 ? v.F32(p.x + 4 * a) / 10.0 : 0.0});
        }
      }
      return OneLine(r, 72, 250, kCmdId, fields);
    }
    case 563: {
      double relative = v.U32(20) + v.U32(16) / 1000000.0;
      return OneLine(r, 24, 251, kCmdId, {{"FrameNumber", double(v.U32(12))}, {"RelativeTime", relative}});
    }
    default:
      return kRenderNothing;
  }
}

}  // namespace

int RenderMessageArray(const CCommandTables& tables, const void* record, uint32_t timeStamp, double* values,
                       int valueCount, SFieldNameArray* names, int nameCount) {
  if (valueCount <= 0 || !values || nameCount <= 0 || !names || !names->items || names->itemLen < 1) {
    return kRenderUnusableBuffer;
  }
  if (!record) return kRenderNullRecord;
  for (int i = 0; i < valueCount; ++i) values[i] = 0.0;

  CRecordView view(record);
  char kind = view.Kind();
  if ((kind != 'M' && kind != 'S') || !view.Require(6)) return kRenderNothing;
  CArrayLines out(values, valueCount, *names, nameCount, timeStamp, view.Source());
  SRender render{tables, view, out};
  int result = kind == 'M' ? Command(render) : Status(render);
  if (view.Short()) return kRenderNothing;
  if (out.Full()) return kRenderArrayTooSmall;
  return result;
}

}  // namespace velloc
