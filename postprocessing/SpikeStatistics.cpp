#include "postprocessing/SpikeStatistics.h"

#include "postprocessing/IniValues.h"

namespace {

// "%u" from the start of the text; a value beyond 32 bits does not read.
bool ReadCount(const std::string& text, uint32_t& value) {
  return ReadIniUnsigned(text, value) == EIniNumber::eRead;
}

}  // namespace

SStatisticsRecord ParseStatistics(const char* text) {
  SStatisticsRecord record;
  if (!text) return record;
  std::string body(text);
  body = body.substr(0, body.find_first_of("\r\n"));
  std::vector<std::string> fields;
  for (size_t start = 0; start <= body.size();) {
    const size_t amp = body.find('&', start);
    fields.push_back(body.substr(start, amp == std::string::npos ? std::string::npos : amp - start));
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  // "Channel=%s": the name ends at white space.
  if (fields.empty() || fields[0].rfind("Channel=", 0) != 0) return record;
  std::string name = fields[0].substr(8);
  name = name.substr(0, name.find_first_of(" \t\v\f"));
  if (name.empty()) return record;
  record.channelName = CutName(name, SStatisticsRecord::kNameLength);
  if (fields.size() < 2 || fields[1].rfind("Potential Spike=", 0) != 0 ||
      !ReadCount(fields[1].substr(16), record.potentialSpikes))
    return record;
  for (size_t i = 2; i < fields.size(); ++i) {
    const size_t eq = fields[i].find('=');
    uint32_t count = 0;
    if (eq == std::string::npos || !ReadCount(fields[i].substr(eq + 1), count)) break;
    if (record.unitNames.size() == SStatisticsRecord::kMaxUnits) break;
    record.unitNames.push_back(CutName(fields[i].substr(0, eq), SStatisticsRecord::kNameLength));
    record.unitCounts.push_back(count);
  }
  return record;
}

CStatisticsStore::EUpdate CStatisticsStore::OnStatistics(const char* text, std::string& channel) {
  SStatisticsRecord parsed = ParseStatistics(text);
  channel = parsed.channelName;
  for (SStatisticsRecord& r : m_records) {
    if (r.channelName == parsed.channelName) {
      r = std::move(parsed);
      return EUpdate::eReplaced;
    }
  }
  m_records.push_back(std::move(parsed));
  return EUpdate::eAdded;
}

const SStatisticsRecord* CStatisticsStore::Find(const std::string& channel) const {
  for (const SStatisticsRecord& r : m_records)
    if (r.channelName == channel) return &r;
  return nullptr;
}
