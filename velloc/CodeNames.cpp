/*
 * Turns record codes into display texts. The three type lookups join a table name, if there is
 * one, with the code in parentheses. Two fixed lists name direction numbers and contact-type
 * numbers.
 */
#include "velloc/CodeNames.h"

#include <iterator>

#include "velloc/StreamFormat.h"

namespace velloc {
namespace {

// A null name gives an empty prefix, so code -7 with no table entry renders as "(-7)". The sign of
// the 16-bit code is kept.
std::string NamedCode(const char* name, int16_t code) {
  std::string text = name ? name : "";
  text += '(';
  text += std::to_string(code);
  text += ')';
  return text;
}

}  // namespace

std::string CommandTypeToText(int16_t code) {
  const SSubTypeInfo* info = FindCommandType(code);
  return NamedCode(info ? info->name : nullptr, code);
}

std::string StatusTypeToText(int16_t code) {
  const SSubTypeInfo* info = FindStatusType(code);
  return NamedCode(info ? info->name : nullptr, code);
}

std::string GenMessageCodeToText(int16_t code) {
  const SGenMessageInfo* info = FindGenMessageCode(code);
  return NamedCode(info ? info->name : nullptr, code);
}

const char* LevelDirectionName(int direction) {
  switch (direction) {
    case 1: return "Down";
    case 2: return "Up";
    case 3: return "UpDown";
    case 4: return "Change";
    default: return "NotDefined";
  }
}

const char* ContactTypeName(int type) {
  static const char* const kNames[] = {
      "Micro",          "EMG",                "EEG",
      "EKG",            "Macro",              "Analog Input",
      "Analog Output",  "Digital Port Input", "Digital Port Output",
      "Digtal TTL Input", "ECOG Micro",       "Accelerometer",
      "Goniometer",     "Pinchmeter",         "Dynamometer",
      "ECOG Macro"};
  // The bounds test covers negatives too, so with 16 names both 16 and -1 give "Unknown".
  if (type < 0 || type >= static_cast<int>(std::size(kNames))) return "Unknown";
  return kNames[type];
}

}  // namespace velloc
