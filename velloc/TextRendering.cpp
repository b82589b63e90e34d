// Text lines of command and status records: "ID=<table id> items SourceID=n".

#include <string>

#include "velloc/CommandTables.h"
#include "velloc/MessageRendering.h"
#include "velloc/NumberFormat.h"
#include "velloc/RecordLines.h"
#include "velloc/RecordView.h"

namespace velloc {

// A row counts as on only when the lookup yields exactly 1; any other value reads as off.
bool RowIsOn(const CCommandTables& tables, int id) {
  return tables.LookupStatus(CCommandTables::kCommandTable, id) == 1;
}

// Renders an 'M' or 'S' record as newline-ended lines, replacing text only when kRenderDone is
// returned.
int RenderMessageText(const CCommandTables& tables, const void* record, uint32_t timeStamp, std::string& text) {
  CRecordView view(record);
  char kind = view.Kind();
  if ((kind != 'M' && kind != 'S') || !view.Require(6)) return kRenderNothing;
  SRecordLines lines = DecodeRecordLines(tables, view, ERenderForm::kText);
  // This is checked after decoding, so a record found too short while its lines were read renders
  // nothing.
  if (view.Short()) return kRenderNothing;
  // An empty line list still succeeds, with empty text, when the decoder marks it as done.
  if (lines.lines.empty() && !lines.emptyIsDone) return kRenderNothing;

  const std::string head = (timeStamp ? FormatTimeStampPrefix(timeStamp) : std::string()) + "ID=";
  std::string out;
  for (const SRecordLine& line : lines.lines) {
    // A line's own head replaces the shared timestamp-and-"ID=" head.
    out += line.textHead.empty() ? head : line.textHead;
    out += std::to_string(line.tableId);
    for (const SLineItem& item : line.items) {
      out += item.label;
      out += item.text;
    }
    if (line.withSource) {
      out += " SourceID=";
      out += std::to_string(view.Source());
    }
    out += '\n';
  }
  text = std::move(out);
  return kRenderDone;
}

}  // namespace velloc
