// Text lines of command and status records: "ID=<table id> items SourceID=n".

#include <string>
#include <vector>

#include "velloc/CodeNames.h"
#include "velloc/CommandTables.h"
#include "velloc/MessageRendering.h"
#include "velloc/NumberFormat.h"
#include "velloc/RecordView.h"
#include "velloc/StreamCodes.h"
#include "velloc/StreamFormat.h"

namespace velloc {
namespace {

constexpr size_t kGenMessageBytes = 14;

// Builds the lines of one record.
class CTextLines {
 public:
  CTextLines(const CCommandTables& tables, CRecordView& view, uint32_t timeStamp)
      : m_tables(tables), m_view(view), m_prefix(timeStamp ? FormatTimeStampPrefix(timeStamp) : std::string()) {}

  bool On(int id) const { return RowIsOn(m_tables, id); }
  // Catch-all lines need row 0 and every override lookup nonzero (absent counts as allowed).
  bool CatchAllOn(std::initializer_list<int> overrideLookups) const {
    if (!On(0)) return false;
    for (int lookup : overrideLookups) {
      if (lookup == 0) return false;
    }
    return true;
  }
  int CommandOverride(int type) const { return m_tables.LookupStatus(CCommandTables::kCommandTypeOverrides, type); }
  int StatusOverride(int type) const { return m_tables.LookupStatus(CCommandTables::kStatusTypeOverrides, type); }
  int CodeOverride(int code) const { return m_tables.LookupStatus(CCommandTables::kMessageCodeOverrides, code); }

  // Starts a line with the call's prefix, or with a prefix of its own.
  CTextLines& Begin(int id) { return BeginWith(m_prefix + "ID=", id); }
  CTextLines& BeginWith(const std::string& head, int id) {
    m_text += head;
    m_text += std::to_string(id);
    m_any = true;
    return *this;
  }
  CTextLines& Int(const char* label, int64_t value) { return Raw(label, std::to_string(value)); }
  CTextLines& Float(const char* label, double value) { return Raw(label, FormatGeneral(value)); }
  CTextLines& Raw(const char* label, const std::string& value) {
    m_text += label;
    m_text += value;
    return *this;
  }
  void End() {
    m_text += " SourceID=";
    m_text += std::to_string(m_view.Source());
    m_text += '\n';
  }
  void EndWithoutSource() { m_text += '\n'; }

  bool Any() const { return m_any; }
  std::string& Text() { return m_text; }

 private:
  const CCommandTables& m_tables;
  CRecordView& m_view;
  std::string m_prefix;
  std::string m_text;
  bool m_any = false;
};

// Enabled bit of bank k in the WParam of a reference change.
int ReferenceBankBit(int wParam, int bank) {
  int bit = bank == 0 ? 1 : bank == 3 ? 2 : 0;
  return (wParam >> bit) & 1;
}

// Returns kRenderNothing, or kRenderDone when the empty text is the answer.
int CommandGenMessage(CRecordView& v, CTextLines& out) {
  if (!v.Require(kGenMessageBytes)) return kRenderNothing;
  int16_t code = v.I16(6);
  int32_t lParam = v.I32(8);
  int16_t wParam = v.I16(12);
  switch (code) {
    case eTMDeactivate: {
      if (!v.Require(22)) return kRenderNothing;
      bool groundOn = out.On(205), templatesOn = out.On(102);
      if (!groundOn && !templatesOn) return kRenderNothing;
      uint16_t templates = v.U16(14), ground = v.U16(18), channel = v.U16(20);
      if (groundOn && (ground & 0x10)) out.Begin(205).Int(" Ch=", channel).Int(" GND=", ground & 1).End();
      if (templatesOn && (templates & 0x10)) {
        for (int t = 1; t <= 4; ++t) {
          out.Begin(102).Int(" Ch=", channel).Int(" T=", t).Int(" Active=", (templates >> (t - 1)) & 1).End();
        }
      }
      return kRenderDone;
    }
    case eTextMessage:
      if (out.On(150)) {
        out.BeginWith(FormatTimeStampPrefix(static_cast<uint32_t>(lParam)) + "ID=", 150)
            .Raw(" Text=", v.Text(kGenMessageBytes))
            .End();
      }
      return kRenderNothing;
    case eChannelState:
      if (out.On(1)) out.Begin(1).Int(" Ch=", lParam).Int(" Acquisition=", wParam != 0 ? 1 : 0).End();
      return kRenderNothing;
    case eChannelDownSample:
      if (out.On(2)) out.Begin(2).Int(" Ch=", lParam).Int(" DownSample=", wParam).End();
      return kRenderNothing;
    case eReferenceChanged:
      if (out.On(5)) {
        uint32_t bits = static_cast<uint32_t>(lParam);
        int index = static_cast<int>(bits >> 16), reference = static_cast<int>(bits & 0xFFFF);
        for (int k = 0; k < 4; ++k) {
          out.Begin(5).Int(" Ch=", index + 10000 + 128 * k);
          if (reference == 0) {
            out.Int(" Ref=", 0);
          } else {
            out.Int(" Ref=", reference + 9999 + 128 * k).Int(" Active=", ReferenceBankBit(wParam, k));
          }
          out.End();
        }
      }
      return kRenderNothing;
    case eTMDeactivateEx:
      if (!v.Require(26)) return kRenderNothing;
      if (out.On(102)) {
        for (int t = 1; t <= 4; ++t) {
          out.Begin(102).Int(" Ch=", v.U16(14)).Int(" T=", t).Int(" Active=", v.U16(16 + 2 * t)).End();
        }
      }
      return kRenderNothing;
    default:
      if (out.CatchAllOn({out.CommandOverride(E_Command_Generic_Message), out.CodeOverride(code)})) {
        out.Begin(0)
            .Raw(" CmdID=", CommandTypeToText(E_Command_Generic_Message))
            .Raw(" MsgCode=", GenMessageCodeToText(code))
            .Int(" LParam=", lParam)
            .Int(" WParam=", wParam)
            .End();
      }
      return kRenderNothing;
  }
}

void ModuleParams(CRecordView& v, CTextLines& out) {
  if (!v.Require(8)) return;
  uint16_t kind = v.U16(6);
  if (kind == 1) {
    if (!v.Require(44) || v.I16(42) != 0 || !out.On(8)) return;
    out.Begin(8)
        .Int(" ChStim=", v.I16(10))
        .Int(" ChReturn=", v.I16(12))
        .Int(" InitialDelay=", v.I16(38))
        .Int(" Phase1Amp=", v.I16(16))
        .Int(" Phase1Width=", v.I16(20))
        .Int(" InterPulseDelay=", v.I16(40))
        .Int(" Phase2Amp=", v.I16(18))
        .Int(" Phase2Width=", v.I16(22))
        .Int(" Duration=", v.U32(24))
        .Int(" Frequency=", v.I16(28))
        .End();
  } else if (kind == 2) {
    if (!v.Require(122) || !out.On(4)) return;
    int index = v.I16(20);
    auto orHw = [](bool present, int value) { return present ? std::to_string(value) : std::string("HW"); };
    uint16_t lowPass0 = v.U16(12), highPass0 = v.U16(14), highPass2 = v.U16(16), lowPass23 = v.U16(18);
    bool lowPass0Present = v.U16(24) != 0, lowPass3Present = v.U16(120) != 0;
    out.Begin(4).Int(" Ch=", index + 10000).Raw(" LP=", orHw(lowPass0Present, lowPass0))
        .Raw(" HP=", orHw(highPass0 != 0, highPass0)).End();
    out.Begin(4).Int(" Ch=", index + 10256).Int(" LP=", lowPass23)
        .Raw(" HP=", orHw(highPass2 != 0, highPass2)).End();
    out.Begin(4).Int(" Ch=", index + 10384).Raw(" LP=", orHw(lowPass3Present, lowPass23)).Raw(" HP=", "HW").End();
  } else if (kind == 5) {
    if (!v.Require(42)) return;
    int16_t channelId = v.I16(20);
    const int rows[] = {200, 205, 202, 201, 203};
    bool anyOn = false;
    for (int row : rows) anyOn = anyOn || out.On(row);
    if (channelId < 0 || !anyOn) return;
    int index = ChannelIdToIndex(channelId);
    for (int k = 0; k < 4; ++k) {
      int c = index + 10000 + 128 * k;
      if (out.On(200)) out.Begin(200).Int(" Ch=", c).Raw(" ContactType=", ContactTypeName(v.I16(30))).End();
      if (out.On(205)) out.Begin(205).Int(" Ch=", c).Int(" GND=", v.U16(38) != 0 ? 1 : 0).End();
      if (out.On(202)) out.Begin(202).Int(" Ch=", c).Float(" PreAmp=", v.U16(40) != 0 ? v.I16(24) : 0).End();
      if (out.On(201)) out.Begin(201).Int(" Ch=", c).Float(" Gain=", v.I16(26)).End();
      if (out.On(203)) out.Begin(203).Int(" Ch=", c).Int(" Amp=", v.I16(18)).Int(" Freq=", v.I16(22)).End();
    }
  } else if (out.On(0)) {
    out.Begin(0).Int(" CmdID=", E_Command_Module_Params).Int(" ModuleType=", kind).End();
  }
}

void NavSetting(CRecordView& v, CTextLines& out) {
  bool longForm = v.SizeBytes() >= 52;
  if (!v.Require(longForm ? 52 : 36) || !out.On(409)) return;
  out.Begin(409);
  if (longForm) {
    out.Int(" CountSitesNormalization=", v.I16(16))
        .Int(" NormStepSize_uM=", v.I16(18))
        .Int(" MaxStepSize_uM=", v.I16(22))
        .Int(" MinStepSize_uM=", v.I16(24))
        .Int(" WaitTimeBeforeCollecting_mSec=", v.I32(40))
        .Int(" TimeCollectingData_mSec=", v.I32(44))
        .Int(" MinRMSGoodNor_uV=", v.I16(26))
        .Int(" MaxRMSGoodNor_uV=", v.I16(28))
        .Int(" RejectionRMSValue_uV=", v.I16(30))
        .Float(" Step1FactorNRMS=", v.I16(32) / 100.0)
        .Float(" Step2FactorNRMS=", v.I16(34) / 100.0)
        .Float(" Step3FactorNRMS=", v.I16(36) / 100.0)
        .Int(" Notch=", v.I16(38))
        .Int(" Enabled=", v.I16(6))
        .Int(" OperationMode=", v.I16(8))
        .Int(" TargetPlan=", v.I16(10))
        .Int(" StimLocationMethod=", v.I16(12))
        .Int(" StartingStepSize_uM=", v.I16(20))
        .Float(" SnrRatioThreshold=", v.F32(48))
        .Int(" SNRDetectionEnable=", v.I16(14));
  } else {
    out.Int(" CountSitesNormalization=", v.I16(6))
        .Int(" NormStepSize_uM=", v.I16(8))
        .Int(" MaxStepSize_uM=", v.I16(10))
        .Int(" MinStepSize_uM=", v.I16(12))
        .Int(" WaitTimeBeforeCollecting_mSec=", v.I16(14))
        .Int(" TimeCollectingData_mSec=", v.I16(16))
        .Int(" MinRMSGoodNor_uV=", v.I16(18))
        .Int(" MaxRMSGoodNor_uV=", v.I16(20))
        .Int(" RejectionRMSValue_uV=", v.I16(22))
        .Float(" Step1FactorNRMS=", v.I16(24) / 100.0)
        .Float(" Step2FactorNRMS=", v.I16(26) / 100.0)
        .Float(" Step3FactorNRMS=", v.I16(28) / 100.0)
        .Int(" Notch=", v.I16(30))
        .Int(" Enabled=", v.I16(32))
        .Int(" OperationMode=", v.I16(34));
  }
  out.End();
}

int Command(CRecordView& v, CTextLines& out) {
  int16_t type = v.I16(4);
  switch (type) {
    case E_Command_Generic_Message:
      return CommandGenMessage(v, out);
    case E_Command_Module_Params:
      ModuleParams(v, out);
      break;
    case E_Command_Motor_Up:
    case E_Command_Motor_Down:
    case E_Command_Motor_SetPos: {
      int id = type == E_Command_Motor_Up ? 300 : type == E_Command_Motor_Down ? 301 : 304;
      if (v.Require(12) && out.On(id)) out.Begin(id).Int(" Motor=", v.I16(6)).Int(" Pos=", v.I32(8)).End();
      break;
    }
    case E_Command_Motor_Stop:
    case E_Command_Motor_Reset: {
      int id = type == E_Command_Motor_Stop ? 302 : 303;
      if (v.Require(8) && out.On(id)) out.Begin(id).Int(" Motor=", v.I16(6)).End();
      break;
    }
    case E_Command_Motor_SetSpeed:
      if (v.Require(12) && out.On(305)) out.Begin(305).Int(" Motor=", v.I16(6)).Int(" Speed=", v.I32(8)).End();
      break;
    case E_Command_Motor_Config:
      if (v.Require(32) && out.On(306)) {
        out.Begin(306)
            .Int(" Motor=", v.U16(6))
            .Int(" Pos=", v.I32(8))
            .Int(" ZeroPos=", v.I32(12))
            .Int(" TargetPos=", v.I32(16))
            .Int(" StartingPos=", v.I32(20))
            .Int(" Speed=", v.I32(24))
            .Int(" Range=", v.I32(28))
            .End();
      }
      break;
    case E_Command_Telvex_ChannelChange:
      if (v.Require(11) && out.On(3)) {
        out.Begin(3)
            .Int(" Ch=", v.I16(6))
            .Int(" Level=(", v.I16(8))
            .Raw(",", LevelDirectionName(v.I8(10)))
            .Raw(")", "")
            .End();
      }
      break;
    case E_Command_Telvex_TemplMatchTemplChange:
      if (v.Require(12) && out.On(100)) {
        out.Begin(100).Int(" Ch=", v.I16(6)).Int(" T=", v.I16(8) + 1).Raw(" Points=", "");
        int count = v.I16(10);
        std::string points;
        // Only the points that lie inside the record are read.
        for (int i = 0; i < count && v.Has(12 + 4 * static_cast<size_t>(i), 4); ++i) {
          if (i) points += ',';
          points += "(" + std::to_string(v.I16(14 + 4 * i)) + "," + std::to_string(v.I16(12 + 4 * i)) + ")";
        }
        out.Raw("", points.empty() ? std::string("None") : points).End();
      }
      break;
    case E_Command_Telvex_TemplMatchThreshold:
      if (v.Require(14) && out.On(101)) {
        out.Begin(101)
            .Int(" Ch=", v.I16(6))
            .Int(" T=", v.I16(8) + 1)
            .Int(" Threshold=", v.U16(10))
            .Int(" Noise=", v.U16(12))
            .End();
      }
      break;
    case E_Command_Telvex_TemplMatchSpikesSelector:
      if (v.Require(20) && out.On(103)) {
        int16_t enabled = v.I16(8);
        out.Begin(103).Int(" Ch=", v.I16(6)).Int(" T=", v.I16(10) + 1).Int(" Disc=", v.I16(18) + 1);
        if (enabled == 0) {
          out.Int(" Active=", 0);
        } else {
          out.Int(" Active=", enabled).Int(" Sample=", v.I16(12)).Int(" Range=(", v.I16(14)).Int(",", v.I16(16));
          out.Raw(")", "");
        }
        out.End();
      }
      break;
    case E_Command_QBPlus_Imp_Values:
      if (v.Require(74) && out.On(204)) {
        uint16_t mask = v.U16(6);
        int index = ChannelIdToIndex(v.U16(72));
        for (int i = 0; i < 16; ++i) {
          uint32_t impedance = v.U32(8 + 4 * static_cast<size_t>(i));
          if (!(mask & (1u << i)) || impedance == 0) continue;
          for (int k = 0; k < 4; ++k) {
            out.Begin(204).Int(" Ch=", index + 10000 + i + 128 * k).Float(" Impedance=", impedance / 1000.0).End();
          }
        }
      }
      break;
    case E_Command_Set_Channel_Save_param:
      if (v.Require(58) && v.U32(54) != 0 && out.On(207)) {
        out.Begin(207).Int(" Ch=", v.I32(6)).Float(" TotalGain=", v.U32(50) / 1000.0).End();
      }
      break;
    case E_Command_SET_CHANNEL_FEATURE: {
      if (!v.Require(12) || !out.On(307)) break;
      int16_t feature = v.I16(8);
      if (feature == 1 && !v.Require(28)) break;
      out.Begin(307).Int(" Channel=", v.I16(6)).Int(" Action=", v.I16(10));
      if (feature == 1) {
        out.Raw(" FeatureType=", "LevelDetection")
            .Int(" Treshhold=", v.I32(12))
            .Int(" Direction=", v.I32(16))
            .Int(" DetectionValue=", v.I32(20))
            .Int(" DelayMicroSec=", v.I32(24));
      } else {
        out.Int(" FeatureType=", feature);
      }
      out.EndWithoutSource();
      break;
    }
    case E_Command_START_DETECTION:
      if (v.Require(14) && out.On(308)) {
        out.Begin(308)
            .Int(" Channel=", v.I16(12))
            .Int(" DurationUsec=", v.I32(8))
            .Int(" DetectionEnabled=", v.I16(6))
            .EndWithoutSource();
      }
      break;
    case E_Command_Nav_Smart_Drive:
      if (v.Require(8) && out.On(400)) out.Begin(400).Int(" State=", v.I16(6)).End();
      break;
    case E_Command_Nav_Collect_Data:
      if (v.Require(16) && out.On(401)) {
        out.Begin(401).Int(" DistanceToTarget=", v.I32(12)).Int(" StartCollectDataTS=", v.U32(8)).End();
      }
      break;
    case E_Command_Nav_Calculate_Data:
      if (v.Require(12) && out.On(402)) out.Begin(402).Int(" DistanceToTarget=", v.I32(8)).End();
      break;
    case E_Command_Nav_Calculation_done:
      if (v.Require(18) && out.On(403)) {
        out.Begin(403)
            .Int(" ChannelID=", v.I16(6))
            .Int(" DistanceToTarget=", v.I32(8))
            .Int(" NormalizationRMS_X10=", v.U16(12))
            .Int(" RMSValueDepth=", v.U16(14))
            .Int(" StateHMM=", v.I16(16))
            .End();
      }
      break;
    case E_Command_Nav_Warning:
      if (v.Require(16) && out.On(404)) {
        out.Begin(404)
            .Int(" Type=", v.I16(6))
            .Float(" DistanceToTarget=", v.F32(8))
            .Int(" ChannelID=", v.I16(12))
            .Int(" WarningID=", v.I16(14))
            .Raw(" Warning=", v.Text(16))
            .End();
      }
      break;
    case E_Command_Nav_Recom_stim:
      if (v.Require(16) && out.On(405)) {
        out.Begin(405)
            .Int(" ChannelID=", v.I16(6))
            .Int(" DistanceToTarget=", v.I32(8))
            .Int(" Score=", v.I16(12))
            .Int(" Source=", v.I16(14))
            .End();
      }
      break;
    case E_Command_Nav_Activate:
      if (v.Require(8) && out.On(406)) out.Begin(406).Int(" Activate=", v.I16(6)).End();
      break;
    case E_Command_Nav_Force_Recom_stim:
    case E_Command_Nav_Clear_Recom_stim: {
      int id = type == E_Command_Nav_Force_Recom_stim ? 407 : 415;
      if (v.Require(8) && out.On(id)) out.Begin(id).Int(" ChannelID=", v.I16(6)).End();
      break;
    }
    case E_Command_Nav_Wait_User_Respond:
      if (v.Require(8) && out.On(408)) out.Begin(408).Int(" Response=", v.I16(6)).End();
      break;
    case E_Command_Nav_Setting:
      NavSetting(v, out);
      break;
    case E_Command_Nav_Res_Regions:
      if (v.Require(20) && out.On(410)) {
        out.Begin(410)
            .Int(" ChannelID=", v.I16(6))
            .Int(" EntranceSTN_um=", v.I16(8))
            .Int(" EntranceDLOR_um=", v.I16(10))
            .Int(" EntranceVMNR_um=", v.I16(12))
            .Int(" ExitSTN_um=", v.I16(14))
            .Int(" TypeResults=", v.I16(16))
            .Int(" Valid=", v.I16(18))
            .End();
      }
      break;
    case E_Command_Nav_Site_State:
      if (v.Require(16) && out.On(411)) {
        out.Begin(411)
            .Int(" ChannelID=", v.I16(6))
            .Int(" Status=", v.I16(8))
            .Int(" DistanceToTarget_um=", v.I32(10))
            .Int(" State=", v.I16(14))
            .End();
      }
      break;
    case E_Command_Nav_Activate_State:
      if (v.Require(24) && out.On(412)) {
        out.Begin(412)
            .Int(" ChannelID=", v.I16(6))
            .Int(" NormalizationMode=", v.I16(8))
            .Int(" TargetType=", v.I16(10))
            .Int(" ValidBGN=", v.I16(12))
            .Int(" ValidImp=", v.I16(14))
            .Int(" ChannelBGN_nV=", v.U16(16))
            .Int(" ChannelImp_Ohm=", v.U16(18))
            .Float(" CannulaDT_mm=", v.F32(20))
            .End();
      }
      break;
    case E_Command_Nav_Calculate_PSD:
      if (v.Require(22) && out.On(413)) {
        int16_t count = v.I16(12);
        out.Begin(413)
            .Int(" ChannelID=", v.I16(6))
            .Int(" DistanceToTarget_um=", v.I32(8))
            .Int(" MinimumFrequency=", v.I16(14))
            .Float(" FrequencyResolution=", v.F32(16))
            .Int(" GroupIdx=", v.I16(20))
            .Int(" PSDValuesCount=", count);
        // Only the values that lie inside the record are read.
        for (int j = 0; j < count && v.Has(22 + 2 * static_cast<size_t>(j), 2); ++j) {
          out.Int(" PSD[", j).Int("]= ", v.I16(22 + 2 * j));
        }
        out.End();
      }
      break;
    case E_Command_Nav_Calculate_RMS:
      if (v.Require(20) && out.On(414)) {
        out.Begin(414)
            .Int(" ChannelID=", v.I16(6))
            .Int(" DistanceToTarget_um=", v.I32(8))
            .Float(" RMS=", v.F32(12))
            .Float(" NormalizedRMS=", v.F32(16))
            .End();
      }
      break;
    case E_Command_VRT_ELECTRODE_DATA:
      if (v.Require(44) && out.On(206)) {
        int32_t index = v.I32(12);
        float relDepth = v.F32(16);
        float absDepth = relDepth + v.F32(20);
        out.Begin(206);
        if (index == -1) {
          out.Raw(" Ch=", "N/A");
        } else {
          out.Int(" Ch=", static_cast<int64_t>(index) + 10000);
        }
        out.Raw(" Electrode=", v.Text(24)).Float(" AbsDepth=", absDepth).Float(" RelDepth=", relDepth).End();
      }
      break;
    case 866:
      if (v.Require(16) && out.On(350)) {
        out.Begin(350).Int(" Ch=", v.I32(8)).Raw(" Offset=", FormatFixed(v.F32(12), 2)).End();
      }
      break;
    case 867: {
      if (!v.Require(16)) break;
      int16_t kind = v.I16(14);
      bool lowPass = kind == 2 || kind == 4, highPass = kind == 1 || kind == 3;
      int id = lowPass ? 6 : 7;
      if ((!lowPass && !highPass) || !out.On(id)) break;
      int32_t value = v.I32(8) / 100;
      out.Begin(id)
          .Int(" Ch=", v.I16(12))
          .Raw(" ", lowPass ? "LP" : "HP")
          .Raw("=", value == 0 ? std::string("HW") : FormatFixed(value, 2))
          .End();
      break;
    }
    default:
      if (out.CatchAllOn({out.CommandOverride(type)})) out.Begin(0).Raw(" CmdID=", CommandTypeToText(type)).End();
      break;
  }
  return kRenderNothing;
}

void Status(CRecordView& v, CTextLines& out) {
  int16_t type = v.I16(4);
  switch (type) {
    case E_Status_Generic_Message: {
      if (!v.Require(kGenMessageBytes)) return;
      int16_t code = v.I16(6);
      int16_t wParam = v.I16(12);
      if (code == eScriptPrintValue) {
        if (out.On(151)) out.Begin(151).Int(" Print=", wParam).End();
      } else if (code == 152) {
        if (out.On(152)) out.Begin(152).Int(" Event=", wParam).End();
      } else if (out.CatchAllOn({out.StatusOverride(E_Status_Generic_Message), out.CodeOverride(code)})) {
        out.Begin(0)
            .Raw(" StatusID=", StatusTypeToText(E_Status_Generic_Message))
            .Raw(" MsgCode=", GenMessageCodeToText(code))
            .Int(" LParam=", v.I32(8))
            .Int(" WParam=", wParam)
            .End();
      }
      return;
    }
    case 561: {
      if (!v.Require(72) || !out.On(250)) return;
      out.BeginWith(FormatTimeStampPrefix(v.U32(12)) + " ID=", 250)
          .Int(" Arena=", v.I32(16))
          .Int(" Subject=", v.I32(20))
          .Int(" Trial=", static_cast<int64_t>(v.I32(24)) + 1)
          .Int(" FN=", v.I32(28))
          .Int(" FM=", v.I32(32));
      struct SPoint {
        size_t flag;
        const char* label;
        size_t x;
      };
      const SPoint points[] = {{10, " Cog=(", 36}, {8, " Nose=(", 48}, {6, " Tail=(", 60}};
      for (const SPoint& p : points) {
        if (v.I16(p.flag) == 0) continue;
        out.Float(p.label, v.F32(p.x) / 10.0)
            .Float(",", v.F32(p.x + 4) / 10.0)
            .Float(",", v.F32(p.x + 8) / 10.0)
            .Raw(")", "");
      }
      out.End();
      return;
    }
    case 563: {
      if (!v.Require(24) || !out.On(251)) return;
      double relative = v.U32(20) + v.U32(16) / 1000000.0;
      out.BeginWith(FormatTimeStampPrefix(v.U32(8)) + " ID=", 251)
          .Int(" FN=", v.U32(12))
          .Raw(" RelativeTime=", FormatFixed(relative, 6) + " ")
          .End();
      return;
    }
    default:
      if (out.CatchAllOn({out.StatusOverride(type)})) out.Begin(0).Raw(" StatusID=", StatusTypeToText(type)).End();
      return;
  }
}

}  // namespace

bool RowIsOn(const CCommandTables& tables, int id) {
  return tables.LookupStatus(CCommandTables::kCommandTable, id) == 1;
}

int RenderMessageText(const CCommandTables& tables, const void* record, uint32_t timeStamp, std::string& text) {
  CRecordView view(record);
  char kind = view.Kind();
  if ((kind != 'M' && kind != 'S') || !view.Require(6)) return kRenderNothing;
  CTextLines out(tables, view, timeStamp);
  int emptyAnswer = kRenderNothing;
  if (kind == 'M') {
    emptyAnswer = Command(view, out);
  } else {
    Status(view, out);
  }
  if (view.Short()) return kRenderNothing;
  if (!out.Any() && emptyAnswer != kRenderDone) return kRenderNothing;
  text = std::move(out.Text());
  return kRenderDone;
}

}  // namespace velloc
