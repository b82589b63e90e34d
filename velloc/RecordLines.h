#pragma once

// The lines of one command or status record, read through the record
// layouts, with the items of one of the two renderers.

#include <cstdint>
#include <string>
#include <vector>

namespace velloc {

class CCommandTables;
class CRecordView;

enum class ERenderForm : uint8_t { kText, kArray };

// Text form: label and value text. Array form: name and value.
struct SLineItem {
  std::string label;
  std::string text;
  double value = 0;
};

struct SRecordLine {
  int tableId = 0;
  const char* arrayIdName = nullptr;
  std::string textHead;  // empty: the call's time stamp prefix and "ID="
  bool withSource = true;
  std::vector<SLineItem> items;
};

struct SRecordLines {
  std::vector<SRecordLine> lines;
  // The record is reported although no line was made.
  bool emptyIsDone = false;
};

// Lines whose table row is on (catch-all lines in text form only). A record
// shorter than its layout marks the view short; its lines are then of no use.
SRecordLines DecodeRecordLines(const CCommandTables& tables, CRecordView& view, ERenderForm form);

}  // namespace velloc
