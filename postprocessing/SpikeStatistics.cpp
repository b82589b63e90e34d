/*
 * Parses the "Channel=…&Potential Spike=…&unit=count" statistics text into per-channel records.
 * CStatisticsStore parses each text as it arrives and replaces the record of a repeated channel.
 * CStatisticsTexts stores only the latest raw text of each channel and parses them all, in order,
 * into a fresh store on request.
 */
#include "postprocessing/SpikeStatistics.h"

#include "postprocessing/IniValues.h"

namespace {

// "%u" from the start of the text; a value beyond 32 bits does not read.
bool ReadCount(const std::string& text, uint32_t& value) {
  return ReadIniUnsigned(text, value) == EIniNumber::eRead;
}

}  // namespace

std::string_view StatisticsChannelOf(std::string_view text) {
  // "Channel=%s" first: the name ends at white space.
  text = text.substr(0, text.find_first_of("\r\n"));
  text = text.substr(0, text.find('&'));
  // A starts-with test: text that does not open with "Channel=" names no channel.
  if (text.rfind("Channel=", 0) != 0) return {};
  text.remove_prefix(8);
  text = text.substr(0, text.find_first_of(" \t\v\f"));
  // The prefix is 8 characters; "Channel=Elec 1&…" gives "Elec", cut to 39 characters.
  return text.substr(0, SStatisticsRecord::kNameLength);
}

SStatisticsRecord ParseStatistics(const char* text) {
  SStatisticsRecord record;
  if (!text) return record;
  record.channelName = std::string(StatisticsChannelOf(text));
  // Without a channel name the record stays empty: zero spikes and no units.
  if (record.channelName.empty()) return record;
  std::string body(text);
  body = body.substr(0, body.find_first_of("\r\n"));
  std::vector<std::string> fields;
  // A trailing '&' leaves an empty last field; "Channel=A&Potential Spike=5&U1=3&" splits into
  // {"Channel=A", "Potential Spike=5", "U1=3", ""}, and the empty field, with no '=', ends the
  // unit loop.
  for (size_t start = 0; start <= body.size();) {
    const size_t amp = body.find('&', start);
    fields.push_back(body.substr(start, amp == std::string::npos ? std::string::npos : amp - start));
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  // 16 is the length of "Potential Spike="; without a count there, only the channel name is kept.
  if (fields.size() < 2 || fields[1].rfind("Potential Spike=", 0) != 0 ||
      !ReadCount(fields[1].substr(16), record.potentialSpikes))
    return record;
  for (size_t i = 2; i < fields.size(); ++i) {
    const size_t eq = fields[i].find('=');
    uint32_t count = 0;
    if (eq == std::string::npos || !ReadCount(fields[i].substr(eq + 1), count)) break;
    // Units past kMaxUnits end the loop, so the names and counts stay the same length.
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
    // Records are matched by exact name, so texts naming no channel all share one record with an
    // empty name.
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

void CStatisticsTexts::Keep(const char* text) {
  // A null text is kept as an empty one, under the empty channel name.
  if (!text) text = "";
  const std::string_view channel = StatisticsChannelOf(text);
  for (SText& kept : m_texts) {
    if (kept.channel == channel) {
      kept.text.assign(text);  // in the room the last one took
      return;
    }
  }
  m_texts.push_back({std::string(channel), text});
}

CStatisticsStore CStatisticsTexts::Parse() const {
  CStatisticsStore store;
  std::string channel;
  // The channel name each call reports is not needed here.
  for (const SText& kept : m_texts) store.OnStatistics(kept.text.c_str(), channel);
  return store;
}
