// Lines of numbers of command and status records:
// [lineLength, TimeStamp, table id, fields..., SourceID] with a name per value.

#include <cstring>
#include <string>

#include "velloc/CommandTables.h"
#include "velloc/MessageRendering.h"
#include "velloc/RecordLines.h"
#include "velloc/RecordView.h"

namespace velloc {
namespace {

// Writes lines into the caller's arrays; Write returns false when a line
// does not fit, after which nothing more is written.
class CArrayLines {
 public:
  CArrayLines(double* values, int valueCount, SFieldNameArray& names, int nameCount, uint32_t timeStamp, uint8_t source)
      : m_values(values),
        m_valueCount(valueCount),
        m_names(names),
        m_nameCount(nameCount),
        m_timeStamp(timeStamp),
        m_source(source) {}

  bool Write(const SRecordLine& line) {
    if (m_full) return false;
    const int length = static_cast<int>(line.items.size()) + (line.withSource ? 3 : 2);
    const long long last = static_cast<long long>(m_next) + length;
    if (last >= m_valueCount || last >= m_nameCount) {
      m_full = true;
      return false;
    }
    int k = m_next;
    Put(k++, "lineLength", length);
    Put(k++, "TimeStamp", m_timeStamp);
    Put(k++, line.arrayIdName, line.tableId);
    for (const SLineItem& item : line.items) Put(k++, item.label, item.value);
    if (line.withSource) Put(k++, "SourceID", m_source);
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
  SRecordLines lines = DecodeRecordLines(tables, view, ERenderForm::kArray);
  if (view.Short()) return kRenderNothing;
  CArrayLines out(values, valueCount, *names, nameCount, timeStamp, view.Source());
  for (const SRecordLine& line : lines.lines) {
    if (!out.Write(line)) break;
  }
  if (out.Full()) return kRenderArrayTooSmall;
  return lines.lines.empty() && !lines.emptyIsDone ? kRenderNothing : kRenderDone;
}

}  // namespace velloc
