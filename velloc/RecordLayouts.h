#pragma once

// The layouts of the command and status records that the renderers report:
// per record kind its table id, the size it needs and its fields, each with
// offset, type, the label of the text line and the name in the array line.
// Both renderers read records through this one table.

#include <cstdint>
#include <span>

namespace velloc {

class CRecordView;

enum class EFieldType : uint8_t {
  kI8,
  kI16,
  kU16,
  kI32,
  kU32,
  kF32,
  kChars,  // 8-bit characters: one text in a text line, one value per byte in an array line
};

// How the reported value is made from the field.
enum class EFieldValue : uint8_t {
  kRaw,
  kPlusOne,             // an index reported from 1
  kNonZero,             // 1 when nonzero, else 0
  kPer10,               // divided by 10 (floating)
  kPer100,              // divided by 100 (floating)
  kPer1000,             // divided by 1000 (floating)
  kWholePer100,         // i32 divided by 100, truncated toward zero
  kPlusNextFloat,       // float sum with the f32 that follows the field
  kChannelIndexOrNone,  // i32 channel index: -1 none ("N/A"), else index + 10000
  kSecondsAndMicros,    // u32 microseconds, then u32 seconds: seconds + microseconds / 1000000
};

// How the value is written in a text line.
enum class ETextForm : uint8_t {
  kAuto,             // integers in decimal; floats and divided values in the general format
  kGeneral,          // general format, six significant digits
  kFixed2,           // "%.2f"
  kFixed2OrHW,       // "%.2f", or "HW" for 0
  kFixed6Spaced,     // "%05.6f " (with its trailing blank)
  kDirectionName,    // the level direction's name
  kContactTypeName,  // the electrode contact type's name
  kLevelDetection,   // the word "LevelDetection"
};

struct SFieldLayout {
  uint16_t offset;
  EFieldType type;
  const char* label;      // text item with its leading blank (" Ch="); null: not in the text line
  const char* arrayName;  // null: not in the array line
  EFieldValue value = EFieldValue::kRaw;
  ETextForm text = ETextForm::kAuto;
  uint16_t length = 0;          // characters of a kChars field in the array line; 0: up to the record's end
  const char* textSuffix = "";  // written after the value in the text line
};

// Record kinds whose lines are not one line of their fields in order; their
// fields are listed in the order the shape's comment gives.
enum class ERecordShape : uint8_t {
  kOneLine,             // one line of the fields
  kGroundAndTemplates,  // template flags, ground flags, channel
  kReference,           // LParam (channel index, reference + 1), WParam (enabled bits)
  kTemplateStates,      // channel, state of template 1 (the others follow)
  kFilterBanks,         // bank-0 low-pass, bank-0 high-pass, bank-2 high-pass, banks-2/3 low-pass,
                        // channel index, bank-0 low-pass present, bank-3 low-pass present
  kElectrodeBanks,      // channel id, contact type, grounded, pre-amplifier gain, pre-amplifier
                        // present, gain, amp, freq
  kTemplatePoints,      // channel, template, point count, first amplitude, first position
  kSpikesSelector,      // the fields after the enabled flag (the fourth) are reported only when it is set
  kImpedances,          // contact mask, impedance of contact 0 (the others follow), channel id
  kPsdValues,           // the fields of the line, then the count and the first value
  kTrackedPoints,       // the fields of the line, then per point (centre, nose, tail) its flag and its x
                        // (y and z follow), reported only when the flag is set
};

// The head of a text line: the call's time stamp, or the record's own
// (written "%010u ") followed by "ID=" or " ID=".
enum class ETextHead : uint8_t { kCallStamp, kOwnStamp, kOwnStampSpaced };

// A field that must be nonzero (or zero) for the record to be reported.
struct SRecordGate {
  uint16_t offset = 0;  // 0: no gate
  EFieldType type = EFieldType::kI16;
  bool mustBeZero = false;
};

struct SRecordLayout {
  char kind;        // 'M' or 'S'
  int16_t subType;  // command or status type
  int16_t variant;  // message code, module type or form (ChooseRecordLayout); kAnyVariant
  int tableId;
  const char* arrayIdName;  // "CmdId" or "CmdID"
  uint16_t minBytes;
  ERecordShape shape;
  std::span<const SFieldLayout> fields;
  bool withSource = true;
  ETextHead head = ETextHead::kCallStamp;
  uint16_t stampOffset = 0;  // u32 time stamp of kOwnStamp heads
  SRecordGate gate = {};
  std::span<const uint8_t> textOrder = {};  // field indexes in text order; empty: field order
};

constexpr int16_t kAnyVariant = INT16_MIN;

struct SLayoutChoice {
  const SRecordLayout* layout = nullptr;
  // False when the record's type has no layout at all (a catch-all line in text).
  bool typeKnown = false;
};

// The layout of a command or status record. Reading the field that selects
// the variant may mark the view short.
SLayoutChoice ChooseRecordLayout(CRecordView& view);

}  // namespace velloc
