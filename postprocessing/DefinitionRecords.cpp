#include "postprocessing/DefinitionRecords.h"

#include <cstdint>
#include <vector>

#include "platform/BinaryFile.h"

bool ForEachDefinitionRecord(const std::string& path, const std::function<void(const le::SBoundedView&)>& visit) {
  constexpr uint16_t kMaxRecordLength = 32000;
  constexpr size_t kHeadLength = 6;
  CBinaryFile file;
  if (file.Open(path, CBinaryFile::eRead) != eCauseNone) return false;
  int64_t length = 0;
  if (file.Length(length) != eCauseNone) return false;
  std::vector<uint8_t> record(kMaxRecordLength);
  int64_t position = 0;
  while (position < length) {
    size_t got = 0;
    if (file.Read(record.data(), kHeadLength, got) != eCauseNone || got < kHeadLength) break;
    const uint16_t recordLength = le::GetU16(record.data(), 0);
    if (recordLength < kHeadLength || recordLength > kMaxRecordLength) break;
    const size_t rest = recordLength - kHeadLength;
    if (file.Read(record.data() + kHeadLength, rest, got) != eCauseNone || got < rest) break;
    position += recordLength;
    const le::SBoundedView view{record.data(), recordLength};
    const char type = static_cast<char>(view.U8(2));
    if (type == '5' || type == '7') break;  // the data section begins
    visit(view);
  }
  return true;
}
