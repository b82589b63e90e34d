/*
 * Holds the constant tables that describe the stream record format and the lookups that search
 * them. Each Find function runs FindIn, a linear scan that returns a pointer to the first entry
 * with the matching key, or null. The tables are constexpr arrays with static storage, so the
 * returned pointers stay valid for the whole run and no table is ever changed. The validators read
 * the size fields of the entries and put their names into rejection text. ChannelIdToIndex is
 * plain arithmetic on a channel id and uses no table.
 */
#include "velloc/StreamFormat.h"

#include <algorithm>
#include <iterator>

namespace velloc {
namespace {

// Keys are case-sensitive letters, so 'c' and 'C' are different kinds with different minimums. The
// block letters 'M', 'm', 'S' and 's' are listed with 3 words, but ValidateStream sends those
// letters to the block validators before it looks in this table, so ValidateStream never uses
// their minimum.
constexpr SRecordKindInfo kRecordKinds[] = {
    {'d', "StreamDataBlock", 7},
    {'h', "StreamWorkSpaceHeader", 19},
    {'c', "StreamChannelHeader", 9},
    {'C', "StreamContinuousChannelHeader", 154},
    {'L', "StreamLevelChannelHeader", 160},
    {'W', "StreamWinDisChannelHeader", 164},
    {'1', "StreamWinDisHeader", 11},
    {'A', "StreamASDChannelHeader", 152},
    {'2', "StreamTemplateHeader", 29},
    {'E', "StreamExtTriggerChannelHeader", 155},
    {'t', "StreamTriggerHeader", 8},
    {'3', "StreamTriggerEventHeader", 5},
    {'D', "StreamDigitalChannelHeader", 149},
    {'P', "StreamPortChannelHeader", 150},
    {'T', "StreamStreamHeader", 144},
    {'M', "StreamCommandBlock", 3},
    {'m', "StreamCommandBlock", 3},
    {'S', "StreamStatusBlock", 3},
    {'s', "StreamStatusBlock", 3},
};

// Codes come in sparse groups (0 to 14, 100 to 115, 200 to 206 and so on), so a gap such as 15 or
// 768 makes FindCommandType return null, and the record is refused as not known, just like the
// listed codes 520, 866 and 867 whose rule is kSizeUnknown. Only code 0 is refused outright, only
// 7 and 8 are delegated, and 650 accepts any size once the block's three words are present. Every
// entry with a positive rule carries a layout name; those naming the plain StreamCommandBlock (5,
// 104, 105, 108, 109) are reported with their sub-type name added by LayoutName.
constexpr SSubTypeInfo kCommandTypes[] = {
    {0, "E_Command_UnKnown", nullptr, kSizeRefused},
    {1, "E_Command_StartAcquisition", "StreamCommandStartAcquisition", 3},
    {2, "E_Command_StopAcquisition", "StreamCommandStopAcquisition", 3},
    {3, "E_Command_Start_Save", "StreamCommandStartSave", 3},
    {4, "E_Command_Stop_Save", "StreamCommandStopSave", 3},
    {5, "E_Command_Display", "StreamCommandBlock", 3},
    {6, "E_Command_Get_Ident", "StreamCommandGetDevIdent", 3},
    {7, "E_Command_Generic_Message", "StreamCommandGenMessage", kSizeByMessageCode},
    {8, "E_Command_Module_Params", "StreamCommandModuleParamsBase", kSizeByModuleType},
    {9, "E_Command_ChannelSelected", "StreamCommandChannelSelected", 4},
    {10, "E_Command_Stim_Start", "StreamCommandStimStart", 4},
    {11, "E_Command_Stim_Stop", "StreamCommandStimStop", 4},
    {12, "E_Command_Stim_Stroke", "StreamCommandStimStroke", 3},
    {13, "E_Command_Stim_GetStatus", "StreamCommandStimGetStatus", 3},
    {14, "E_Command_Set_Channel_State", "StreamCommandSetChannelState", 5},
    {100, "E_Command_Motor_Up", "StreamCommandMotorMoveUp", 6},
    {101, "E_Command_Motor_Down", "StreamCommandMotorMoveDown", 6},
    {102, "E_Command_Motor_Stop", "StreamCommandMotorStop", 4},
    {103, "E_Command_Motor_Reset", "StreamCommandMotorReset", 4},
    {104, "E_Command_Motor_GetStatus", "StreamCommandBlock", 3},
    {105, "E_Command_Motor_IsValid", "StreamCommandBlock", 3},
    {106, "E_Command_Motor_SetPos", "StreamCommandMotorSetPos", 6},
    {107, "E_Command_Motor_StrokeWatchDog", "StreamCommandMotorWatchDog", 3},
    {108, "E_Command_Motor_SetParam", "StreamCommandBlock", 3},
    {109, "E_Command_Motor_SelfTest", "StreamCommandBlock", 3},
    {110, "E_Command_Motor_SetSpeed", "StreamCommandMotorSpeed", 6},
    {111, "E_Command_Motor_SaveCalibInfo", "StreamCommandCalibInfo", 20},
    {112, "E_Command_Motor_Get_Prog", "StreamCommandGet_Prog", 4},
    {113, "E_Command_16WordsBlock", "StreamCommand16WordsBlock", 23},
    {114, "E_Command_Motor_Set_Prog", "StreamCommandSet_Prog", 4},
    {115, "E_Command_Motor_Config", "StreamCommandMotorConfig", 16},
    {200, "E_Command_Telvex_ChannelChange", "StreamCommandWirelessChannelChange", 8},
    {201, "E_Command_Telvex_SendContinuous", "StreamCommandWirelessSendContinuous", 4},
    {202, "E_Command_Telvex_ConfigureChannel", "StreamCommandWirelessConfigureChannel", 14},
    {203, "E_Command_Telvex_Configuration", "StreamCommandWirelessConfiguration", 13},
    {204, "E_Command_Telvex_StartCalib", "StreamCommandWirelessStartCalib", 4},
    {205, "E_Command_Telvex_StopCalib", "StreamCommandWirelessStopCalib", 3},
    {206, "E_Command_Telvex_SetFrequency", "StreamCommandWirelessSetFrequency", 4},
    {230, "E_Command_Telvex_TemplMatchTemplChange", "StreamCommandTemplMatchTemplChange", 23},
    {231, "E_Command_Telvex_TemplMatchThreshold", "StreamCommandTemplMatchThreshold", 7},
    {232, "E_Command_Telvex_TemplMatchSpikesSelector", "StreamCommandTemplMatchSpikesSelector", 10},
    {300, "E_Command_Stimulator_ScriptInfo", "StreamCommandStimulatorScriptInfo", 22},
    {301, "E_Command_Stimulator_ScriptRun", "StreamCommandStimulatorScriptRun", 6},
    {302, "E_Command_Stimulator_Message", "StreamCommandStimulatorMessage", 6},
    {303, "E_Command_Stimulator_Strobe", "StreamCommandStimulatorStrobe", 6},
    {304, "E_Command_Stimulator_Switching", "StreamCommandStimulatorSwitching", 4},
    {400, "E_Command_QBPlus_Audio_SetMask", "StreamCommandQBPlusAudioSetMask", 6},
    {401, "E_Command_QBPlus_Audio_SetSquelch", "StreamCommandQBPlusAudioSetSquelch", 6},
    {402, "E_Command_QBPlus_ConfigLfpToGnd", "StreamCommandQBPlusConfigLfpToGnd", 5},
    {403, "E_Command_QBPlus_ConfigSpkToLfp", "StreamCommandQBPlusConfigSpkToLfp", 4},
    {404, "E_Command_QBPlus_DrCtrlClickButton", "StreamCommandQBPlusDrCtrlClickButton", 5},
    {405, "E_Command_QBPlus_DrCtrlPotentiometer", "StreamCommandQBPlusDrCtrlPotentiometer", 6},
    {406, "E_Command_QBPlus_RemoteControlWorking", "StreamCommandQBPlusRemoteControlWorking", 3},
    {407, "E_Command_QBPlus_PatientBoxWorking", "StreamCommandQBPlusPatientBoxWorking", 3},
    {408, "E_Command_QBPlus_HeadStageWorking", "StreamCommandQBPlusHeadStageWorking", 3},
    {409, "E_Command_QBPlus_Stroke", "StreamCommandQBPlusStroke", 4},
    {410, "E_Command_QBPlus_Imp_StartStop", "StreamCommandQBPlusImpStartStop", 4},
    {411, "E_Command_QBPlus_Imp_Values", "StreamCommandQBPlusImpValues", 37},
    {412, "E_Command_Imp_Calib_Info", "StreamCommandImpCalibInfo", 8},
    {500, "E_Command_DrCtrl_SwitchToDisplay", "StreamCommandDrCtrlSwitchToDisplay", 4},
    {501, "E_Command_DrCtrl_Configuration", "StreamCommandDrCtrlConfiguration", 8},
    {502, "E_Command_DrCtrl_FunctionalButtonEvent", "StreamCommandDrCtrlFunctionalButtonEvent", 5},
    {520, "E_Command_New_Trajec", nullptr, kSizeUnknown},
    {600, "E_Command_StopStart_Saving", "StreamCommandStopStartSave", 5},
    {601, "E_Command_Set_File_Name", "StreamCommandSetFileSave", 28},
    {602, "E_Command_Set_path", "StreamCommandSetSavePath", 63},
    {603, "E_Command_Set_Channel_Save_param", "StreamCommandChannelSaveParam", 29},
    {604, "E_Command_StopStart_Saving_TS", "StreamCommandStopStartSaveTS", 8},
    {605, "E_Command_Record_And_Save_Norpix", "StreamCommandRecordAndSave", 12},
    {650, "E_Command_SET_CHANNEL_FEATURE", nullptr, kSizeAny},
    {651, "E_Command_START_DETECTION", "StreamCommandStartDetection", 7},
    {700, "E_Command_Load_Wave", "StreamCommandLoadWave", 148},
    {701, "E_Command_Unload_wave", "StreamCommandRemoveWave", 5},
    {750, "E_Command_Maping_UD_Waves", "StreamCommandUD_Maping", 5},
    {751, "E_Command_Start_Stop_UD", "StreamCommandUD_StartStop", 10},
    {760, "E_Command_Nav_Smart_Drive", "StreamCommandSmartDrive", 6},
    {761, "E_Command_Nav_Collect_Data", "StreamCommandNavCollectData", 8},
    {762, "E_Command_Nav_Calculate_Data", "StreamCommandNavCalculateData", 6},
    {763, "E_Command_Nav_Calculation_done", "StreamCommandNavCalculationDone", 9},
    {764, "E_Command_Nav_Warning", "StreamCommandNavigationWarning", 134},
    {765, "E_Command_Nav_Recom_stim", "StreamCommandNavRecomStim", 8},
    {766, "E_Command_Nav_Activate", "StreamCommandNavActivate", 4},
    {767, "E_Command_Nav_Force_Recom_stim", "StreamCommandNavForceRecomStim", 5},
    {769, "E_Command_Nav_Wait_User_Respond", "StreamCommandNavUserResponse", 4},
    {770, "E_Command_Nav_Setting", "StreamCommandNavSetting", 26},
    {771, "E_Command_Nav_Res_Regions", "StreamCommandNavRegionsResults", 10},
    {772, "E_Command_Nav_Site_State", "StreamCommandNavSiteState", 8},
    {773, "E_Command_Nav_Activate_State", "StreamCommandNavActivateState", 12},
    {774, "E_Command_Nav_Calculate_PSD", "StreamCommandNavCalculatePSD", 11},
    {775, "E_Command_Nav_Calculate_RMS", "StreamCommandNavCalculateRMS", 10},
    {776, "E_Command_Nav_Clear_Recom_stim", "StreamCommandNavClearRecomStim", 5},
    {800, "E_Command_DriverParams", "StreamCommandDriverParams", 6},
    {850, "E_Command_Multitrode", "StreamCommandMultitrode", 13},
    {851, "E_Command_Calculate_RMS", "StreamCommandCalculateRMS", 20},
    {852, "E_Command_Triggered_Settings", "StreamCommandTriggeredSettings", 28},
    {853, "E_Command_VRT_ELECTRODE_DATA", "StreamCommandVRTElectrodeData", 22},
    {854, "E_Command_Raster_Settings", "StreamCommandRasterSettings", 18},
    {866, nullptr, nullptr, kSizeUnknown},
    {867, nullptr, nullptr, kSizeUnknown},
};

// Status codes follow the same rules, but only kSizeByMessageCode (code 2) gets a separate check;
// code 0 and any absent code end in the not-known rejection. Codes 560 to 563 have no sub-type
// name, so LayoutName reports just their layout name, and 202 is the one entry naming the plain
// StreamStatusBlock.
constexpr SSubTypeInfo kStatusTypes[] = {
    {0, "E_Status_UnKnown", nullptr, kSizeUnknown},
    {1, "E_Status_Acknowledgement", "StreamStatusAcknowledgement", 9},
    {2, "E_Status_Generic_Message", "StreamStatusGenMessage", kSizeByMessageCode},
    {3, "E_Status_Dev_Ident", "StreamStatusDevIdent", 20},
    {4, "E_Status_Stim_Status", "StreamStatusStimStatus", 8},
    {5, "E_Status_Motor_Status", "StreamStatusMotorStatus", 18},
    {6, "E_Status_Synch_TimeStamps", "StreamStatusSynchTimeStamps", 9},
    {7, "E_Status_System_Ident", "StreamStatusSystemIdent", 8},
    {200, "E_Status_Wireless_Info", "StreamStatusWirelessInfo", 8},
    {201, "E_Status_Wireless_Calib_Info", "StreamStatusWirelessCalibInfo", 10},
    {202, "E_Status_TMatchDetection", "StreamStatusBlock", 3},
    {203, "E_Status_TMatchMinimas", "StreamStatusTemplMatchMinimas", 21},
    {204, "E_Status_TMatchFiringRate", "StreamStatusTemplMatchFiringRate", 13},
    {300, "E_Status_Stimulator_ScriptInfo", "StreamStatusStimulatorScriptInfo", 6},
    {350, "E_Status_ScriptRunningState", "StreamStatusScriptRunningState", 7},
    {400, "E_Status_Users_Info", "StreamStatusUsers", 52},
    {450, "E_Status_TRAJ_INFO", "StreamStatusTrajInfo", 7},
    {500, "E_Status_Waves_Embeded", "StreamStatusWaves", 74},
    {501, "E_Status_Hw_Version", "StreamStatusHWVersion", 36},
    {550, "E_status_UD_State", "StreamStatusUDChannel", 10},
    {560, nullptr, "StreamStatusNolduesExperInfo", 153},
    {561, nullptr, "StreamStatusNolduesSampleInfo", 36},
    {562, nullptr, "StreamStatusNolduesState", 7},
    {563, nullptr, "StreamStatusNorpixFrameInfo", 12},
};

// Each code carries a command rule and a status rule, read by the two generic message validators.
// Those validators only look up codes 1 to 41, so the entries for 0 and 48 are never reached
// through them. Codes 1, 23 and 24 pass at any size in both directions. A status rule of
// kSizeNotUsed or kSizeNotGeneral always ends in rejection, so code 14, for example, is accepted
// as a command only at exactly 11 words and never as a status. Codes 30 and 37 to 41 carry no
// name.
constexpr SGenMessageInfo kGenMessageCodes[] = {
    {0, "eMessageUndefined", kSizeUnknown, kSizeUnknown},
    {1, "eMessageTemplMatchSSQInfo", kSizeAny, kSizeAny},
    {2, "eMessageDataMissGap", kSizeAny, 9},
    {3, "eMessageMotorMilage", kSizeAny, 7},
    {4, "eScriptPrintValue", kSizeAny, 7},
    {5, "eScriptSendEvent", kSizeAny, 7},
    {6, "eHeadStageStatuses", kSizeAny, 7},
    {7, "eVemoNextEthernetThroughput", kSizeAny, 7},
    {8, "eTCPIPState", kSizeAny, kSizeNotUsed},
    {9, "eElectrodeStimulationMap", kSizeAny, kSizeNotUsed},
    {10, "eEventsDefinitionParamsChanged", kSizeAny, 7},
    {11, "eVemoProHWStatus", kSizeAny, 14},
    {12, "eLoggingHandlerUpdate", kSizeAny, 7},
    {13, "eUISetScaleGroup", kSizeAny, kSizeNotGeneral},
    {14, "eTMDeactivate", 11, kSizeNotGeneral},
    {15, "eKinetraCommand", 7, kSizeNotGeneral},
    {16, "eFEBoardConfg", kSizeAny, 16},
    {17, "eStimChannelselected", kSizeAny, 7},
    {18, "eElectrodesCntWS", 7, kSizeNotGeneral},
    {19, "eChannelSving", kSizeAny, kSizeNotUsed},
    {20, "eTextMessage", kSizeAny, kSizeNotGeneral},
    {21, "ePortAsStrobe", 7, kSizeNotGeneral},
    {22, "eStimMarker", kSizeAny, kSizeNotUsed},
    {23, "eScriptPrintString", kSizeAny, kSizeAny},
    {24, "eTimeCalculation", kSizeAny, kSizeAny},
    {25, "eChannelState", 7, kSizeNotGeneral},
    {26, "eChannelDownSample", 7, kSizeNotGeneral},
    {27, "eChangeAdapterChannel", 7, kSizeNotGeneral},
    {28, "eSetGroupLevel", 7, kSizeNotGeneral},
    {29, "eChangeAdapterRaster", 11, kSizeNotGeneral},
    {30, nullptr, 13, kSizeNotGeneral},
    {31, "eFreazeSpikeRaster", 7, kSizeNotGeneral},
    {32, "eUpdateTemplate", 7, kSizeNotGeneral},
    {33, "eHWRestAquired", 7, kSizeNotGeneral},
    {34, "eReferenceChanged", 7, kSizeNotGeneral},
    {35, "eReferenceClear", 7, kSizeNotGeneral},
    {36, "eChangeMultitrodeGroup", 7, kSizeNotGeneral},
    {37, nullptr, 7, kSizeNotGeneral},
    {38, nullptr, 7, kSizeNotGeneral},
    {39, nullptr, 7, kSizeNotGeneral},
    {40, nullptr, 7, kSizeNotGeneral},
    {41, nullptr, kSizeAny, 7},
    {48, "eTMDeactivateEx", kSizeUnknown, kSizeUnknown},
};

// words is the exact size ValidateModuleParams demands, not a minimum; each value is larger than
// the five-word minimum that validator checks first.
constexpr SModuleKindInfo kModuleKinds[] = {
    {2, "StreamFilterPEngineCondParams", 62},
    {3, "StreamAnalogOutputParam", 22},
    {4, "StreamAudioOutputParam", 22},
    {5, "StreamCommandElectParams", 21},
};

// Generic linear search shared by all five lookups: keyOf extracts each entry's key and the first
// entry comparing equal wins. The return type is deduced from &table[0], which gives a pointer to
// a const entry because every table is constexpr.
template <typename Table, typename Key, typename KeyOf>
auto FindIn(const Table& table, Key key, KeyOf keyOf) -> decltype(&table[0]) {
  auto it = std::find_if(std::begin(table), std::end(table), [&](const auto& e) { return keyOf(e) == key; });
  // For a built-in array the iterator is a pointer, so &*it is the entry's address; reaching the
  // end means no match and yields null.
  return it == std::end(table) ? nullptr : &*it;
}

}  // namespace

// Exact char comparison, with no case folding.
const SRecordKindInfo* FindRecordKind(char kind) {
  return FindIn(kRecordKinds, kind, [](const SRecordKindInfo& e) { return e.kind; });
}

// A record's int16_t sub-type is widened to int, so a negative code stays negative and matches no
// entry.
const SSubTypeInfo* FindCommandType(int code) {
  return FindIn(kCommandTypes, code, [](const SSubTypeInfo& e) { return e.code; });
}

// Searched apart from the command table, so one number can name different sub-types in the two
// tables, as 1 and 200 do.
const SSubTypeInfo* FindStatusType(int code) {
  return FindIn(kStatusTypes, code, [](const SSubTypeInfo& e) { return e.code; });
}

// Returns the entries for 0 and 48 too; range limits are left to the callers.
const SGenMessageInfo* FindGenMessageCode(int code) {
  return FindIn(kGenMessageCodes, code, [](const SGenMessageInfo& e) { return e.code; });
}

// A record's uint16_t module type is widened to unsigned, the key type of kModuleKinds.
const SModuleKindInfo* FindModuleKind(unsigned moduleType) {
  return FindIn(kModuleKinds, moduleType, [](const SModuleKindInfo& e) { return e.moduleType; });
}

// Worked values: 10000 + 128 x 2 + 5 = 10261 becomes 261 and then 5; an id below 10000, such as
// 300, is only reduced, giving 44; -5 stays -5.
int ChannelIdToIndex(int channelId) {
  // The offset is removed once only, so 20005 becomes 10005 and gives 21.
  if (channelId >= 10000) channelId -= 10000;
  return channelId % 128;
}

}  // namespace velloc
