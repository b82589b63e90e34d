/*
 * Describes, as constant tables, where each field of a command ('M') or status ('S') record lies,
 * how it is read, and how it is labelled and named, and picks the table for one record. A layout
 * is keyed by kind, sub-type and variant. ChooseRecordLayout first notes whether any layout has
 * the record's kind and sub-type. It then lets ReadVariant read the field that tells a type's
 * variants apart, and returns the first layout whose three keys all match. Types without such a
 * field keep kAnyVariant, which is why their layouts are written with kAny.
 */
#include "velloc/RecordLayouts.h"

#include "velloc/RecordView.h"
#include "velloc/StreamCodes.h"

namespace velloc {
namespace {

using T = EFieldType;
using V = EFieldValue;
using X = ETextForm;
using S = ERecordShape;

// Two spellings of the id name. Text-message, motor, feature, detection and navigation layouts use
// kCmdID; every other layout uses kCmdId.
constexpr const char* kCmdId = "CmdId";
constexpr const char* kCmdID = "CmdID";
// ReadVariant requires this many bytes of a generic message before it reads the code at 6, which
// is the whole header up to the payload.
constexpr size_t kGenMessageBytes = 14;

// Generic messages: MsgCode at 6, LParam at 8, WParam at 12, payload from 14.
constexpr SFieldLayout kGroundAndTemplates[] = {
    {14, T::kU16, nullptr, nullptr},
    {18, T::kU16, " GND=", "Enabled"},
    {20, T::kU16, " Ch=", "ChannelID"},
};
// The message is read as characters from 14, where the generic payload starts.
constexpr SFieldLayout kTextMessage[] = {{14, T::kChars, " Text=", "Message"}};
// The channel is the LParam at 8 and the state is the WParam at 12. kNonZero applies only to the
// state.
constexpr SFieldLayout kChannelState[] = {
    {8, T::kI32, " Ch=", "ChannelID"},
    {12, T::kI16, " Acquisition=", "State", V::kNonZero},
};
constexpr SFieldLayout kChannelDownSample[] = {
    {8, T::kI32, " Ch=", "ChannelID"},
    {12, T::kI16, " DownSample=", "Factor"},
};
// Same LParam and WParam positions as the channel state, but the channel is read unsigned here.
constexpr SFieldLayout kReference[] = {
    {8, T::kU32, " Ch=", "ChannelID"},
    {12, T::kI16, " Active=", "Enabled"},
};
// Both fields lie in the payload, past the 14-byte generic header.
constexpr SFieldLayout kTemplateStates[] = {
    {14, T::kU16, " Ch=", "ChannelID"},
    {18, T::kU16, " Active=", "State"},
};
// The script-print and event statuses both read the WParam at 12 and differ only in prefix.
constexpr SFieldLayout kStatusValue[] = {{12, T::kI16, " Print=", "Value"}};
constexpr SFieldLayout kStatusEvent[] = {{12, T::kI16, " Event=", "Value"}};

// Module parameters: module type at 6.
constexpr SFieldLayout kStimulation[] = {
    {10, T::kI16, " ChStim=", "ChStim"},
    {12, T::kI16, " ChReturn=", "ChReturn"},
    {38, T::kI16, " InitialDelay=", "InitialDelay"},
    {16, T::kI16, " Phase1Amp=", "Phase1Amp"},
    {20, T::kI16, " Phase1Width=", "Phase1Width"},
    {40, T::kI16, " InterPulseDelay=", "InterPulseDelay"},
    {18, T::kI16, " Phase2Amp=", "Phase2Amp"},
    {22, T::kI16, " Phase2Width=", "Phase2Width"},
    {24, T::kU32, " Duration=", "Duration"},
    {28, T::kI16, " Frequency=", "Frequency"},
};
// Offsets 12-18 carry the labels LP, HP, HP, LP in that order. Of the two unlabelled, unnamed u16
// fields, the one at 120 ends at byte 122, the sixth value of the layout that uses this table.
constexpr SFieldLayout kFilterBanks[] = {
    {12, T::kU16, " LP=", "LowPass"}, {14, T::kU16, " HP=", "HighPass"},  {16, T::kU16, " HP=", "HighPass"},
    {18, T::kU16, " LP=", "LowPass"}, {20, T::kI16, " Ch=", "ChannelID"}, {24, T::kU16, nullptr, nullptr},
    {120, T::kU16, nullptr, nullptr},
};
// Entries are out of offset order (30 comes before 24), so the order handed on is the list's, not
// the record's. The fields at 24 and 26 share the name Gain and differ only in prefix.
constexpr SFieldLayout kElectrodeBanks[] = {
    {20, T::kI16, " Ch=", "ChannelID"},
    {30, T::kI16, " ContactType=", "ContactType", V::kRaw, X::kContactTypeName},
    {38, T::kU16, " GND=", "Enabled", V::kNonZero},
    {24, T::kI16, " PreAmp=", "Gain", V::kRaw, X::kGeneral},
    {40, T::kU16, nullptr, nullptr},
    {26, T::kI16, " Gain=", "Gain", V::kRaw, X::kGeneral},
    {18, T::kI16, " Amp=", "Amp"},
    {22, T::kI16, " Freq=", "Freq"},
};

// Shared by the up, down and set-position layouts (ids 300, 301 and 304). The position i32 at 8
// ends at byte 12, which is the sixth value of each of them.
constexpr SFieldLayout kMotorMove[] = {{6, T::kI16, " Motor=", "Motor"}, {8, T::kI32, " Pos=", "Pos"}};
// Stop and reset read only the motor number.
constexpr SFieldLayout kMotor[] = {{6, T::kI16, " Motor=", "Motor"}};
constexpr SFieldLayout kMotorSpeed[] = {{6, T::kI16, " Motor=", "Motor"}, {8, T::kI32, " Speed=", "Speed"}};
// Unlike the other motor tables, this one reads the motor unsigned. The i32 at 28 ends at 32, the
// layout's sixth value.
constexpr SFieldLayout kMotorConfig[] = {
    {6, T::kU16, " Motor=", "Motor"},
    {8, T::kI32, " Pos=", "Pos"},
    {12, T::kI32, " ZeroPos=", "ZeroPos"},
    {16, T::kI32, " TargetPos=", "TargetPos"},
    {20, T::kI32, " StartingPos=", "StartingPos"},
    {24, T::kI32, " Speed=", "Speed"},
    {28, T::kI32, " Range=", "Range"},
};
// The Level prefix opens a parenthesis that the direction's trailing ")" closes. The direction is
// one signed byte at 10, ending at 11, the sixth value of its layout.
constexpr SFieldLayout kLevelLine[] = {
    {6, T::kI16, " Ch=", "ChannelID"},
    {8, T::kI16, " Level=(", "LevelLineValue"},
    {10, T::kI8, ",", "LevelLineDirection", V::kRaw, X::kDirectionName, 0, ")"},
};
// The template number uses kPlusOne, so a stored 0 yields 1. The amplitude and position entries
// have names ending in an underscore and no prefix, and the layout's shape is kTemplatePoints
// rather than kOneLine.
constexpr SFieldLayout kTemplatePoints[] = {
    {6, T::kI16, " Ch=", "ChannelID"},
    {8, T::kI16, " T=", "TemplateNumber", V::kPlusOne},
    {10, T::kI16, " Points=", "TemplatePointsCount"},
    {12, T::kI16, nullptr, "TemplatePointAmplitude_"},
    {14, T::kI16, nullptr, "TemplatePointPosition_"},
};
// Threshold and noise level are unsigned 16-bit. The template number is raised by one, as in the
// points table.
constexpr SFieldLayout kTemplateThreshold[] = {
    {6, T::kI16, " Ch=", "ChannelID"},
    {8, T::kI16, " T=", "TemplateNumber", V::kPlusOne},
    {10, T::kU16, " Threshold=", "ThresholdValue"},
    {12, T::kU16, " Noise=", "NoiseLevelValue"},
};
// Entries are out of offset order (10 and 18 come before 8). The Range prefix opens a parenthesis
// that the TopADValue suffix closes, as in the level line.
constexpr SFieldLayout kSpikesSelector[] = {
    {6, T::kI16, " Ch=", "ChannelID"},
    {10, T::kI16, " T=", "TemplateBarNumber", V::kPlusOne},
    {18, T::kI16, " Disc=", "IncludeNumber", V::kPlusOne},
    {8, T::kI16, " Active=", "Enabled"},
    {12, T::kI16, " Sample=", "SampleIdx"},
    {14, T::kI16, " Range=(", "BottomADValue"},
    {16, T::kI16, ",", "TopADValue", V::kRaw, X::kAuto, 0, ")"},
};
// The impedance uses kPer1000. The channel u16 at 72 ends at 74, the sixth value of the impedance
// layout.
constexpr SFieldLayout kImpedances[] = {
    {6, T::kU16, nullptr, nullptr},
    {8, T::kU32, " Impedance=", "Impedance", V::kPer1000},
    {72, T::kU16, " Ch=", "ChannelID"},
};
// The gate given to this layout is a u32 at 54. It ends at 58, the layout's sixth value, which
// lies past both fields.
constexpr SFieldLayout kChannelSaveParam[] = {
    {6, T::kI32, " Ch=", "ChannelID"},
    {50, T::kU32, " TotalGain=", "Gain", V::kPer1000},
};
// Seven entries, paired with kLevelFeatureText through WithoutSource. Only the feature type uses
// the kLevelDetection text form.
constexpr SFieldLayout kLevelFeature[] = {
    {6, T::kI16, " Channel=", "ChannelID"},
    {8, T::kI16, " FeatureType=", "FeatureType", V::kRaw, X::kLevelDetection},
    {10, T::kI16, " Action=", "Action"},
    {12, T::kI32, " Treshhold=", "TreshHold"},
    {16, T::kI32, " Direction=", "Direction"},
    {20, T::kI32, " DetectionValue=", "Value"},
    {24, T::kI32, " DelayMicroSec=", "DelayMicroSec"},
};
// One index per entry of kLevelFeature, passed as textOrder. It is the identity order except that
// 1 and 2 are exchanged.
constexpr uint8_t kLevelFeatureText[] = {0, 2, 1, 3, 4, 5, 6};
constexpr SFieldLayout kOtherFeature[] = {
    {6, T::kI16, " Channel=", "ChannelID"},
    {8, T::kI16, " FeatureType=", "FeatureType"},
    {10, T::kI16, " Action=", "Action"},
};
// The same exchange of indices 1 and 2, for the three entries of kOtherFeature.
constexpr uint8_t kOtherFeatureText[] = {0, 2, 1};
// The channel at 12 is the offset ReadChannelNumber uses for start detection; the other two fields
// come before it.
constexpr SFieldLayout kStartDetection[] = {
    {6, T::kI16, " DetectionEnabled=", "StartDetection"},
    {8, T::kI32, " DurationUsec=", "DurationMicro"},
    {12, T::kI16, " Channel=", "ChannelID"},
};
// The three entries' indices in reverse order, passed as textOrder.
constexpr uint8_t kStartDetectionText[] = {2, 1, 0};

// Navigation.
constexpr SFieldLayout kSmartDrive[] = {{6, T::kI16, " State=", "State"}};
// The i32 at 12 is listed before the u32 at 8.
constexpr SFieldLayout kCollectData[] = {
    {12, T::kI32, " DistanceToTarget=", "DistanceToTarget"},
    {8, T::kU32, " StartCollectDataTS=", "StartCollectDataTS"},
};
constexpr SFieldLayout kCalculateData[] = {{8, T::kI32, " DistanceToTarget=", "DistanceToTarget"}};
constexpr SFieldLayout kCalculationDone[] = {
    {6, T::kI16, " ChannelID=", "ChannelID"},
    {8, T::kI32, " DistanceToTarget=", "DistanceToTarget"},
    {12, T::kU16, " NormalizationRMS_X10=", "NormalizationRMS_X10"},
    {14, T::kU16, " RMSValueDepth=", "RMSValueDepth"},
    {16, T::kI16, " StateHMM=", "StateHMM"},
};
// The warning text is the only entry that sets an eighth value, 250. The distance here is a 32-bit
// float, whereas the other nav tables read DistanceToTarget as an i32.
constexpr SFieldLayout kWarning[] = {
    {6, T::kI16, " Type=", "Type"},
    {8, T::kF32, " DistanceToTarget=", "DistanceToTarget"},
    {12, T::kI16, " ChannelID=", "ChannelID"},
    {14, T::kI16, " WarningID=", "WarningID"},
    {16, T::kChars, " Warning=", "Warning", V::kRaw, X::kAuto, 250},
};
// Source has a prefix but no name.
constexpr SFieldLayout kRecommendedStim[] = {
    {6, T::kI16, " ChannelID=", "ChannelID"},
    {8, T::kI32, " DistanceToTarget=", "DistanceToTarget"},
    {12, T::kI16, " Score=", "Score"},
    {14, T::kI16, " Source=", nullptr},
};
constexpr SFieldLayout kActivate[] = {{6, T::kI16, " Activate=", "Activate"}};
constexpr SFieldLayout kNavChannel[] = {{6, T::kI16, " ChannelID=", "ChannelID"}};
constexpr SFieldLayout kUserResponse[] = {{6, T::kI16, " Response=", "Response"}};
// Twenty entries, out of offset order. The F32 at 48 ends at 52, the size ReadVariant requires
// before it picks this long variant.
constexpr SFieldLayout kSettingLong[] = {
    {16, T::kI16, " CountSitesNormalization=", "CountSitesNormalization"},
    {18, T::kI16, " NormStepSize_uM=", "NormStepSize_uM"},
    {22, T::kI16, " MaxStepSize_uM=", "MaxStepSize_uM"},
    {24, T::kI16, " MinStepSize_uM=", "MinStepSize_uM"},
    {40, T::kI32, " WaitTimeBeforeCollecting_mSec=", "WaitTimeBeforeCollecting_mSec"},
    {44, T::kI32, " TimeCollectingData_mSec=", "TimeCollectingData_mSec"},
    {26, T::kI16, " MinRMSGoodNor_uV=", "MinRMSGoodNor_uV"},
    {28, T::kI16, " MaxRMSGoodNor_uV=", "MaxRMSGoodNor_uV"},
    {30, T::kI16, " RejectionRMSValue_uV=", "RejectionRMSValue_uV"},
    {32, T::kI16, " Step1FactorNRMS=", "Step1FactorNRMS", V::kPer100},
    {34, T::kI16, " Step2FactorNRMS=", "Step2FactorNRMS", V::kPer100},
    {36, T::kI16, " Step3FactorNRMS=", "Step3FactorNRMS", V::kPer100},
    {38, T::kI16, " Notch=", "nNotchFilter"},
    {6, T::kI16, " Enabled=", "Enabled"},
    {8, T::kI16, " OperationMode=", "OperationMode"},
    {10, T::kI16, " TargetPlan=", "TargetPlan"},
    {12, T::kI16, " StimLocationMethod=", "StimLocationMethod"},
    {20, T::kI16, " StartingStepSize_uM=", "StartingStepSize_uM"},
    {48, T::kF32, " SnrRatioThreshold=", "SnrRatioThreshold"},
    {14, T::kI16, " SNRDetectionEnable=", "SNRDetectionEnable"},
};
// Fifteen i16 fields in offset order from 6 to 34, ending at 36, the sixth value of the short
// layout.
constexpr SFieldLayout kSettingShort[] = {
    {6, T::kI16, " CountSitesNormalization=", "CountSitesNormalization"},
    {8, T::kI16, " NormStepSize_uM=", "NormStepSize_uM"},
    {10, T::kI16, " MaxStepSize_uM=", "MaxStepSize_uM"},
    {12, T::kI16, " MinStepSize_uM=", "MinStepSize_uM"},
    {14, T::kI16, " WaitTimeBeforeCollecting_mSec=", "WaitTimeBeforeCollecting_mSec"},
    {16, T::kI16, " TimeCollectingData_mSec=", "TimeCollectingData_mSec"},
    {18, T::kI16, " MinRMSGoodNor_uV=", "MinRMSGoodNor_uV"},
    {20, T::kI16, " MaxRMSGoodNor_uV=", "MaxRMSGoodNor_uV"},
    {22, T::kI16, " RejectionRMSValue_uV=", "RejectionRMSValue_uV"},
    {24, T::kI16, " Step1FactorNRMS=", "Step1FactorNRMS", V::kPer100},
    {26, T::kI16, " Step2FactorNRMS=", "Step2FactorNRMS", V::kPer100},
    {28, T::kI16, " Step3FactorNRMS=", "Step3FactorNRMS", V::kPer100},
    {30, T::kI16, " Notch=", "nNotchFilter"},
    {32, T::kI16, " Enabled=", "Enabled"},
    {34, T::kI16, " OperationMode=", "OperationMode"},
};
constexpr SFieldLayout kRegions[] = {
    {6, T::kI16, " ChannelID=", "ChannelID"},
    {8, T::kI16, " EntranceSTN_um=", "EntranceSTN_um"},
    {10, T::kI16, " EntranceDLOR_um=", "EntranceDLOR_um"},
    {12, T::kI16, " EntranceVMNR_um=", "EntranceVMNR_um"},
    {14, T::kI16, " ExitSTN_um=", "ExitSTN_um"},
    {16, T::kI16, " TypeResults=", "TypeResults"},
    {18, T::kI16, " Valid=", "Valid"},
};
constexpr SFieldLayout kSiteState[] = {
    {6, T::kI16, " ChannelID=", "ChannelID"},
    {8, T::kI16, " Status=", "Status"},
    {10, T::kI32, " DistanceToTarget_um=", "DistanceToTarget_um"},
    {14, T::kI16, " State=", "State"},
};
constexpr SFieldLayout kActivateState[] = {
    {6, T::kI16, " ChannelID=", "ChannelID"},
    {8, T::kI16, " NormalizationMode=", "NormalizationMode"},
    {10, T::kI16, " TargetType=", "TargetType"},
    {12, T::kI16, " ValidBGN=", "ValidBGN"},
    {14, T::kI16, " ValidImp=", "ValidImp"},
    {16, T::kU16, " ChannelBGN_nV=", "ChannelBGN_nV"},
    {18, T::kU16, " ChannelImp_Ohm=", "ChannelImp_Ohm"},
    {20, T::kF32, " CannulaDT_mm=", "CannulaDT_mm"},
};
// The count at 12 is listed after the fields at 14-20. The values start at 22 with the "PSD["
// prefix, and the layout's shape is kPsdValues.
constexpr SFieldLayout kPsd[] = {
    {6, T::kI16, " ChannelID=", "ChannelID"},
    {8, T::kI32, " DistanceToTarget_um=", "DistanceToTarget_um"},
    {14, T::kI16, " MinimumFrequency=", "MinimumFrequency"},
    {16, T::kF32, " FrequencyResolution=", "FrequencyResolution"},
    {20, T::kI16, " GroupIdx=", "GroupIdx"},
    {12, T::kI16, " PSDValuesCount=", "PSDValuesCount"},
    {22, T::kI16, " PSD[", "PSD"},
};
constexpr SFieldLayout kRms[] = {
    {6, T::kI16, " ChannelID=", "ChannelID"},
    {8, T::kI32, " DistanceToTarget_um=", "DistanceToTarget_um"},
    {12, T::kF32, " RMS=", "RMS"},
    {16, T::kF32, " NormalizedRMS=", "NormalizedRMS"},
};
// AbsDepth and RelDepth both read the F32 at 16 and differ only in value form. BoardIdx and
// ElectIdx have names but no prefix, while the electrode characters have a prefix but no name.
constexpr SFieldLayout kElectrodeData[] = {
    {12, T::kI32, " Ch=", "ChannelID", V::kChannelIndexOrNone},
    {8, T::kI16, nullptr, "BoardIdx"},
    {10, T::kI16, nullptr, "ElectIdx"},
    {24, T::kChars, " Electrode=", nullptr},
    {16, T::kF32, " AbsDepth=", "AbsDepth", V::kPlusNextFloat},
    {16, T::kF32, " RelDepth=", "RelDepth"},
};
constexpr SFieldLayout kSensorOffset[] = {
    {8, T::kI32, " Ch=", "ChannelID"},
    {12, T::kF32, " Offset=", "Offset", V::kRaw, X::kFixed2},
};
// The low-pass and high-pass tables differ only in label and name. ReadVariant's filter field at
// 14 decides which of their two layouts is used.
constexpr SFieldLayout kLowPass[] = {
    {12, T::kI16, " Ch=", "ChannelID"},
    {8, T::kI32, " LP=", "LP", V::kWholePer100, X::kFixed2OrHW},
};
constexpr SFieldLayout kHighPass[] = {
    {12, T::kI16, " Ch=", "ChannelID"},
    {8, T::kI32, " HP=", "HP", V::kWholePer100, X::kFixed2OrHW},
};

// Statuses 561 and 563.
constexpr SFieldLayout kTrackedPoints[] = {
    {16, T::kI32, " Arena=", "Arena"},
    {20, T::kI32, " Subject=", "Subject"},
    {24, T::kI32, " Trial=", "Trial", V::kPlusOne},
    {28, T::kI32, " FN=", "Frame"},
    {32, T::kI32, " FM=", "MissingFrame"},
    {10, T::kI16, nullptr, "Cog_Vaild"},
    {36, T::kF32, " Cog=(", "Cog", V::kPer10},
    {8, T::kI16, nullptr, "Nose_Vaild"},
    {48, T::kF32, " Nose=(", "Nose", V::kPer10},
    {6, T::kI16, nullptr, "Tail_Vaild"},
    {60, T::kF32, " Tail=(", "Tail", V::kPer10},
};
// Relative time is turned by kSecondsAndMicros and printed with kFixed6Spaced.
constexpr SFieldLayout kFrameInfo[] = {
    {12, T::kU32, " FN=", "FrameNumber"},
    {16, T::kU32, " RelativeTime=", "RelativeTime", V::kSecondsAndMicros, X::kFixed6Spaced},
};

// Variants of type 650 and 770.
constexpr int16_t kLevelDetection = 1, kOtherFeatureType = 0;
// These variants are derived, not stored. ReadVariant derives them from the feature type at 8 and
// from the record's size.
constexpr int16_t kLongSetting = 1, kShortSetting = 0;

// Returns a changed copy, so an entry can be written in place inside kLayouts' braced list.
constexpr SRecordLayout WithoutSource(SRecordLayout layout, std::span<const uint8_t> textOrder) {
  layout.withSource = false;
  layout.textOrder = textOrder;
  return layout;
}
// Sets the text head and the offset of the record's own stamp: 8 for text messages and frame info,
// 12 for tracked points.
constexpr SRecordLayout WithOwnStamp(SRecordLayout layout, ETextHead head, uint16_t stampOffset) {
  layout.head = head;
  layout.stampOffset = stampOffset;
  return layout;
}
// Adds a gate field: an i16 at 42 with flag true for stimulation parameters, and a u32 at 54 with
// flag false for channel save parameters.
constexpr SRecordLayout WithGate(SRecordLayout layout, SRecordGate gate) {
  layout.gate = gate;
  return layout;
}

constexpr ETextHead kOwn = ETextHead::kOwnStamp;
constexpr ETextHead kOwnSpaced = ETextHead::kOwnStampSpaced;
constexpr int16_t kAny = kAnyVariant;

// The search stops at the first match, so of two entries with equal keys the earlier one wins.
// Every fourth value but 152 is a row id of the default command table, for example 205 and 150.
const SRecordLayout kLayouts[] = {
    {'M', E_Command_Generic_Message, eTMDeactivate, 205, kCmdId, 22, S::kGroundAndTemplates, kGroundAndTemplates},
    WithOwnStamp({'M', E_Command_Generic_Message, eTextMessage, 150, kCmdID, 14, S::kOneLine, kTextMessage}, kOwn, 8),
    {'M', E_Command_Generic_Message, eChannelState, 1, kCmdId, 14, S::kOneLine, kChannelState},
    {'M', E_Command_Generic_Message, eChannelDownSample, 2, kCmdId, 14, S::kOneLine, kChannelDownSample},
    {'M', E_Command_Generic_Message, eReferenceChanged, 5, kCmdId, 14, S::kReference, kReference},
    {'M', E_Command_Generic_Message, eTMDeactivateEx, 102, kCmdId, 26, S::kTemplateStates, kTemplateStates},
    WithGate({'M', E_Command_Module_Params, 1, 8, kCmdId, 44, S::kOneLine, kStimulation}, {42, T::kI16, true}),
    {'M', E_Command_Module_Params, 2, 4, kCmdId, 122, S::kFilterBanks, kFilterBanks},
    {'M', E_Command_Module_Params, 5, 200, kCmdId, 42, S::kElectrodeBanks, kElectrodeBanks},
    {'M', E_Command_Motor_Up, kAny, 300, kCmdID, 12, S::kOneLine, kMotorMove},
    {'M', E_Command_Motor_Down, kAny, 301, kCmdID, 12, S::kOneLine, kMotorMove},
    {'M', E_Command_Motor_SetPos, kAny, 304, kCmdID, 12, S::kOneLine, kMotorMove},
    {'M', E_Command_Motor_Stop, kAny, 302, kCmdID, 8, S::kOneLine, kMotor},
    {'M', E_Command_Motor_Reset, kAny, 303, kCmdID, 8, S::kOneLine, kMotor},
    {'M', E_Command_Motor_SetSpeed, kAny, 305, kCmdID, 12, S::kOneLine, kMotorSpeed},
    {'M', E_Command_Motor_Config, kAny, 306, kCmdID, 32, S::kOneLine, kMotorConfig},
    {'M', E_Command_Telvex_ChannelChange, kAny, 3, kCmdId, 11, S::kOneLine, kLevelLine},
    {'M', E_Command_Telvex_TemplMatchTemplChange, kAny, 100, kCmdId, 12, S::kTemplatePoints, kTemplatePoints},
    {'M', E_Command_Telvex_TemplMatchThreshold, kAny, 101, kCmdId, 14, S::kOneLine, kTemplateThreshold},
    {'M', E_Command_Telvex_TemplMatchSpikesSelector, kAny, 103, kCmdId, 20, S::kSpikesSelector, kSpikesSelector},
    {'M', E_Command_QBPlus_Imp_Values, kAny, 204, kCmdId, 74, S::kImpedances, kImpedances},
    WithGate({'M', E_Command_Set_Channel_Save_param, kAny, 207, kCmdId, 58, S::kOneLine, kChannelSaveParam},
             {54, T::kU32, false}),
    WithoutSource({'M', E_Command_SET_CHANNEL_FEATURE, kLevelDetection, 307, kCmdID, 28, S::kOneLine, kLevelFeature},
                  kLevelFeatureText),
    WithoutSource({'M', E_Command_SET_CHANNEL_FEATURE, kOtherFeatureType, 307, kCmdID, 12, S::kOneLine, kOtherFeature},
                  kOtherFeatureText),
    WithoutSource({'M', E_Command_START_DETECTION, kAny, 308, kCmdID, 14, S::kOneLine, kStartDetection},
                  kStartDetectionText),
    {'M', E_Command_Nav_Smart_Drive, kAny, 400, kCmdID, 8, S::kOneLine, kSmartDrive},
    {'M', E_Command_Nav_Collect_Data, kAny, 401, kCmdID, 16, S::kOneLine, kCollectData},
    {'M', E_Command_Nav_Calculate_Data, kAny, 402, kCmdID, 12, S::kOneLine, kCalculateData},
    {'M', E_Command_Nav_Calculation_done, kAny, 403, kCmdID, 18, S::kOneLine, kCalculationDone},
    {'M', E_Command_Nav_Warning, kAny, 404, kCmdID, 16, S::kOneLine, kWarning},
    {'M', E_Command_Nav_Recom_stim, kAny, 405, kCmdID, 16, S::kOneLine, kRecommendedStim},
    {'M', E_Command_Nav_Activate, kAny, 406, kCmdID, 8, S::kOneLine, kActivate},
    {'M', E_Command_Nav_Force_Recom_stim, kAny, 407, kCmdID, 8, S::kOneLine, kNavChannel},
    {'M', E_Command_Nav_Clear_Recom_stim, kAny, 415, kCmdID, 8, S::kOneLine, kNavChannel},
    {'M', E_Command_Nav_Wait_User_Respond, kAny, 408, kCmdID, 8, S::kOneLine, kUserResponse},
    {'M', E_Command_Nav_Setting, kLongSetting, 409, kCmdID, 52, S::kOneLine, kSettingLong},
    {'M', E_Command_Nav_Setting, kShortSetting, 409, kCmdID, 36, S::kOneLine, kSettingShort},
    {'M', E_Command_Nav_Res_Regions, kAny, 410, kCmdID, 20, S::kOneLine, kRegions},
    {'M', E_Command_Nav_Site_State, kAny, 411, kCmdID, 16, S::kOneLine, kSiteState},
    {'M', E_Command_Nav_Activate_State, kAny, 412, kCmdID, 24, S::kOneLine, kActivateState},
    {'M', E_Command_Nav_Calculate_PSD, kAny, 413, kCmdID, 22, S::kPsdValues, kPsd},
    {'M', E_Command_Nav_Calculate_RMS, kAny, 414, kCmdID, 20, S::kOneLine, kRms},
    {'M', E_Command_VRT_ELECTRODE_DATA, kAny, 206, kCmdId, 44, S::kOneLine, kElectrodeData},
    {'M', 866, kAny, 350, kCmdId, 16, S::kOneLine, kSensorOffset},
    {'M', 867, 6, 6, kCmdId, 16, S::kOneLine, kLowPass},
    {'M', 867, 7, 7, kCmdId, 16, S::kOneLine, kHighPass},
    {'S', E_Status_Generic_Message, eScriptPrintValue, 151, kCmdId, 14, S::kOneLine, kStatusValue},
    {'S', E_Status_Generic_Message, 152, 152, kCmdId, 14, S::kOneLine, kStatusEvent},
    WithOwnStamp({'S', 561, kAny, 250, kCmdId, 72, S::kTrackedPoints, kTrackedPoints}, kOwnSpaced, 12),
    WithOwnStamp({'S', 563, kAny, 251, kCmdId, 24, S::kOneLine, kFrameInfo}, kOwnSpaced, 8),
};

// The field that tells the variants of a type apart; false when the record
// is too short to hold it.
bool ReadVariant(CRecordView& v, char kind, int16_t type, int16_t& variant) {
  // Types without a variant field keep kAnyVariant, so they match only kAny layouts.
  variant = kAnyVariant;
  if ((kind == 'M' && type == E_Command_Generic_Message) || (kind == 'S' && type == E_Status_Generic_Message)) {
    // Below 14 bytes no layout is chosen, though typeKnown is already set.
    if (!v.Require(kGenMessageBytes)) return false;
    variant = v.I16(6);
  } else if (kind == 'M' && type == E_Command_Module_Params) {
    if (!v.Require(8)) return false;
    // The module type is stored unsigned and compared as an i16 against variants 1, 2 and 5.
    variant = static_cast<int16_t>(v.U16(6));
  } else if (kind == 'M' && type == E_Command_SET_CHANNEL_FEATURE) {
    if (!v.Require(12)) return false;
    // Feature type 1 selects the level-detection layout; any other value selects the other-feature
    // layout.
    variant = v.I16(8) == 1 ? kLevelDetection : kOtherFeatureType;
  } else if (kind == 'M' && type == E_Command_Nav_Setting) {
    // There is no Require here, so any size below 52 picks the short layout, even one too small
    // for its fields.
    variant = v.SizeBytes() >= 52 ? kLongSetting : kShortSetting;
  } else if (kind == 'M' && type == 867) {
    if (!v.Require(16)) return false;
    int16_t filter = v.I16(14);
    // Filter 2 or 4 gives 6 (the LP layout), and 1 or 3 gives 7 (the HP layout). Filter 0 gives
    // -1, which no 867 layout carries, so no layout is chosen.
    variant = filter == 2 || filter == 4 ? 6 : filter == 1 || filter == 3 ? 7 : -1;
  }
  return true;
}

}  // namespace

SLayoutChoice ChooseRecordLayout(CRecordView& view) {
  char kind = view.Kind();
  int16_t type = view.I16(4);
  SLayoutChoice choice;
  // typeKnown depends only on kind and sub-type. This lets a caller tell a known type whose
  // variant was short or unmatched from an unknown type.
  for (const SRecordLayout& layout : kLayouts) choice.typeKnown |= layout.kind == kind && layout.subType == type;
  int16_t variant = kAnyVariant;
  if (!ReadVariant(view, kind, type, variant)) return choice;
  for (const SRecordLayout& layout : kLayouts) {
    if (layout.kind == kind && layout.subType == type && layout.variant == variant) {
      choice.layout = &layout;
      break;
    }
  }
  return choice;
}

}  // namespace velloc
